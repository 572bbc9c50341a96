// VHolt_bare_window: the least a Qt program does to show a window of the
// program's size, the yardstick of the start-up benchmark. It never ends
// by itself.

#include "ui/frmMain.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("bare"));
    // The main window's client area and a menu bar of its three menus.
    QMenuBar menus;
    for (const char *title : {"&File", "&Project", "&Help"})
        menus.addMenu(QString::fromLatin1(title));
    window.setFixedSize(frmMain::ClientWidth, frmMain::ClientHeight + menus.sizeHint().height());
    window.show();
    return app.exec();
}
