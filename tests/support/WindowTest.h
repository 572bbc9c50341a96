#pragma once

// What every window test starts from: the scripted Dialogs installed, an
// untitled unchanged document, and a new main window.

#include "ScriptedDialogs.h"
#include "document/SFile.h"
#include "ui/frmMain.h"

#include <QLineEdit>
#include <QWindow>
#include <memory>

class WindowTest : public QObject {
protected:
    ScriptedDialogs m_dialogs;
    TitleRecorder m_titles;
    std::unique_ptr<frmMain> m_window;

    void openWindow()
    {
        setDialogs(&m_dialogs);
        m_dialogs.reset();
        SFile::resetFile();
        SFile::setFileFlag(SFile::False, m_titles);
        m_window = std::make_unique<frmMain>();
    }

    // A scripted answer left over means a question the test expected was
    // never asked.
    bool allAnswersUsed() const
    {
        return m_dialogs.answers.isEmpty() && m_dialogs.inputAnswers.isEmpty()
            && m_dialogs.fileAnswers.isEmpty();
    }

    // The title the window system shows, which need not be the text set:
    // Qt takes some text in a title as marks of its own.
    QString shownTitle()
    {
        m_window->winId();
        return m_window->windowHandle()->title();
    }

    template <typename T = QWidget>
    T *control(const QString &name)
    {
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *box(const QString &name) { return control<QLineEdit>(name); }
};
