#pragma once

// A Dialogs that answers from queues and records every call, so tests can
// check each text, style and title the user would have seen. A question,
// input box or file dialog that no answer was scripted for fails the test
// function it comes up in: a stray question must not pass unnoticed.

#include "document/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QtTest/QTest>
#include <optional>

class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString text;
        Style style;
        QString title;
    };
    struct Input {
        QString prompt;
        QString title;
    };
    struct FileCall {
        bool save;
        FileDialog dialog; // as it was set up when shown
        bool folder = false; // a folder choice rather than a file's
    };

    QList<Message> messages;
    QList<Input> inputs;
    QList<FileCall> fileCalls;

    QQueue<Answer> answers;            // for msgBox
    QQueue<QString> inputAnswers;      // for inputBox ("" = cancel)
    QQueue<std::optional<QString>> fileAnswers; // nullopt = cancel
    // For launchSettings: the settings the user chooses; nullopt = cancel.
    QQueue<std::optional<Runner::Settings>> settingsAnswers;
    // Each launch settings dialog as it was shown.
    QList<LaunchSettings> settingsCalls;

    Answer msgBox(const QString &text, Style style, const QString &title) override
    {
        messages.append({text, style, title});
        if (!answers.isEmpty())
            return answers.dequeue();
        if (!isQuestion(style))
            return Ok;
        unexpected(QStringLiteral("question"), text);
        // The answer that changes least, so the test goes on to its own checks.
        return style == YesNoCancelQuestion ? Cancel : No;
    }

    QString inputBox(const QString &prompt, const QString &title) override
    {
        inputs.append({prompt, title});
        if (inputAnswers.isEmpty()) {
            unexpected(QStringLiteral("input box"), prompt);
            return QString();
        }
        return inputAnswers.dequeue();
    }

    bool showOpen(FileDialog &dialog) override { return answerFile(false, dialog); }
    bool showSave(FileDialog &dialog) override { return answerFile(true, dialog); }
    bool showFolder(FileDialog &dialog) override { return answerFile(false, dialog, true); }

    bool launchSettings(LaunchSettings &dialog) override
    {
        settingsCalls.append(dialog);
        if (settingsAnswers.isEmpty()) {
            unexpected(QStringLiteral("launch settings"), QString());
            return false;
        }
        const std::optional<Runner::Settings> answer = settingsAnswers.dequeue();
        if (!answer)
            return false;
        dialog.settings = *answer;
        return true;
    }

    // The texts of all messages shown, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out << m.text;
        return out;
    }

    // Forgets what was shown.
    void clear()
    {
        messages.clear();
        inputs.clear();
        fileCalls.clear();
        settingsCalls.clear();
    }

    // Forgets what was shown and every answer not yet given.
    void reset()
    {
        clear();
        answers.clear();
        inputAnswers.clear();
        fileAnswers.clear();
        settingsAnswers.clear();
    }

private:
    static bool isQuestion(Style style)
    {
        return style == YesNoCancelQuestion || style == YesNoQuestion;
    }

    // Marks the running test function failed, however deep in the program
    // the dialog came up.
    static void unexpected(const QString &what, const QString &text)
    {
        const QString message = QStringLiteral("unexpected %1: %2").arg(what, text);
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }

    bool answerFile(bool save, FileDialog &dialog, bool folder = false)
    {
        fileCalls.append({save, dialog, folder});
        if (fileAnswers.isEmpty()) {
            unexpected(QStringLiteral("file dialog"), dialog.title);
            return false;
        }
        std::optional<QString> answer = fileAnswers.dequeue();
        if (!answer)
            return false;
        dialog.fileName = *answer;
        return true;
    }
};

// Records what the document writes as the window title.
class TitleRecorder : public TitleSink {
public:
    QStringList titles;
    void setTitle(const QString &title) override { titles.append(title); }
    QString last() const { return titles.isEmpty() ? QString() : titles.last(); }
};
