#include "Product.h"
#include "app/VHoltMod.h"
#include "ui/QtDialogs.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The application object stands where the common controls were brought
    // up: it must exist before any message box of the start-up checks.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromUtf8(Product::company));
    QCoreApplication::setApplicationName(QString::fromUtf8(Product::internalName));
    QCoreApplication::setApplicationVersion(VHoltMod::versionText());
    // No application display name on purpose: Qt would append it to every
    // window title that does not end with it, and each title here is exact.

    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    return VHoltMod::Main([&app] {
        frmMain window;
        window.show();
        return app.exec();
    });
}
