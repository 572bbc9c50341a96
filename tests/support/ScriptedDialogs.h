#pragma once

// A Dialogs that answers from queues and records every call, so tests can
// check each text, style and title the user would have seen.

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
    };

    QList<Message> messages;
    QList<Input> inputs;
    QList<FileCall> fileCalls;

    QQueue<Answer> answers;            // for msgBox
    QQueue<QString> inputAnswers;      // for inputBox ("" = cancel)
    QQueue<std::optional<QString>> fileAnswers; // nullopt = cancel

    // Set by a test to fail loudly on a question it did not expect.
    bool strict = true;

    Answer msgBox(const QString &text, Style style, const QString &title) override
    {
        messages.append({text, style, title});
        if (answers.isEmpty()) {
            if (strict && style != OkOnly && style != OkCritical && style != OkExclamation
                && style != OkInformation)
                qWarning("ScriptedDialogs: unexpected question: %s", qPrintable(text));
            return Ok;
        }
        return answers.dequeue();
    }

    QString inputBox(const QString &prompt, const QString &title) override
    {
        inputs.append({prompt, title});
        if (inputAnswers.isEmpty()) {
            qWarning("ScriptedDialogs: unexpected input box: %s", qPrintable(prompt));
            return QString();
        }
        return inputAnswers.dequeue();
    }

    bool showOpen(FileDialog &dialog) override { return answerFile(false, dialog); }
    bool showSave(FileDialog &dialog) override { return answerFile(true, dialog); }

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
    }

    // Forgets what was shown and every answer not yet given.
    void reset()
    {
        clear();
        answers.clear();
        inputAnswers.clear();
        fileAnswers.clear();
    }

private:
    bool answerFile(bool save, FileDialog &dialog)
    {
        fileCalls.append({save, dialog});
        if (fileAnswers.isEmpty()) {
            qWarning("ScriptedDialogs: unexpected file dialog: %s", qPrintable(dialog.title));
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
