// Save then open of random documents, into a new file or over random
// bytes already there: every field comes back exactly (a CR or LF in a
// value comes back as a space, as the INI layer stores it), the save
// marks the document clean; bytes that are no VarnFile's text are refused
// and left alone.
#include "document/Dialogs.h"
#include "document/SFile.h"

#include "FuzzFolder.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

class NoWindow : public TitleSink {
public:
    void setTitle(const QString &) override {}
};

QString stored(QString value)
{
    return value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Texts the way a user could type or paste them: switches and paths with
// blanks, quotes, brackets and every kind of character.
QString field(FuzzInput &in)
{
    return in.flag() ? in.text(40) : in.text(20, " \"'=[]\\/;#-.ax\t\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString path = fuzzFolder().filePath(QStringLiteral("saved.vhf"));
    QFile::remove(path);
    const bool overBytes = in.flag();
    const QByteArray before = overBytes ? in.bytes(120) : QByteArray();
    if (overBytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
            abort();
    }

    const bool trainerLaunchesGame = in.flag(), launchGameFirst = in.flag();
    const QString gamePath = field(in), gameSwitch = field(in), trainerPath = field(in),
                  trainerSwitch = field(in);
    SFile::setTrainerLaunchesGame(trainerLaunchesGame);
    SFile::setLaunchGameFirst(launchGameFirst);
    SFile::setGamePath(gamePath);
    SFile::setGameSwitch(gameSwitch);
    SFile::setTrainerPath(trainerPath);
    SFile::setTrainerSwitch(trainerSwitch);
    NoWindow window;
    SFile::setFileFlag(SFile::True, window);
    const Result<void> saved = SFile::saveFile(window, path);
    if (!saved.ok()) {
        // Only bytes that cannot be a VarnFile's text are refused (a NUL,
        // the start of a program), and they stay as they were.
        const bool program = before.startsWith("MZ") || before.startsWith("\x7f" "ELF")
                             || before.startsWith("#!");
        QFile file(path);
        if (saved.code() != -1 || !overBytes || !(program || before.contains('\0'))
            || !file.open(QIODevice::ReadOnly) || file.readAll() != before || !SFile::getFileFlag())
            abort();
        return 0;
    }
    if (SFile::getFileFlag())
        abort();

    SFile::resetFile();
    if (SFile::openFile(path).result != SFile::OpenResult::Ok)
        abort();
    if (SFile::getTrainerLaunchesGame() != trainerLaunchesGame
        || SFile::getLaunchGameFirst() != launchGameFirst || SFile::getGamePath() != stored(gamePath)
        || SFile::getGameSwitch() != stored(gameSwitch)
        || SFile::getTrainerPath() != stored(trainerPath)
        || SFile::getTrainerSwitch() != stored(trainerSwitch))
        abort();
    return 0;
}
