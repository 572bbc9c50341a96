#include "app/VHoltMod.h"

#include "Product.h"
#include "document/Dialogs.h"
#include "platform/INIFile.h"
#include "platform/Process.h"
#include "platform/SpecialFolder.h"

#include <QCoreApplication>
#include <system_error>

namespace VHoltMod {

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

QString productName()
{
    return QString::fromUtf8(Product::name);
}

QString companyName()
{
    return QString::fromUtf8(Product::company);
}

QString companyFolder()
{
    return SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_APPDATA) + u'/' + companyName();
}

// The path the settings file has whether or not it exists yet.
QString settingsFilePath()
{
    return getSettingsFolder() + u'/' + SettingsFileName;
}

QString errorDescription(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

int Main(const std::function<int()> &runMainWindow)
{
    // The command line is deliberately never looked at: the program has no
    // arguments, and a document path given to it must not open anything.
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
    SpecialFolder::createFolderPath(SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_APPDATA));
    if (!SpecialFolder::folderExists(companyFolder()))
        SpecialFolder::createFolder(companyFolder());
    if (!SpecialFolder::folderExists(getSettingsFolder()))
        SpecialFolder::createFolder(getSettingsFolder());
    const QString file = settingsFilePath();
    INIFile::writeINI(file, SectionGeneral, KeyVersion, versionText());
    INIFile::writeINI(file, SectionGeneral, KeyPath, programFolder());
}

bool settingsCheck()
{
    if (getSettingsFile().isEmpty())
        createSettingsFile();
    const QString stored = INIFile::readINI(getSettingsFile(), SectionGeneral, KeyPath,
                                            QString::fromLatin1(PathNameMarker));
    if (stored.compare(programFolder(), Qt::CaseSensitive) == 0)
        return true;

    const QString question = QStringLiteral("The ") + productName()
        + QStringLiteral(" configuration settings need to be updated.  Do that now?");
    switch (msgBox(question, Dialogs::YesNoCancelQuestion)) {
    case Dialogs::Cancel:
        return false;
    case Dialogs::Yes:
        INIFile::writeINI(getSettingsFile(), SectionGeneral, KeyPath, programFolder());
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
            && msgBox(QStringLiteral("The VarnFile folder does not exist.  Create it?"),
                      Dialogs::YesNoQuestion)
                != Dialogs::Yes)
            return QString::fromLatin1(NoFolderCreated);

        const QString documents = SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
        // A record that points at a vanished folder is not recreated there:
        // the new library always goes into the documents folder.
        const QString folder = documents + u'/' + LibraryFolderName;
        QString description;
        // Not every Linux account has a documents folder; without one the
        // program could never start, so it is made along with the library.
        int error = SpecialFolder::createFolderPath(documents, &description);
        if (error == 0 && !SpecialFolder::folderExists(folder))
            error = SpecialFolder::createFolder(folder, &description);
        if (error == 0) {
            // Announcing success when the record was not written would leave
            // the user with a library the program cannot find next time.
            error = INIFile::writeINI(getSettingsFile(), SectionLibrary, KeyFolder, folder);
            if (error != 0)
                description = errorDescription(error);
        }
        if (error != 0) {
            msgBox(QString::number(error) + QStringLiteral(" - ") + description
                       + QStringLiteral("\r\n") + documents,
                   Dialogs::OkOnly);
            return QString::fromLatin1(NoFolderCreated);
        }
        msgBox(QStringLiteral("VarnFile Library successfully created at: ") + folder,
               Dialogs::OkInformation);
    }
    return INIFile::readINI(getSettingsFile(), SectionLibrary, KeyFolder,
                            QString::fromLatin1(NoFolderCreated));
}

bool libraryCheck()
{
    if (getLibraryFolder(true, true) != QLatin1String(NoFolderCreated))
        return true;
    msgBox(productName() + QStringLiteral(" requires that you create a VarnFile folder.  Now exiting!"),
           Dialogs::OkCritical);
    return false;
}

QString aboutText()
{
    return productName() + QStringLiteral(" v") + versionText() + QStringLiteral("\r\n")
        + QStringLiteral("\r\n") + QStringLiteral("Copyright \u00A9 2026 ") + companyName();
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
        msgBox(QStringLiteral("The updater is missing!"), Dialogs::OkExclamation);
        return;
    }
    const Process::StartResult result =
        Process::startProgram(Process::prepareProgram(updater, QString()));
    if (!result.started)
        msgBox(QStringLiteral("Could not start ") + updater + QStringLiteral("\r\n") + result.error,
               Dialogs::OkExclamation);
}

} // namespace VHoltMod
