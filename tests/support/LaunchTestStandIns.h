#pragma once

// The launcher starts real programs here: small shell scripts that note
// their arguments, their working folder and their Wine prefix in a record
// file, so the tests see exactly what a started game or trainer would see.
// LaunchStandIns is the fixture: a folder of its own for each test, the
// records there, a saved document, and the scripted dialogs.

#include "document/SFile.h"
#include "support/ScriptedDialogs.h"
#include "support/StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>
#include <functional>

namespace LaunchTest {

inline const int kStartTimeout = 60000; // a loaded machine may be slow to start a shell

inline const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       | QFile::ReadGroup | QFile::ExeGroup;
inline const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

inline QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

inline QString folderOf(const QString &file)
{
    return canonical(QFileInfo(file).absolutePath());
}

class LaunchStandIns {
protected:
    QTemporaryDir *m_root = nullptr;
    QString m_records;
    QString m_startFolder;
    QByteArray m_path;
    QByteArray m_winePrefix;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    QString at(const QString &relative) const { return m_root->filePath(relative); }

    bool makeParent(const QString &file) { return QDir().mkpath(QFileInfo(file).absolutePath()); }

    // A stand-in that records its starts under the name the shell word
    // `name` gives.
    QString writeRecorder(const QString &relative, const QByteArray &name,
                          QFile::Permissions permissions = kExecutable)
    {
        const QString file = at(relative);
        return StandIn::write(file, m_records, QByteArray(), name, permissions) ? file : QString();
    }

    QString writeProgram(const QString &relative, const char *name,
                         QFile::Permissions permissions = kExecutable)
    {
        return writeRecorder(relative, StandIn::shellQuoted(name), permissions);
    }

    // A Windows program: only its first bytes matter, and it needs no
    // execute permission because Wine runs it.
    QString writeWindowsProgram(const QString &relative)
    {
        const QString file = at(relative);
        if (!makeParent(file))
            return QString();
        QFile out(file);
        const QByteArray header("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14);
        if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size())
            return QString();
        out.close();
        QFile::setPermissions(file, kPlain);
        return file;
    }

    // A stand-in for Wine, first on PATH, recording as "wine <program file>".
    void installFakeWine()
    {
        QVERIFY(!writeRecorder(QStringLiteral("Fake Bin/wine"), "\"wine ${1##*/}\"").isEmpty());
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("Fake Bin"))) + ':' + m_path);
    }

    bool hasRecord(const QString &name) const { return !StandIn::starts(m_records, name).isEmpty(); }

    // The last start of `name`: its folder, its Wine prefix, how many
    // arguments and each of them.
    QStringList record(const QString &name) const
    {
        const QList<StandIn::Start> found = StandIn::starts(m_records, name);
        if (found.isEmpty())
            return {QStringLiteral("<no record>")};
        const StandIn::Start &last = found.constLast();
        return QStringList{QStringLiteral("cwd=") + last.cwd,
                           QStringLiteral("WINEPREFIX=") + last.environment.value(QStringLiteral("WINEPREFIX")),
                           QStringLiteral("argc=%1").arg(last.arguments.size())}
               + last.arguments;
    }

    // The programs started so far, one name per start, sorted.
    QStringList starts() const
    {
        QStringList names;
        for (const StandIn::Start &start : StandIn::starts(m_records))
            names << start.name;
        names.sort();
        return names;
    }

    static QStringList expected(const QString &folder, const QString &winePrefix,
                                const QStringList &arguments)
    {
        return QStringList{QStringLiteral("cwd=") + canonical(folder),
                           QStringLiteral("WINEPREFIX=") + winePrefix,
                           QStringLiteral("argc=%1").arg(arguments.size())}
               + arguments;
    }

    void makeSaved()
    {
        SFile::setFileName(at(QStringLiteral("Racing.vhf")));
        SFile::setFileFlag(SFile::False, m_window);
    }

    // Runs `action` from the events the launcher lets through.
    static void duringLaunch(std::function<void()> action,
                             QObject *context = QCoreApplication::instance())
    {
        QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
    }

    // Polls without running events: used from inside the launcher's pump.
    bool waitWithoutEvents(const QString &name) const
    {
        for (int waited = 0; waited < kStartTimeout; waited += 20) {
            if (hasRecord(name))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    void startTestCase()
    {
        m_startFolder = QDir::currentPath();
        m_path = qgetenv("PATH");
        m_winePrefix = qgetenv("WINEPREFIX");
        setDialogs(&m_dialogs);
    }

    // A folder of its own for each test, and a new document in it.
    void startTest()
    {
        m_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vholt launch XXXXXX"));
        QVERIFY(m_root->isValid());
        m_records = at(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(m_records));
        SFile::resetFile();
        SFile::setFileFlag(SFile::False, m_window);
        QCoreApplication::processEvents(); // nothing left over for the next launch
    }

    void endTest()
    {
        QDir::setCurrent(m_startFolder);
        qputenv("PATH", m_path);
        qputenv("WINEPREFIX", m_winePrefix);
        delete m_root;
        m_root = nullptr;
    }
};

} // namespace LaunchTest
