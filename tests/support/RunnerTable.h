#pragma once

// The home a runner test launches in: a temporary home with only stand-ins
// on PATH, the trees of RunnerTableTrees.h written into it, and what the
// stand-ins noted. A test class derives from Home and calls setUpCase,
// setUp and tearDown from its initTestCase, init and cleanup.

#include "document/SFile.h"
#include "runners/Lutris.h"
#include "support/LauncherTree.h"
#include "support/LutrisDatabase.h"
#include "support/RunnerTableTrees.h"
#include "support/ScriptedDialogs.h"
#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QtTest>

Q_DECLARE_METATYPE(Runner::Settings)

namespace RunnerTable {

const int kStartTimeout = 60000; // a loaded machine may be slow to start a shell

class Home {
protected:
    QTemporaryDir *m_home = nullptr;
    QString m_records;
    QByteArray m_path, m_homeVariable;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    QString home() const { return m_home->path(); }

    // Lutris' databases are written here (RunnerTableTrees.h says why),
    // every other line by LauncherTree, in the tree's order.
    bool build(const Tree &tree)
    {
        for (const QString &line : tree) {
            const auto database = lutrisDatabaseOf(line);
            const bool written = database ? writeLutrisDatabase(home() + u'/' + database->first, database->second, home())
                                          : LauncherTree::build(home(), {line}, m_records);
            if (!written)
                return false;
        }
        return true;
    }

    // What the stand-ins noted, one start a line: the stand-in, each argument
    // in brackets, the folder it ran in and the variables that matter, "@"
    // for the home; sorted: game and trainer start detached, in no fixed
    // order.
    QStringList records() const
    {
        QStringList out;
        for (const StandIn::Start &start : StandIn::starts(m_records)) {
            QString text = start.name;
            for (const QString &argument : start.arguments)
                text += QLatin1String(" [") + argument + u']';
            text += QLatin1String(" | cwd=") + start.cwd;
            for (const QByteArray &variable : StandIn::variables()) {
                const QString name = QString::fromLatin1(variable);
                if (start.environment.contains(name))
                    text += QLatin1String(" | ") + name + u'=' + start.environment.value(name);
            }
            out << text.replace(home(), QStringLiteral("@"));
        }
        out.sort();
        return out;
    }

    void setUpCase()
    {
        setDialogs(&m_dialogs);
        m_path = qgetenv("PATH");
        m_homeVariable = qgetenv("HOME");
        // The stand-ins record these only where a runner set them.
        for (const QByteArray &variable : StandIn::variables())
            qunsetenv(variable.constData());
        qunsetenv("STEAM_EXTRA_COMPAT_TOOLS_PATHS");
    }

    void setUp()
    {
        m_home = new QTemporaryDir;
        QVERIFY(m_home->isValid());
        m_records = m_home->filePath(QStringLiteral(".records"));
        QVERIFY(QDir().mkpath(m_records));
        qputenv("HOME", QFile::encodeName(home()));
        // The stand-ins are all there is: a real wine or steam must not run.
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("bin"))));
        qputenv("PATH", QFile::encodeName(m_home->filePath(QStringLiteral("bin"))));
        SFile::resetFile();
        m_dialogs.reset();
        // Where a row puts an installed Lutris: none unless it does.
        Lutris::Testing::setSystemRoot(m_home->filePath(QStringLiteral("system")));
    }

    void tearDown()
    {
        Lutris::Testing::setSystemRoot(QString());
        qputenv("PATH", m_path);
        qputenv("HOME", m_homeVariable);
        QDir::setCurrent(QDir::tempPath());
        delete m_home;
        m_home = nullptr;
        QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.texts().join(u'\n')));
    }

    // The launch table: layout and paths in; what runs (arguments, folder,
    // variables) out, or the one message that refuses the launch with
    // nothing started.
    static void addLaunchColumns()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<Runner::Settings>("settings");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("texts"); // how the plan words each start
    }

    void checkLaunch()
    {
        QFETCH(Tree, tree);
        QFETCH(QString, game);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainer);
        QFETCH(Runner::Settings, settings);
        QFETCH(QStringList, runs);
        QFETCH(QString, refusal);
        QFETCH(QStringList, texts);

        QVERIFY(build(tree));
        const auto inHome = [this](QString text) { return text.replace(u'@', home()); };
        for (Runner::Choice *side : {&settings.game, &settings.trainer}) {
            side->program = inHome(side->program);
            side->prefix = inHome(side->prefix);
        }
        SFile::setGamePath(inHome(game));
        SFile::setGameSwitch(gameSwitch);
        SFile::setTrainerPath(inHome(trainer));
        // Both start here, from this process: waiting for a launcher's game
        // is the launch command's part (test_launchoptions).
        settings.trainerStart = Runner::TrainerStart::WithGame;
        SFile::setLaunchSettings(settings);
        SFile::setFileName(m_home->filePath(QStringLiteral("pair.vhf")));
        SFile::setFileFlag(SFile::False, m_window);

        const Runner::Plan plan = SFile::planLaunch();
        if (!texts.isEmpty()) {
            QCOMPARE(plan.gameText, inHome(texts.value(0)));
            QCOMPARE(plan.trainerText, inHome(texts.value(1)));
        }

        const SFile::Launched launched = SFile::launchFile();
        if (!refusal.isEmpty()) {
            QCOMPARE(int(launched.result), int(SFile::LaunchResult::Refused));
            QCOMPARE(launched.failure.reason, inHome(refusal));
            QCOMPARE(SFile::launchMessage(launched), inHome(refusal));
            // Given the time a start would take, still nothing ran.
            QTest::qWait(300);
            QCOMPARE(records(), QStringList());
            return;
        }
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), runs.size(), kStartTimeout);
        QStringList expected = runs;
        expected.sort();
        QCOMPARE(records(), expected);
    }
};

} // namespace RunnerTable
