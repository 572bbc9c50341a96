#include "Product.h"
#include "app/VHoltMod.h"
#include "platform/DiskFile.h"
#include "ui/QtDialogs.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QByteArray>

int main(int argc, char *argv[])
{
    // A save under a file-size limit must fail and say so, not take the
    // window and its unsaved work down with it.
    DiskFile::surviveFileSizeLimit();

    // The program takes nothing from its command line, and neither may Qt:
    // it would act on options of its own (-platform, -stylesheet, -reverse
    // and more). It gets the program's name alone; its environment
    // variables still work.
    QByteArray programName(argc > 0 && argv[0] ? argv[0] : Product::internalName);
    char *qtArgv[] = {programName.data(), nullptr};
    int qtArgc = 1;

    // The application object stands where the common controls were brought
    // up: it must exist before any message box of the start-up checks.
    QApplication app(qtArgc, qtArgv);
    QCoreApplication::setOrganizationName(QString::fromUtf8(Product::company));
    QCoreApplication::setApplicationName(QString::fromUtf8(Product::internalName));
    QCoreApplication::setApplicationVersion(VHoltMod::versionText());
    // No application display name on purpose: Qt would append it to every
    // window title that does not end with it, and each title here is exact.
    // The message boxes of the start-up checks come before the window and
    // carry the program's icon all the same.
    QApplication::setWindowIcon(frmMain::programIcon());

    VHoltMod::loadTranslations();

    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    return VHoltMod::Main([&app] {
        frmMain window;
        window.show();
        return app.exec();
    });
}
