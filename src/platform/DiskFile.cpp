/*
 * Turns the platform layer's error-number functions into Result values: zero becomes success, and
 * any other number becomes a Failure carrying that number and its text. Reads and views word their
 * failures through readErrorText, while stampOf goes through failureOf. Two test switches live in
 * Detail and are set only through the Testing functions: a hook for just before the replace, and
 * whether unnamed temporary files are allowed.
 */
#include "platform/DiskFile.h"

#include "platform/DiskFilePlatform.h"
#include "platform/Failure.h"

#include <QCoreApplication>

#include <cerrno>

namespace DiskFile {

namespace {
// The context the disk layer's texts are translated in.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DiskFile)
};
} // namespace

namespace Detail {

std::function<void()> g_beforeReplace;
bool g_unnamedAllowed = true;

} // namespace Detail

using namespace Detail;

QString readErrorText(int error)
{
    // MaxFileSize is 128 << 20, so shifting right by 20 gives back 128, the limit in MB.
    if (error == EFBIG)
        return Texts::tr("larger than %1 MB").arg(MaxFileSize >> 20);
    if (error == EINVAL)
        return Texts::tr("not a regular file");
    return errorText(error);
}

namespace Testing {

void setBeforeReplace(std::function<void()> hook)
{
    Detail::g_beforeReplace = std::move(hook);
}

void setUnnamedTemporaryFiles(bool allowed)
{
    Detail::g_unnamedAllowed = allowed;
}

} // namespace Testing

Result<QByteArray> readFile(const QString &path, Stamp *stamp, qint64 maxSize)
{
    QByteArray data;
    // qBound keeps maxSize within 0..MaxFileSize: a negative limit becomes 0 and one above 128 MiB
    // becomes MaxFileSize, so a caller can only lower it.
    if (const int error = readInto(path, data, stamp, qBound(qint64(0), maxSize, MaxFileSize)))
        return Failure{error, readErrorText(error)};
    return data;
}

Result<void> viewFile(const QString &path, const std::function<void(const QByteArray &)> &look,
                      Stamp *stamp)
{
    if (const int error = viewInto(path, look, stamp))
        return Failure{error, readErrorText(error)};
    return {};
}

Result<Stamp> stampOf(const QString &path)
{
    Stamp stamp;
    if (const int error = stampInto(path, stamp))
        return failureOf(error);
    return stamp;
}

QString linkTarget(const QString &path)
{
    return linkTargetOf(path);
}

Result<void> checkOrigin(const QString &path, const Origin &origin)
{
    return Result<void>::fromError(originCheck(path, origin));
}

Result<void> replaceFile(const QString &path, const QByteArray &data, const Stamp *expected,
                         const Origin *origin, int mode)
{
    return Result<void>::fromError(replaceWith(path, data, expected, origin, mode));
}

} // namespace DiskFile
