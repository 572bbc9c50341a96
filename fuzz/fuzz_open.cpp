// openFile of random bytes on a real file: never a crash; a refusal leaves
// the document as it was and gives the code the stored version calls for;
// an accepted file fills the six fields with exactly what INIFile's reads
// of the same bytes give.
#include "document/SFile.h"
#include "platform/INIFile.h"
#include "platform/VersionCompare.h"

#include "FuzzFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Sets all six fields to fixed values that start with a control character, so that a refused open
// can be checked to have changed none of them.
void holdSentinel()
{
    SFile::setTrainerLaunchesGame(true);
    SFile::setLaunchGameFirst(false);
    SFile::setGamePath(QStringLiteral("\x01game"));
    SFile::setGameSwitch(QStringLiteral("\x01gs"));
    SFile::setTrainerPath(QStringLiteral("\x01trainer"));
    SFile::setTrainerSwitch(QStringLiteral("\x01ts"));
}

// True only while every field still holds exactly what holdSentinel set.
bool holdsSentinel()
{
    return SFile::getTrainerLaunchesGame() && !SFile::getLaunchGameFirst()
           && SFile::getGamePath() == QStringLiteral("\x01game")
           && SFile::getGameSwitch() == QStringLiteral("\x01gs")
           && SFile::getTrainerPath() == QStringLiteral("\x01trainer")
           && SFile::getTrainerSwitch() == QStringLiteral("\x01ts");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fuzzFolder().filePath(QStringLiteral("random.vhf"));
    {
        QFile file(path);
        // Aborts unless every byte reaches the disk, because the expected values below are read
        // from these same bytes.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            abort();
    }
    // Must run before openFile: the sentinel is how a refusal is shown to leave the document
    // untouched.
    holdSentinel();
    const SFile::Opened opened = SFile::openFile(path);
    const SFile::OpenResult code = opened.result;

    // Reads a key straight from the raw bytes through INIFile, giving the reference values the
    // opened document is compared against.
    const auto read = [&bytes](const char *section, const char *key, const char *defaultValue) {
        return INIFile::readValue(bytes, QLatin1String(section), QLatin1String(key),
                                  QLatin1String(defaultValue));
    };
    // A file without VHF.Version reads as "0.0", so its expected code comes from comparing "0.0"
    // with "1.0".
    const Result<qint16> order =
        VersionCompare::compareVersions(read("General", "VHF.Version", "0.0"), QStringLiteral("1.0"));
    // A failed comparison expects UnreadableVersion, 1 expects NewerVersion, -1 expects
    // OlderVersion, and any other value expects Ok.
    const SFile::OpenResult expected = !order.ok()          ? SFile::OpenResult::UnreadableVersion
                                       : order.value() == 1  ? SFile::OpenResult::NewerVersion
                                       : order.value() == -1 ? SFile::OpenResult::OlderVersion
                                                             : SFile::OpenResult::Ok;
    // Any outcome that is not a failure must also leave the failure reason empty.
    if (code != expected || !opened.failure.reason.isEmpty())
        abort();
    // Every refusal, whatever its code, must leave the sentinel fields as they were.
    if (code != SFile::OpenResult::Ok) {
        if (!holdsSentinel())
            abort();
        return 0;
    }
    // Each flag is true only for the exact text "true", and a missing flag reads as "false". Each
    // missing string reads as empty.
    if (SFile::getTrainerLaunchesGame() != (read("Trainer", "TrainerLaunchesGame", "false") == QLatin1String("true"))
        || SFile::getLaunchGameFirst() != (read("Game", "LaunchGameFirst", "false") == QLatin1String("true"))
        || SFile::getGamePath() != read("Game", "Path", "")
        || SFile::getGameSwitch() != read("Game", "Switch", "")
        || SFile::getTrainerPath() != read("Trainer", "Path", "")
        || SFile::getTrainerSwitch() != read("Trainer", "Switch", ""))
        abort();
    return 0;
}
