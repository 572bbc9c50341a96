#pragma once

#include "document/Dialogs.h"

class QWidget;

// The Dialogs of a running program: Qt's message boxes, input boxes and
// file dialogs.
class QtDialogs : public Dialogs {
public:
    Answer msgBox(const QString &text, Style style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    bool showOpen(FileDialog &dialog) override;
    bool showSave(FileDialog &dialog) override;
    bool showFolder(FileDialog &dialog) override;
    bool launchSettings(LaunchSettings &dialog) override;

    // "text|pattern|text|pattern" as Qt's "text (pattern);;text (pattern)".
    static QString qtFilter(const QString &filter);

private:
    bool showFileDialog(FileDialog &dialog, bool save);
};
