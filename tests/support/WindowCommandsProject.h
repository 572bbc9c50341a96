#pragma once

// What the tests of the window's fields and Project commands share: a fresh
// folder for each test, programs the launcher can really start, and the
// notification service the launch feedback goes to, on a bus of the test's
// own.

#include "document/SFile.h"
#include "platform/SpecialFolder.h"
#include "support/FakeNotifications.h"
#include "support/StandIn.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

inline const QString Product = QStringLiteral("Quillmarsh Varnholt");

inline QString dirtyTitle(const QString &name = QStringLiteral("untitled"))
{
    return name + QStringLiteral(" * - ") + Product;
}

inline QString cleanTitle(const QString &name = QStringLiteral("untitled"))
{
    return name + QStringLiteral(" - ") + Product;
}

// A program the launcher can really start: it records its starts in
// <folder>/records, so the test can see that it ran and with what.
inline QString writeScript(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    const QString records = folder + QStringLiteral("/records");
    return QDir().mkpath(records) && StandIn::write(path, records) ? path : QString();
}

inline QString writePlainFile(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("not a program\n");
    return path;
}

class ProjectCommandsTest : public WindowTest {
protected:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_startFolder;
    // Where the window's launch feedback goes: a notification service of
    // the test's own, reached through the launch command beside the build.
    PrivateSessionBus m_bus;

    QString existingFile(const QString &name) { return writePlainFile(m_tmp->path(), name); }
    QString missingFile(const QString &name) { return m_tmp->filePath(name); }

    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Saves the document as it stands, so that Launch will consider it.
    void saveDocumentAs(const QString &name)
    {
        SFile::setFileName(m_tmp->filePath(name));
        QCOMPARE(SFile::saveFile(*m_window, SFile::getFileName(false)).code(), 0);
        QVERIFY(!SFile::getFileFlag());
    }

    // The bodies of each test program's initTestCase(), init() and cleanup().
    void setUpTestCase()
    {
        m_startFolder = QDir::currentPath();
        QVERIFY2(!m_bus.address.isEmpty(), qPrintable(m_bus.error));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address.toUtf8());
        qputenv("PATH", VHOLT_LAUNCH_FOLDER + QByteArray(":") + qgetenv("PATH"));
    }

    void setUpTest()
    {
        qunsetenv("ProgramFiles");
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        openWindow();
    }

    void tearDownTest()
    {
        m_window.reset();
        // A launch makes the started program's folder current.
        QDir::setCurrent(m_startFolder);
        m_tmp.reset();
    }
};
