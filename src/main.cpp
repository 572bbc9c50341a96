#include "app/VHoltMod.h"
#include "ui/QtDialogs.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    frmMain window;
    window.show();
    return app.exec();
}
