#include "document/SFile.h"

#include "Product.h"
#include "document/Dialogs.h"
#include "document/Registry.h"
#include "document/SFileTexts.h"
#include "platform/DiskFile.h"
#include "platform/INIFile.h"
#include "platform/VersionCompare.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtNumeric>

#include <cerrno>
#include <optional>

namespace SFile {

namespace {

// The one open document. The file name starts empty; the window names it
// "untitled" when it loads.
struct Document {
    QString fileName;
    bool dirty = false;
    QString gamePath;
    QString gameSwitch;
    QString trainerPath;
    QString trainerSwitch;
    bool launchGameFirst = false;
    bool trainerLaunchesGame = false;
    Runner::Settings launch;
    // What the document was last read from or saved to: a save onto that
    // name must land there, not on a link put in its place since.
    QString originPath;
    std::optional<DiskFile::Origin> origin;
};

Document g_doc;

const char *const kFormatVersion = "1.0";

const char *const kGeneral = "General";
const char *const kGame = "Game";
const char *const kTrainer = "Trainer";
const char *const kVersionKey = "VHF.Version";
const char *const kLaunchGameFirstKey = "LaunchGameFirst";
const char *const kTrainerLaunchesGameKey = "TrainerLaunchesGame";
const char *const kPathKey = "Path";
const char *const kSwitchKey = "Switch";

// How the pair starts, when the user chose anything but the defaults. The
// section is absent otherwise, so that such files keep their bytes.
const char *const kLaunch = "Launch";
const char *const kGameMethodKey = "GameMethod";
const char *const kGameProgramKey = "GameProgram";
const char *const kGamePrefixKey = "GamePrefix";
const char *const kGameAppIdKey = "GameAppId";
const char *const kTrainerMethodKey = "TrainerMethod";
const char *const kTrainerProgramKey = "TrainerProgram";
const char *const kTrainerPrefixKey = "TrainerPrefix";
const char *const kTrainerStartKey = "TrainerStart";
const char *const kTrainerDelayKey = "TrainerDelay";
const char *const kGameWaitLimitKey = "GameWaitLimit";
const char *const kCloseTrainerKey = "CloseTrainerWithGame";

const char *const kTrueText = "true";
const char *const kFalseText = "false";

// The shell's setting is a number, but a hand-edited registry may hold the
// words; anything we cannot read means the user did not ask to hide.
bool textToBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    return ok && qIsFinite(number) && number != 0.0;
}

bool hideFileExtensions()
{
    return textToBoolean(Registry::getRegValue(
        Registry::HKEY_CURRENT_USER,
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"),
        QStringLiteral("HideFileExt")));
}

// Names made on Windows travel with the documents, so both separators count.
QString fileNamePart(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')),
                               path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString baseName(const QString &path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString booleanText(bool value)
{
    return QLatin1String(value ? kTrueText : kFalseText);
}

bool readBoolean(const QString &text)
{
    return text == QLatin1String(kTrueText);
}

QString trainerStartKey(Runner::TrainerStart start)
{
    switch (start) {
    case Runner::TrainerStart::WithGame:
        return QStringLiteral("WithGame");
    case Runner::TrainerStart::AfterDelay:
        return QStringLiteral("AfterDelay");
    case Runner::TrainerStart::WhenRunning:
        return QStringLiteral("WhenRunning");
    case Runner::TrainerStart::Automatic:
        break;
    }
    return QStringLiteral("Automatic");
}

// A file without the key, or with a word we do not know, chose nothing.
Runner::TrainerStart trainerStartFromKey(const QString &key)
{
    for (Runner::TrainerStart start : {Runner::TrainerStart::WithGame, Runner::TrainerStart::AfterDelay,
                                       Runner::TrainerStart::WhenRunning})
        if (key.compare(trainerStartKey(start), Qt::CaseInsensitive) == 0)
            return start;
    return Runner::TrainerStart::Automatic;
}

// A number of seconds as stored, held to what the launch accepts; a value
// that is no number keeps the default.
int secondsFrom(const QString &text, int fallback, SecondsRange range)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? qBound(range.minimum, value, range.maximum) : fallback;
}

void writeLaunchSection(INIFile::Batch &batch, const Runner::Settings &launch)
{
    // Written whole or not at all: a file whose user went back to the
    // defaults loses the section, and one that keeps choices keeps their
    // keys in place from save to save.
    if (launch == Runner::Settings()) {
        batch.removeSection(QLatin1String(kLaunch));
        return;
    }
    const auto put = [&batch](const char *key, const QString &value) {
        batch.write(QLatin1String(kLaunch), QLatin1String(key), value);
    };
    put(kGameMethodKey, Runner::methodKey(launch.game.method));
    put(kGameProgramKey, launch.game.program);
    put(kGamePrefixKey, launch.game.prefix);
    put(kGameAppIdKey, launch.game.appId);
    put(kTrainerMethodKey, Runner::methodKey(launch.trainer.method));
    put(kTrainerProgramKey, launch.trainer.program);
    put(kTrainerPrefixKey, launch.trainer.prefix);
    put(kTrainerStartKey, trainerStartKey(launch.trainerStart));
    put(kTrainerDelayKey, QString::number(launch.delaySeconds));
    put(kGameWaitLimitKey, QString::number(launch.waitLimitSeconds));
    put(kCloseTrainerKey, booleanText(launch.closeTrainerWithGame));
}

// Whether a save may write into a file holding `data`: a VarnFile is text
// (UTF-16 with its mark included, which holds NUL bytes but no NUL
// character); a file with NULs, or one that starts like a program, is
// something else the user chose by mistake, and writing sections into it
// would damage it.
bool isVarnFileText(const QByteArray &data)
{
    for (const char *program : {"MZ", "\x7f" "ELF", "#!"})
        if (data.startsWith(program))
            return false;
    if (data.startsWith("\xff\xfe")) {
        for (qsizetype i = 2; i + 1 < data.size(); i += 2)
            if (data.at(i) == '\0' && data.at(i + 1) == '\0')
                return false;
        return true;
    }
    return !data.contains('\0');
}

// Remembers where the document now belongs on disk, once read from or
// written to `fileName`.
void rememberOrigin(const QString &fileName, const DiskFile::Stamp &file)
{
    g_doc.originPath = fileName;
    g_doc.origin = DiskFile::Origin{file, DiskFile::linkTarget(fileName)};
}

} // namespace

bool getFileFlag()
{
    return g_doc.dirty;
}

void setFileFlag(qint16 flag, TitleSink &window)
{
    if (flag == True) {
        g_doc.dirty = true;
        //: The window title of a changed document: %1 its name, %2 the product.
        window.setTitle(Texts::tr("%1 * - %2")
                            .arg(getFileName(true), Product::displayName()));
    } else if (flag == False) {
        g_doc.dirty = false;
        //: The window title: %1 the document's name, %2 the product.
        window.setTitle(Texts::tr("%1 - %2")
                            .arg(getFileName(true), Product::displayName()));
    } else {
        msgBox(Texts::tr("Improper Usage: setFileFlag() requires true or false!"),
               Dialogs::OkExclamation);
    }
}

QString getFileName(bool forDisplay)
{
    if (!forDisplay)
        return g_doc.fileName;
    const QString name = fileNamePart(g_doc.fileName);
    // A name without an extension ("untitled", the first title of every
    // start) reads the same either way: the registry is not asked.
    const QString hidden = baseName(g_doc.fileName);
    if (hidden == name)
        return name;
    return hideFileExtensions() ? hidden : name;
}

void setFileName(const QString &fileName)
{
    g_doc.fileName = fileName;
}

bool isUntitled()
{
    // The marker exactly, case and all: a name the user chose comes from a
    // file dialog as a whole path, never as the bare word.
    return g_doc.fileName == QLatin1String(Untitled);
}

QString getGamePath()
{
    return g_doc.gamePath;
}

void setGamePath(const QString &path)
{
    g_doc.gamePath = path;
}

QString getGameSwitch()
{
    return g_doc.gameSwitch;
}

void setGameSwitch(const QString &text)
{
    g_doc.gameSwitch = text;
}

QString getTrainerPath()
{
    return g_doc.trainerPath;
}

void setTrainerPath(const QString &path)
{
    g_doc.trainerPath = path;
}

QString getTrainerSwitch()
{
    return g_doc.trainerSwitch;
}

void setTrainerSwitch(const QString &text)
{
    g_doc.trainerSwitch = text;
}

bool getLaunchGameFirst()
{
    return g_doc.launchGameFirst;
}

void setLaunchGameFirst(bool value)
{
    g_doc.launchGameFirst = value;
}

bool getTrainerLaunchesGame()
{
    return g_doc.trainerLaunchesGame;
}

void setTrainerLaunchesGame(bool value)
{
    g_doc.trainerLaunchesGame = value;
}

Runner::Settings getLaunchSettings()
{
    return g_doc.launch;
}

void setLaunchSettings(const Runner::Settings &settings)
{
    g_doc.launch = settings;
}

QString getFileVersion()
{
    return QLatin1String(kFormatVersion);
}

void resetFile()
{
    // The dirty flag is the caller's: New marks the document clean itself.
    setLaunchGameFirst(false);
    setTrainerLaunchesGame(false);
    setGamePath(QString());
    setGameSwitch(QString());
    setTrainerPath(QString());
    setTrainerSwitch(QString());
    setLaunchSettings(Runner::Settings());
    setFileName(QLatin1String(Untitled));
    g_doc.originPath.clear();
    g_doc.origin.reset();
}

Result<void> saveFile(TitleSink &window, const QString &fileName)
{
    // One commit, so a failure half-way can never leave a file that mixes
    // old and new values, and every failure reaches the caller.
    INIFile::Batch batch(fileName);
    batch.write(QLatin1String(kGeneral), QLatin1String(kVersionKey), getFileVersion());
    batch.write(QLatin1String(kTrainer), QLatin1String(kTrainerLaunchesGameKey),
                booleanText(getTrainerLaunchesGame()));
    batch.write(QLatin1String(kGame), QLatin1String(kLaunchGameFirstKey),
                booleanText(getLaunchGameFirst()));
    batch.write(QLatin1String(kGame), QLatin1String(kPathKey), getGamePath());
    batch.write(QLatin1String(kGame), QLatin1String(kSwitchKey), getGameSwitch());
    batch.write(QLatin1String(kTrainer), QLatin1String(kPathKey), getTrainerPath());
    batch.write(QLatin1String(kTrainer), QLatin1String(kSwitchKey), getTrainerSwitch());
    writeLaunchSection(batch, getLaunchSettings());
    batch.checkExisting([&fileName](const QByteArray &existing) -> Result<void> {
        if (isVarnFileText(existing))
            return {};
        //: %1 the file's path.
        return Failure{-1, WindowTexts::tr("The file \"%1\" is not a VarnFile, so nothing was saved "
                                           "to it. Save the VarnFile under another name.")
                               .arg(fileName)};
    });
    const bool ontoOrigin = g_doc.origin && g_doc.originPath == fileName;
    if (ontoOrigin)
        batch.keepOrigin(*g_doc.origin);
    Result<void> committed = batch.commit();
    if (!committed.ok()) {
        if (ontoOrigin && committed.code() == ELOOP) {
            QString target = DiskFile::linkTarget(fileName);
            if (target.isEmpty())
                target = QFileInfo(fileName).symLinkTarget();
            //: %1 the VarnFile's path, %2 where the link leads.
            return Failure{-1, WindowTexts::tr("The VarnFile \"%1\" has been replaced by a link to "
                                               "\"%2\" since it was opened, so nothing was saved. "
                                               "Save the VarnFile under another name.")
                                   .arg(fileName, target)};
        }
        return committed;
    }
    const Result<DiskFile::Stamp> written = DiskFile::stampOf(fileName);
    rememberOrigin(fileName, written.ok() ? written.value() : DiskFile::Stamp{});
    setFileFlag(False, window);
    return committed;
}

QString saveMessage(const Failure &failure)
{
    // A refusal of the document's own has no error number and says all.
    if (failure.code < 0)
        return failure.reason;
    //: %1 the system's error number.
    return WindowTexts::tr("Error %1").arg(failure.code);
}

Opened openFile(const QString &fileName)
{
    // One read of the file for all seven values: cheaper on a large file,
    // and the values cannot come from two different versions of it. A file
    // that cannot be read is no older VarnFile: its defaults would say so.
    // Only a path that leads to nothing does not exist; a folder, a pipe or
    // a device there is something the user should hear named.
    DiskFile::Stamp stamp;
    Result<QByteArray> read = DiskFile::readFile(fileName, &stamp);
    if (read.code() == ENOENT || read.code() == ENOTDIR)
        return {OpenResult::NoSuchFile, {}};
    if (!read.ok())
        return {OpenResult::UnreadableFile, read.failure()};
    const QByteArray data = std::move(read).value();

    // All seven in one pass: a large file costs one walk, not seven.
    const auto lookup = [](const char *section, const char *key, const char *defaultValue) {
        return INIFile::Lookup{QLatin1String(section), QLatin1String(key),
                               QLatin1String(defaultValue)};
    };
    const QStringList values = INIFile::readValues(
        data, {lookup(kGeneral, kVersionKey, "0.0"),
               lookup(kTrainer, kTrainerLaunchesGameKey, kFalseText),
               lookup(kGame, kLaunchGameFirstKey, kFalseText), lookup(kGame, kPathKey, ""),
               lookup(kGame, kSwitchKey, ""), lookup(kTrainer, kPathKey, ""),
               lookup(kTrainer, kSwitchKey, ""), lookup(kLaunch, kGameMethodKey, ""),
               lookup(kLaunch, kGameProgramKey, ""), lookup(kLaunch, kGamePrefixKey, ""),
               lookup(kLaunch, kGameAppIdKey, ""), lookup(kLaunch, kTrainerMethodKey, ""),
               lookup(kLaunch, kTrainerProgramKey, ""), lookup(kLaunch, kTrainerPrefixKey, ""),
               lookup(kLaunch, kTrainerStartKey, ""), lookup(kLaunch, kTrainerDelayKey, ""),
               lookup(kLaunch, kGameWaitLimitKey, ""), lookup(kLaunch, kCloseTrainerKey, "")});

    const Result<qint16> order = VersionCompare::compareVersions(values[0], getFileVersion());
    if (!order.ok())
        return {OpenResult::UnreadableVersion, {}};
    if (order.value() == 1)
        return {OpenResult::NewerVersion, {}};
    if (order.value() == -1)
        return {OpenResult::OlderVersion, {}};

    setTrainerLaunchesGame(readBoolean(values[1]));
    setLaunchGameFirst(readBoolean(values[2]));
    setGamePath(values[3]);
    setGameSwitch(values[4]);
    setTrainerPath(values[5]);
    setTrainerSwitch(values[6]);

    Runner::Settings launch;
    launch.game = {Runner::methodFromKey(values[7]), values[8], values[9], values[10]};
    // Steam starts games only: a trainer cannot be handed to it.
    Runner::Method trainerMethod = Runner::methodFromKey(values[11]);
    if (trainerMethod == Runner::Method::Steam)
        trainerMethod = Runner::Method::Automatic;
    launch.trainer = {trainerMethod, values[12], values[13], QString()};
    launch.trainerStart = trainerStartFromKey(values[14]);
    launch.delaySeconds = secondsFrom(values[15], launch.delaySeconds, DelayRange);
    launch.waitLimitSeconds = secondsFrom(values[16], launch.waitLimitSeconds, WaitLimitRange);
    launch.closeTrainerWithGame = readBoolean(values[17]);
    setLaunchSettings(launch);
    rememberOrigin(fileName, stamp);
    return {OpenResult::Ok, {}};
}

QString openMessage(const Opened &opened, const QString &fileName)
{
    // The window's texts, shared with the command that launches without it.
    switch (opened.result) {
    case OpenResult::NoSuchFile:
        //: %1 the file's path.
        return WindowTexts::tr("The VarnFile \"%1\" does not exist!")
            .arg(fileName);
    case OpenResult::NewerVersion:
        //: %1 the file's path, %2 the product.
        return WindowTexts::tr("The VarnFile \"%1\" was made by a newer version of %2 and cannot be opened.")
            .arg(fileName, Product::displayName());
    case OpenResult::OlderVersion:
        return WindowTexts::tr("The file \"%1\" is an older VarnFile or no VarnFile at all and cannot be opened.")
            .arg(fileName);
    case OpenResult::UnreadableVersion:
        return WindowTexts::tr("The version of the VarnFile \"%1\" cannot be read, so it cannot be opened.")
            .arg(fileName);
    case OpenResult::UnreadableFile:
        //: %1 the file's path, %2 the system's reason ("Permission denied").
        return WindowTexts::tr("The VarnFile \"%1\" cannot be read (%2), so it cannot be opened.")
            .arg(fileName, opened.failure.reason);
    case OpenResult::Ok:
        break;
    }
    return QString();
}

} // namespace SFile
