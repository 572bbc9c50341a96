#pragma once

// What the tests of the launch command share: a folder of real programs
// (shell scripts that note what they received and when they started), and
// a run of the built command with the environment of the test's making.

#include "support/StandIn.h"

#include <QDir>
#include <QList>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

struct CommandRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
    qint64 elapsedMs = 0;
};

class LaunchWorld {
public:
    QTemporaryDir dir;

    // The folder's real path: the command works with absolute paths, and
    // /tmp may be a link.
    QString root() const { return QFileInfo(dir.path()).canonicalFilePath(); }
    QString at(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    QString records() const { return at(QStringLiteral("records")); }
    QString home() const { return at(QStringLiteral("home")); }
    QString bin() const { return at(QStringLiteral("bin")); }

    static constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner
                                                     | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup;

    bool write(const QString &relative, const QByteArray &text,
               QFile::Permissions permissions = executable) const
    {
        const QString file = at(relative);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            return false;
        out.close();
        return QFile::setPermissions(file, permissions);
    }

    // A stand-in that records each start (see StandIn.h) in records(), then
    // runs `body`.
    bool writeRecorder(const QString &relative, const QByteArray &body = QByteArray()) const
    {
        return StandIn::write(at(relative), records(), body, "\"${0##*/}\"", executable);
    }

    // The starts of program `name`, oldest first, each as "cwd=<folder>
    // WINEPREFIX=<prefix> STEAM_COMPAT_DATA_PATH=<folder> args: [<argument>]...".
    QStringList starts(const QString &name) const
    {
        QStringList lines;
        for (const StandIn::Start &start : StandIn::starts(records(), name)) {
            QString line = QLatin1String("cwd=") + start.cwd + QLatin1String(" WINEPREFIX=")
                           + start.environment.value(QStringLiteral("WINEPREFIX"))
                           + QLatin1String(" STEAM_COMPAT_DATA_PATH=")
                           + start.environment.value(QStringLiteral("STEAM_COMPAT_DATA_PATH")) + QLatin1String(" args:");
            for (const QString &argument : start.arguments)
                line += QLatin1String(" [") + argument + QLatin1Char(']');
            lines << line;
        }
        return lines;
    }

    // When program `name` first started, in ns since the epoch; 0: never.
    qint64 startTime(const QString &name) const
    {
        const QList<StandIn::Start> found = StandIn::starts(records(), name);
        return found.isEmpty() ? 0 : found.constFirst().start;
    }

    // The environment of a run: a home of the test's own, the stand-ins
    // first on a short PATH, and a session bus address that leads nowhere,
    // so that progress goes to standard error.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QLatin1String("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QLatin1String("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), at(QStringLiteral("run")));
        env.insert(QStringLiteral("PATH"), bin() + QLatin1String(":/usr/bin:/bin"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QLatin1String("unix:path=") + at(QStringLiteral("run/no-bus")));
        env.remove(QStringLiteral("WINEPREFIX"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    CommandRun run(const QStringList &arguments, int timeoutMs = 60000,
                   const QProcessEnvironment &env = QProcessEnvironment()) const
    {
        CommandRun result;
        QProcess process;
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.setWorkingDirectory(root());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(VHOLT_LAUNCH_PROGRAM), arguments);
        if (!process.waitForStarted(timeoutMs))
            return result;
        result.finished = process.waitForFinished(timeoutMs);
        result.elapsedMs = clock.elapsed();
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
};
