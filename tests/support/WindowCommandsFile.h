#pragma once

// What the File and Help command tests share: a fresh folder for each test,
// the library the start-up leaves, the questions the window asks, and a
// snapshot of all the user could see or Save could write.

#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "platform/DiskFile.h"
#include "platform/SpecialFolder.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

inline const QString Product = QStringLiteral("Quillmarsh Varnholt");
inline const QString ExitClean = QStringLiteral("Are you sure you want to exit Quillmarsh Varnholt?");
inline const QString ExitDirty = QStringLiteral("Would you like to save your work before exiting?");
inline const QString NewDirty = QStringLiteral("Would you like to save your work before creating a new VarnFile?");
inline const QString OpenDirty = QStringLiteral("Would you like to save your work before opening another VarnFile?");

inline QString title(const QString &name, bool dirty)
{
    return name + (dirty ? QStringLiteral(" * - ") : QStringLiteral(" - ")) + Product;
}

inline QByteArray varnFile(const QByteArray &version)
{
    QByteArray text = "[General]\n";
    if (!version.isNull())
        text += "VHF.Version=" + version + "\n";
    text += "[Trainer]\nTrainerLaunchesGame=true\nPath=/t/trainer.exe\nSwitch=/fly\n"
            "[Game]\nLaunchGameFirst=true\nPath=/g/game.exe\nSwitch=-window\n";
    return text;
}

// Everything the user could see or Save could write, to show that a
// command changed nothing.
struct Snapshot {
    QString fileName, title, gamePath, gameSwitch, trainerPath, trainerSwitch;
    bool dirty, launchGameFirst, trainerLaunchesGame;
    QStringList boxes;
    bool operator==(const Snapshot &) const = default;
};

class FileCommandsTest : public WindowTest {
protected:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_library;
    QString path(const QString &name) const { return m_tmp->filePath(name); }

    // What the save dialog answers, as the tables write it: "" = not shown,
    // "cancel", "empty" (a dialog that failed) or a file name.
    void scriptSaveDialog(const QString &saveDialog)
    {
        if (saveDialog == QLatin1String("cancel"))
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        else if (saveDialog == QLatin1String("empty"))
            m_dialogs.fileAnswers.enqueue(QString());
        else if (!saveDialog.isEmpty())
            m_dialogs.fileAnswers.enqueue(path(saveDialog));
    }

    Snapshot snapshot()
    {
        QStringList boxes;
        for (const char *name : {"txtGamePath", "txtGameSwitch", "txtTrainerPath", "txtTrainerSwitch"})
            boxes << box(name)->text();
        return {SFile::getFileName(false), shownTitle(), SFile::getGamePath(),
                SFile::getGameSwitch(), SFile::getTrainerPath(), SFile::getTrainerSwitch(),
                SFile::getFileFlag(), SFile::getLaunchGameFirst(), SFile::getTrainerLaunchesGame(),
                boxes};
    }

    // An edit as the user makes it.
    void edit(const QString &gameSwitch)
    {
        box("txtGameSwitch")->setText(gameSwitch);
        QVERIFY(SFile::getFileFlag());
    }

    // Saves the current document under `name` through Save As.
    void saveAs(const QString &fileName)
    {
        m_dialogs.fileAnswers.enqueue(fileName);
        QVERIFY(m_window->mnuFileSaveAs_Click());
        QVERIFY(!SFile::getFileFlag());
        m_dialogs.clear();
    }

    // Puts the document into one of the four states, with known content.
    void arrange(bool saved, bool dirty)
    {
        edit(QStringLiteral("-first"));
        if (saved)
            saveAs(path(QStringLiteral("pair.vhf")));
        else
            SFile::setFileFlag(SFile::False, *m_window);
        if (dirty)
            edit(QStringLiteral("-edited"));
        m_dialogs.clear();
    }

    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // What the library folder of the dialogs is: "library" or "documents".
    QString folderName(const QString &folder) const
    {
        if (folder == m_library)
            return QStringLiteral("library");
        if (folder == SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL))
            return QStringLiteral("documents");
        return folder;
    }

    static bool isSaveError(const QString &text)
    {
        return QRegularExpression(QStringLiteral("^Error [1-9][0-9]*$")).match(text).hasMatch();
    }

    // The bodies of each test program's initTestCase(), init() and cleanup().
    void setUpTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        setDialogs(&m_dialogs);
        // A library as the start-up leaves it.
        VHoltMod::createSettingsFile();
        m_library = VHoltMod::getLibraryFolder(true, false);
        QVERIFY(SpecialFolder::folderExists(m_library));
    }

    void setUpTest()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        openWindow();
    }

    void tearDownTest()
    {
        m_window.reset();
        m_tmp.reset();
        VHoltMod::setProgramFolderForTesting(QString());
        QVERIFY2(allAnswersUsed(), "a scripted answer was not asked for");
    }
};
