#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// Lines for a terminal, in the system's encoding, written at once: a
// launch may be ended or replaced by the next process before buffers are
// flushed.
namespace Console {

inline void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
}

} // namespace Console
