#include "app/VHoltMod.h"

#include "Product.h"
#include "document/Dialogs.h"
#include "document/SFile.h"
#include "platform/DiskFile.h"
#include "platform/INIFile.h"
#include "platform/Process.h"
#include "platform/SpecialFolder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>

namespace VHoltMod {

namespace {
// The context the application's texts are translated in.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(VHoltMod)
};
} // namespace

namespace {

QString g_programFolderOverride;

const QString SectionGeneral = QStringLiteral("General");
const QString KeyVersion = QStringLiteral("Version");
const QString KeyPath = QStringLiteral("Path");
const QString SectionLibrary = QStringLiteral("Library");
const QString KeyFolder = QStringLiteral("Folder");
const QString DataFolderName = QStringLiteral("Varnholt");
const QString SettingsFileName = QStringLiteral("VHolt.ini");
const QString LibraryFolderName = QStringLiteral("My VarnFiles");
const QString UpdaterFileName = QStringLiteral("update.exe");

QString companyFolder()
{
    return SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_APPDATA) + u'/' + Product::companyDisplayName();
}

// The path the settings file has whether or not it exists yet.
QString settingsFilePath()
{
    return getSettingsFolder() + u'/' + SettingsFileName;
}

} // namespace

int Main(const std::function<int()> &runMainWindow)
{
    // The command line is deliberately never looked at: the program has no
    // arguments, and a document path given to it must not open anything.
    if (!settingsFileUsable())
        return ExitNoLibrary;
    if (!settingsCheck())
        return ExitSettingsCancelled;
    if (!libraryCheck())
        return ExitNoLibrary;
    return runMainWindow();
}

QString programFolder()
{
    if (!g_programFolderOverride.isEmpty())
        return g_programFolderOverride;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolderForTesting(const QString &folder)
{
    g_programFolderOverride = folder;
}

void loadTranslations()
{
    // Owned by the application, so they last as long as it does.
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto *own = new QTranslator(QCoreApplication::instance());
    if (own->load(QLocale(), QStringLiteral("varnholt"), QStringLiteral("_"),
                  programFolder() + u'/' + QString::fromUtf8(Product::translationsFolder)))
        QCoreApplication::installTranslator(own);
}

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(Product::versionMajor)
        .arg(Product::versionMinor)
        .arg(Product::versionRevision);
}

QString getSettingsFolder()
{
    return companyFolder() + u'/' + DataFolderName;
}

QString getSettingsFile()
{
    const QString file = settingsFilePath();
    return SpecialFolder::fileExists(file) ? file : QString();
}

void createSettingsFile()
{
    // Failures stay silent here: the settings check then finds no stored
    // folder and asks again at every start, which is the only remedy anyway.
    // A new account may not have its configuration folder yet; the first
    // program that writes there makes it.
    (void)SpecialFolder::createFolderPath(
        SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_APPDATA));
    if (!SpecialFolder::folderExists(companyFolder()))
        (void)SpecialFolder::createFolder(companyFolder());
    if (!SpecialFolder::folderExists(getSettingsFolder()))
        (void)SpecialFolder::createFolder(getSettingsFolder());
    const QString file = settingsFilePath();
    (void)INIFile::writeINI(file, SectionGeneral, KeyVersion, versionText());
    (void)INIFile::writeINI(file, SectionGeneral, KeyPath, programFolder());
}

bool settingsFileUsable()
{
    // Something that is not a readable file at the settings file's place
    // (a folder, a pipe, a device, a file too large) would make every step
    // after this fail, each with a message about something else.
    const QString file = settingsFilePath();
    const Result<QByteArray> read = DiskFile::readFile(file);
    if (read.ok() || read.code() == ENOENT)
        return true;
    //: %1 the settings file's path, %2 what is wrong with it, %3 the product.
    msgBox(Texts::tr("The settings file \"%1\" cannot be used (%2). "
                     "Move it out of the way, then start %3 again.")
               .arg(file, read.failure().reason, Product::displayName()),
           Dialogs::OkCritical);
    return false;
}

bool settingsCheck()
{
    if (getSettingsFile().isEmpty())
        createSettingsFile();
    const QString stored = INIFile::readINI(getSettingsFile(), SectionGeneral, KeyPath,
                                            QString::fromLatin1(PathNameMarker));
    if (stored.compare(programFolder(), Qt::CaseSensitive) == 0)
        return true;

    const QString question = Texts::tr("The %1 configuration settings need to be updated.  Do that now?")
                                 .arg(Product::displayName());
    switch (msgBox(question, Dialogs::YesNoCancelQuestion)) {
    case Dialogs::Cancel:
        return false;
    case Dialogs::Yes:
        // A failed write only means the question comes again next time.
        (void)INIFile::writeINI(getSettingsFile(), SectionGeneral, KeyPath, programFolder());
        return true;
    default:
        return true;
    }
}

QString getLibraryFolder(bool createIfMissing, bool askFirst)
{
    const QString recorded = INIFile::readINI(getSettingsFile(), SectionLibrary, KeyFolder);
    if (!SpecialFolder::folderExists(recorded)) {
        if (!createIfMissing)
            return QString::fromLatin1(NoFolderCreated);
        if (askFirst
            && msgBox(Texts::tr("The VarnFile folder does not exist.  Create it?"),
                      Dialogs::YesNoQuestion)
                != Dialogs::Yes)
            return QString::fromLatin1(NoFolderCreated);

        const QString documents = SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
        // A record that points at a vanished folder is not recreated there:
        // the new library always goes into the documents folder.
        const QString folder = documents + u'/' + LibraryFolderName;
        // Not every Linux account has a documents folder; without one the
        // program could never start, so it is made along with the library.
        Result<void> made = SpecialFolder::createFolderPath(documents);
        if (made.ok() && !SpecialFolder::folderExists(folder))
            made = SpecialFolder::createFolder(folder);
        // Announcing success when the record was not written would leave
        // the user with a library the program cannot find next time.
        QString atFault = documents;
        if (made.ok()) {
            made = INIFile::writeINI(getSettingsFile(), SectionLibrary, KeyFolder, folder);
            atFault = settingsFilePath();
        }
        if (!made.ok()) {
            //: %1 the error number, %2 the system's reason, %3 the documents folder or the
            //: settings file, whichever failed.
            msgBox(Texts::tr("%1 - %2\r\n%3")
                       .arg(QString::number(made.failure().code), made.failure().reason, atFault),
                   Dialogs::OkOnly);
            return QString::fromLatin1(NoFolderCreated);
        }
        msgBox(Texts::tr("VarnFile Library successfully created at: %1")
                   .arg(folder),
               Dialogs::OkInformation);
    }
    return INIFile::readINI(getSettingsFile(), SectionLibrary, KeyFolder,
                            QString::fromLatin1(NoFolderCreated));
}

bool libraryCheck()
{
    if (getLibraryFolder(true, true) != QLatin1String(NoFolderCreated))
        return true;
    msgBox(Texts::tr("%1 requires that you create a VarnFile folder.  Now exiting!")
               .arg(Product::displayName()),
           Dialogs::OkCritical);
    return false;
}

QString aboutText()
{
    //: %1 the product, %2 its version, %3 the company.
    return Texts::tr("%1 v%2\r\n\r\nCopyright \u00A9 2026 %3")
        .arg(Product::displayName(), versionText(), Product::companyDisplayName());
}

void showAbout()
{
    msgBox(aboutText(), Dialogs::OkInformation);
}

QString updaterPath()
{
    return programFolder() + u'/' + UpdaterFileName;
}

bool updaterPresent()
{
    return SpecialFolder::fileExists(updaterPath());
}

void checkForUpdate()
{
    const QString updater = updaterPath();
    if (!SpecialFolder::fileExists(updater)) {
        msgBox(Texts::tr("The updater is missing!"),
               Dialogs::OkExclamation);
        return;
    }
    const Result<void> started =
        Process::startProgram(Process::prepareProgram(updater, QString()));
    if (!started.ok())
        msgBox(SFile::startFailedMessage(updater, started.failure()), Dialogs::OkExclamation);
}

} // namespace VHoltMod
