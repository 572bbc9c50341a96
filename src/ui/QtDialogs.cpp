#include "ui/QtDialogs.h"

#include "ui/LaunchSettingsDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <limits>

namespace {

// The window the user is looking at, or none while the program starts.
QWidget *owner()
{
    return QApplication::activeWindow();
}

Dialogs::Answer answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Dialogs::Yes;
    case QMessageBox::No:
        return Dialogs::No;
    case QMessageBox::Cancel:
        return Dialogs::Cancel;
    default:
        return Dialogs::Ok;
    }
}

} // namespace

Dialogs::Answer QtDialogs::msgBox(const QString &text, Style style, const QString &title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    QMessageBox::StandardButton escapeButton = QMessageBox::Ok;
    switch (style) {
    case OkOnly:
        break;
    case OkCritical:
        icon = QMessageBox::Critical;
        break;
    case YesNoCancelQuestion:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        defaultButton = QMessageBox::Yes;
        escapeButton = QMessageBox::Cancel;
        break;
    case YesNoQuestion:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::Yes;
        escapeButton = QMessageBox::No;
        break;
    case OkExclamation:
        icon = QMessageBox::Warning;
        break;
    case OkInformation:
        icon = QMessageBox::Information;
        break;
    }

    // The texts are written with Windows line ends; a lone CR would show.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    QMessageBox box(icon, title, shown, buttons, owner());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    box.exec();
    // Escape and the close box both end in the escape button.
    QAbstractButton *clicked = box.clickedButton();
    return answerOf(clicked ? box.standardButton(clicked) : escapeButton);
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title)
{
    QInputDialog dialog(owner());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    // No cut at the 32,767 characters a line edit keeps by default: a long
    // switch pasted here goes into the document whole.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(std::numeric_limits<int>::max());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

bool QtDialogs::showOpen(FileDialog &dialog)
{
    return showFileDialog(dialog, false);
}

bool QtDialogs::showSave(FileDialog &dialog)
{
    return showFileDialog(dialog, true);
}

bool QtDialogs::showFolder(FileDialog &dialog)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner(), dialog.title, dialog.initDir);
    if (chosen.isEmpty())
        return false;
    dialog.fileName = QDir::toNativeSeparators(chosen);
    return true;
}

QString QtDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        // Windows separates several patterns with ';', Qt with spaces.
        QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file on Windows; here it would hide the many
        // programs whose names have no dot.
        if (pattern == QLatin1String("*.*")) {
            pattern = QStringLiteral("*");
            text.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
        }
        // Most texts already show their pattern; Qt must not show it twice.
        if (text.endsWith(QLatin1Char('(') + parts[i + 1] + QLatin1Char(')'))
            || text.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            entries << text;
        else
            entries << text + QLatin1String(" (") + pattern + QLatin1Char(')');
    }
    return entries.join(QLatin1String(";;"));
}

bool QtDialogs::showFileDialog(FileDialog &dialog, bool save)
{
    QFileDialog fileDialog(owner(), dialog.title, dialog.initDir, qtFilter(dialog.filter));
    fileDialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog never insists on an existing file.
    fileDialog.setFileMode(!save && dialog.fileMustExist ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    // Only a name being saved takes the extension: a program chosen to open
    // may well have none (a Linux game), and would otherwise be looked for
    // as "game.exe".
    if (save)
        fileDialog.setDefaultSuffix(dialog.defaultExt);
    // Choosing an existing VarnFile only updates its keys, so there is
    // nothing to warn about.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!dialog.places.isEmpty()) {
        // The desktop's own dialog takes no places from the program; Qt's
        // shows them in its sidebar, after its own.
        fileDialog.setOption(QFileDialog::DontUseNativeDialog, true);
        QList<QUrl> sidebar = fileDialog.sidebarUrls();
        for (const QString &place : dialog.places) {
            const QUrl url = QUrl::fromLocalFile(place);
            if (!sidebar.contains(url))
                sidebar << url;
        }
        fileDialog.setSidebarUrls(sidebar);
    }
    if (!dialog.fileName.isEmpty())
        fileDialog.selectFile(QFileInfo(dialog.fileName).fileName());
    if (fileDialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = fileDialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    dialog.fileName = QDir::toNativeSeparators(chosen.first());
    return true;
}

bool QtDialogs::launchSettings(LaunchSettings &dialog)
{
    LaunchSettingsDialog settings(dialog, owner());
    if (settings.exec() != QDialog::Accepted)
        return false;
    dialog.settings = settings.settings();
    return true;
}
