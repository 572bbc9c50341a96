#pragma once

// Faults while saving, on real files. The faults that need a process of
// their own run the test program again as a child, given kChildArgument
// and a mode (see each program's main). FaultSaves is the fixture: a
// folder of its own for each test, the scripted dialogs, and the children.

#include "document/SFile.h"
#include "support/DocumentFields.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/types.h>
#endif

namespace FaultTest {

inline const int kChildTimeout = 60000; // a loaded machine under the sanitizers is slow
inline const quint32 kSeed = 20240607;  // the kill moments; fixed, so a failure repeats
inline const int kKillRounds = 50;
inline const char *const kChildArgument = "--fault-child";
#ifdef Q_OS_UNIX
// The account a child drops to when the tests run as root, whom folder
// permissions do not stop.
inline const uid_t kNobody = 65534;
#endif

using Doc = DocumentFields;

inline const Doc kSaved{false, false, "/old/Racing/racing.exe", "-old", "/old/trainer.exe", ""};
inline const Doc kEdited{true, true, "/new/Racing/racing.exe", "-new", "/new/trainer.exe", "-t new"};

// What a save by a child reports: its result, and whether its document is
// still dirty and kept its title.
struct Outcome {
    int result = -1;
    bool dirty = false;
    int titles = -1;
};

inline Outcome saveEdited(const QString &path, const Doc &doc)
{
    TitleRecorder window;
    store(doc);
    SFile::setFileName(path);
    SFile::setFileFlag(SFile::True, window);
    window.titles.clear();
    Outcome o;
    o.result = SFile::saveFile(window, path).code();
    o.dirty = SFile::getFileFlag();
    o.titles = int(window.titles.size());
    return o;
}

inline int printOutcome(const Outcome &o)
{
    std::printf("%d %d %d\n", o.result, o.dirty ? 1 : 0, o.titles);
    std::fflush(stdout);
    return 0;
}

class FaultSaves {
protected:
    QTemporaryDir *m_dir = nullptr;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    // Runs this executable as a child and returns its output; `code` gets
    // its exit code.
    void runChild(const QStringList &arguments, QByteArray &out, int &code)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QLatin1String(kChildArgument)} + arguments);
        QVERIFY2(child.waitForStarted(kChildTimeout), qPrintable(child.errorString()));
        if (!child.waitForFinished(kChildTimeout)) {
            child.kill();
            child.waitForFinished(kChildTimeout);
            QFAIL(qPrintable("the child did not finish: " + arguments.join(u' ')));
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        out = child.readAllStandardOutput().trimmed();
        code = child.exitCode();
    }

    // The outcome a child printed; `code` gets its exit code.
    void childOutcome(const QStringList &arguments, Outcome &o, int &code)
    {
        QByteArray out;
        runChild(arguments, out, code);
        if (QTest::currentTestFailed() || code != 0)
            return;
        const QList<QByteArray> parts = out.split(' ');
        QCOMPARE(parts.size(), 3);
        o = {parts[0].toInt(), parts[1] == "1", parts[2].toInt()};
    }

    void saveNamed(const QString &path, const Doc &doc)
    {
        store(doc);
        SFile::setFileName(path);
        SFile::setFileFlag(SFile::True, m_window);
        QCOMPARE(SFile::saveFile(m_window, path).code(), 0);
        QVERIFY(!SFile::getFileFlag());
    }

    void verifyOpens(const QString &path, const Doc &want)
    {
        SFile::resetFile();
        QCOMPARE(int(SFile::openFile(path).result), int(SFile::OpenResult::Ok));
        QVERIFY(currentFields() == want);
    }

    void startTest()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        SFile::resetFile();
        SFile::setFileFlag(SFile::False, m_window);
        m_window.titles.clear();
    }

    void endTest()
    {
        delete m_dir;
        m_dir = nullptr;
    }
};

} // namespace FaultTest
