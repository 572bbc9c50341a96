#pragma once

// A program that stands in for one that cannot run here (Steam, Proton,
// umu, Lutris, a game): a shell script that records exactly what it was
// started with, then does whatever else the test needs.
//
// Every start leaves one record in the records folder, named after the
// program and its process id. A record is a list of fields, each ended by a
// NUL byte so that any argument survives:
//   name=<the stand-in's name>      its file name unless the test gives one
//   start=<ns since the epoch>
//   program=<$0>
//   cwd=<the folder it runs in, links resolved>
//   env <VARIABLE>=<value>          for each variable a runner sets, if set
//   arg=<argument>                  one per argument, in order
// The record is written aside and moved into place, so a record seen is
// whole.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace StandIn {

// The variables a runner may set for a game, recorded when set.
inline const QByteArrayList &variables()
{
    static const QByteArrayList names{"WINEPREFIX",  "STEAM_COMPAT_DATA_PATH",
                                      "STEAM_COMPAT_CLIENT_INSTALL_PATH", "PROTONPATH",
                                      "GAMEID",      "PROTON_VERB", "WINEDLLPATH", "LD_LIBRARY_PATH",
                                      "WINELOADER", "WINESERVER", "WINEDEBUG", "WINEESYNC",
                                      "WINEFSYNC", "WINE_LARGE_ADDRESS_AWARE",
                                      "UMU_CONTAINER_NSENTER"};
    return names;
}

inline QByteArray shellQuoted(const QByteArray &text)
{
    return '\'' + QByteArray(text).replace('\'', "'\\''") + '\'';
}

// The script: records into `records`, under the name the shell word `name`
// gives (the program's file name by default), then runs `body`. The tools
// it uses come from the system's own PATH, so a test's PATH of stand-ins
// cannot catch them.
inline QByteArray script(const QString &records, const QByteArray &body = QByteArray(),
                         const QByteArray &name = "\"${0##*/}\"")
{
    QByteArray s = "#!/bin/sh\n"
                   "r=" + shellQuoted(QFile::encodeName(records)) + "/\"${0##*/}.$$\"\n"
                   "{\n"
                   "  printf 'name=%s\\000start=%s\\000program=%s\\000cwd=%s\\000' " + name
                   + " \"$(command -p date +%s%N)\" \"$0\" \"$(pwd -P)\"\n";
    for (const QByteArray &variable : variables())
        s += "  [ -n \"${" + variable + "+set}\" ] && printf 'env %s=%s\\000' " + variable + " \"$" + variable
             + "\"\n";
    s += "  for a in \"$@\"; do printf 'arg=%s\\000' \"$a\"; done\n"
         "} > \"$r.part\"\n"
         "command -p mv \"$r.part\" \"$r\"\n";
    return s + body;
}

// Writes the stand-in at `path`, its folders made as needed.
inline bool write(const QString &path, const QString &records, const QByteArray &body = QByteArray(),
                  const QByteArray &name = "\"${0##*/}\"",
                  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = script(records, body, name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        return false;
    out.close();
    return QFile::setPermissions(path, permissions);
}

// One start, as recorded.
struct Start {
    QString name;
    qint64 start = 0; // ns since the epoch
    QString program;
    QString cwd;
    QMap<QString, QString> environment;
    QStringList arguments;
};

// The starts recorded in `records`, of the stand-in `name` or of all,
// oldest first.
inline QList<Start> starts(const QString &records, const QString &name = QString())
{
    QList<Start> found;
    const QDir dir(records);
    for (const QString &file : dir.entryList(QDir::Files)) {
        if (file.endsWith(QLatin1String(".part")))
            continue;
        QFile in(dir.filePath(file));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = in.readAll();
        if (!bytes.endsWith('\0'))
            continue;
        bytes.chop(1);
        Start s;
        for (const QByteArray &field : bytes.split('\0')) {
            const QString text = QString::fromUtf8(field);
            if (text.startsWith(QLatin1String("name=")))
                s.name = text.mid(5);
            else if (text.startsWith(QLatin1String("start=")))
                s.start = text.mid(6).toLongLong();
            else if (text.startsWith(QLatin1String("program=")))
                s.program = text.mid(8);
            else if (text.startsWith(QLatin1String("cwd=")))
                s.cwd = text.mid(4);
            else if (text.startsWith(QLatin1String("env ")))
                s.environment.insert(text.mid(4).section(u'=', 0, 0), text.section(u'=', 1));
            else if (text.startsWith(QLatin1String("arg=")))
                s.arguments << text.mid(4);
        }
        if (name.isNull() || s.name == name)
            found << s;
    }
    std::stable_sort(found.begin(), found.end(), [](const Start &a, const Start &b) { return a.start < b.start; });
    return found;
}

// Runs `command` as a launcher's command line and checks that it started
// `program` once, with `arguments`, recording into `records`. An empty
// `program` expects no command at all. Call it last: it returns early on a
// failed check.
inline void checkStartsOnce(const QStringList &command, const QString &program, const QStringList &arguments,
                            const QString &records)
{
    if (program.isEmpty()) {
        QCOMPARE(command, QStringList());
        return;
    }
    QVERIFY(!command.isEmpty());
    QCOMPARE(command.first(), program);
    QProcess process;
    process.start(command.first(), command.mid(1));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QList<Start> received = starts(records);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().program, program);
    QCOMPARE(received.first().arguments, arguments);
}

} // namespace StandIn
