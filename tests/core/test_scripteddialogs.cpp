// The scripted dialogs every other test talks through: a question nobody
// scripted an answer for must fail the test it comes up in.

#include "support/ScriptedDialogs.h"

#include <QProcess>
#include <QtTest>

namespace {

// Runs as one of two test suites, chosen by an environment variable: with it unset,
// TestScriptedDialogs starts this same executable again once per row with the variable holding a
// dialog kind, and that child runs StrayDialog instead. The parent then reads the child's test
// output to check that exactly one failure was reported, naming the dialog. A second test checks
// in-process that messages which only tell need no scripted answer, and that queued answers are
// handed out in order.
const char *const KindVariable = "VHOLT_STRAY_DIALOG";

} // namespace

// Run in a child process by the test below: a test function that meets a
// dialog nobody scripted, and otherwise passes.
class StrayDialog : public QObject {
    Q_OBJECT

private slots:
    void meetsIt()
    {
        // The kind comes from the parent's row and must match one of the strings tested below.
        const QByteArray kind = qgetenv(KindVariable);
        ScriptedDialogs dialogs;
        Dialogs::FileDialog file;
        file.title = QStringLiteral("Pick");
        // Set beforehand so that a file dialog answered as cancelled can be seen to leave the name
        // untouched.
        file.fileName = QStringLiteral("/kept");
        bool answeredAsCancel = false;
        if (kind == "35") {
            answeredAsCancel = dialogs.msgBox(QStringLiteral("Save?"), Dialogs::YesNoCancelQuestion,
                                              QString())
                == Dialogs::Cancel;
        } else if (kind == "36") {
            answeredAsCancel =
                dialogs.msgBox(QStringLiteral("Exit?"), Dialogs::YesNoQuestion, QString()) == Dialogs::No;
        } else if (kind == "input") {
            answeredAsCancel = dialogs.inputBox(QStringLiteral("Switch?"), QString()).isEmpty();
        } else {
            // Any kind other than the three above ends here, so "open" picks the open dialog and
            // everything else the save dialog.
            const bool chosen = kind == "open" ? dialogs.showOpen(file) : dialogs.showSave(file);
            answeredAsCancel = !chosen && file.fileName == QLatin1String("/kept");
        }
        // The run goes on with the answer that changes least, and the call
        // is still recorded for the test's own checks.
        QVERIFY(answeredAsCancel);
        // Each dialog kind goes to its own list, so a total of one means only this dialog was
        // recorded.
        QCOMPARE(dialogs.messages.size() + dialogs.inputs.size() + dialogs.fileCalls.size(), 1);
    }
};

class TestScriptedDialogs : public QObject {
    Q_OBJECT

private slots:
    void unscriptedDialogFailsTheTest_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("Yes, No, Cancel question") << QByteArray("35")
                                                  << QStringLiteral("unexpected question: Save?");
        QTest::newRow("Yes, No question") << QByteArray("36")
                                          << QStringLiteral("unexpected question: Exit?");
        QTest::newRow("input box") << QByteArray("input")
                                   << QStringLiteral("unexpected input box: Switch?");
        QTest::newRow("open-file dialog") << QByteArray("open")
                                          << QStringLiteral("unexpected file dialog: Pick");
        QTest::newRow("save-file dialog") << QByteArray("save")
                                          << QStringLiteral("unexpected file dialog: Pick");
    }

    void unscriptedDialogFailsTheTest()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, failure);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(KindVariable), QString::fromLatin1(kind));
        child.setProcessEnvironment(environment);
        // No arguments, so the child runs every StrayDialog slot, which here is only meetsIt.
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waits at most 60 seconds; a child stuck on a dialog fails this check instead of hanging
        // the run.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        // The test function failed once, for this dialog, and nothing else.
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : StrayDialog::meetsIt() ") + failure),
                 qPrintable(output));
        // A single failure shows that the later checks in meetsIt passed after the unscripted
        // dialog was reported.
        QCOMPARE(output.count(QStringLiteral("FAIL!")), 1);
        // qExec returns the number of failed test functions, so one failure gives exit code 1.
        QCOMPARE(child.exitCode(), 1);
    }

    void messagesAndScriptedAnswersPass()
    {
        ScriptedDialogs dialogs;
        // A message that only tells something needs no scripted answer.
        for (Dialogs::Style style : {Dialogs::OkOnly, Dialogs::OkCritical, Dialogs::OkExclamation,
                                     Dialogs::OkInformation})
            QCOMPARE(dialogs.msgBox(QStringLiteral("Told"), style, QString()), Dialogs::Ok);

        // Answers are taken in queue order: the first question gets Yes, the second gets No.
        dialogs.answers << Dialogs::Yes << Dialogs::No;
        dialogs.inputAnswers << QStringLiteral("-window");
        // std::nullopt answers the second file dialog as cancelled, so showOpen below returns
        // false.
        dialogs.fileAnswers << QStringLiteral("/a.vhf") << std::nullopt;
        QCOMPARE(dialogs.msgBox(QStringLiteral("Save?"), Dialogs::YesNoCancelQuestion, QString()),
                 Dialogs::Yes);
        QCOMPARE(dialogs.msgBox(QStringLiteral("Exit?"), Dialogs::YesNoQuestion, QString()),
                 Dialogs::No);
        QCOMPARE(dialogs.inputBox(QStringLiteral("Switch?"), QString()), QStringLiteral("-window"));
        Dialogs::FileDialog file;
        QVERIFY(dialogs.showSave(file));
        QCOMPARE(file.fileName, QStringLiteral("/a.vhf"));
        QVERIFY(!dialogs.showOpen(file));
        // Four told messages plus the two questions make 6; the input and file calls are kept in
        // their own lists.
        QCOMPARE(dialogs.messages.size(), 6);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(KindVariable)) {
        StrayDialog stray;
        return QTest::qExec(&stray, argc, argv);
    }
    TestScriptedDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scripteddialogs.moc"
