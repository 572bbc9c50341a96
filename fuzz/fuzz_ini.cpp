// Random file bytes and a random sequence of reads and writes. Every write
// must read back exactly (CR and LF as spaces), must leave every line it
// did not need to touch byte for byte as it was, reading many values in
// one pass must agree with reading each alone, every read must give what
// the read rules written out plainly here give (the reader passes over
// lines it need not look at, and must never pass one that matters), and
// nothing may crash.
#include "platform/INIFile.h"

#include <QList>
#include <cstdint>
#include <cstdlib>

namespace {

// Names the writer can always address: no ']', '=', line ends or
// surrounding blanks, which no INI name can carry.
QString takeName(QByteArray &in)
{
    static const char alphabet[] = "abcAB01._- [;#";
    QString name;
    const int len = in.isEmpty() ? 1 : 1 + (uchar(in.front()) % 6);
    if (!in.isEmpty())
        in.remove(0, 1);
    for (int i = 0; i < len; ++i) {
        const uchar c = in.isEmpty() ? 0 : uchar(in.front());
        if (!in.isEmpty())
            in.remove(0, 1);
        name += QLatin1Char(alphabet[c % (sizeof alphabet - 1)]);
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("k") : name;
}

QString takeValue(QByteArray &in)
{
    const int len = in.isEmpty() ? 0 : uchar(in.front()) % 24;
    if (!in.isEmpty())
        in.remove(0, 1);
    const QByteArray raw = in.left(len);
    in.remove(0, raw.size());
    return QString::fromUtf8(raw);
}

QList<QByteArray> lines(const QByteArray &data)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))) {
            out.append(data.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < data.size())
        out.append(data.mid(start));
    return out;
}

// All lines of `before` stand unchanged in `after`, except at most one
// (the entry that was rewritten, or a last line that gained its line end).
bool untouchedLinesKept(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = lines(before), b = lines(after);
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return a.size() - prefix - suffix <= 1;
}

// The read rules, one line after another, as the INI notes state them;
// for 8-bit files (UTF-8 here).
bool isBlankByte(char c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x1A;
}

QByteArray trimmedBytes(const QByteArray &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isBlankByte(s[a]))
        ++a;
    while (b > a && isBlankByte(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

QString requestedName(QString name)
{
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QString::fromUtf8(trimmedBytes(name.toUtf8()));
}

bool sameName(const QByteArray &inFile, const QString &wanted)
{
    return QString::compare(QString::fromUtf8(inFile), wanted, Qt::CaseInsensitive) == 0;
}

QString plainRead(QByteArray data, const QString &section, const QString &key,
                  const QString &defaultValue)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString s = requestedName(section), k = requestedName(key);
    bool inside = false;
    for (const QByteArray &raw : lines(data)) {
        const QByteArray line = trimmedBytes(raw);
        if (line.isEmpty())
            continue;
        const qsizetype close = line.lastIndexOf(']');
        if (line.startsWith('[') && close > 0) {
            if (inside)
                break; // only the first section of a name is searched
            inside = sameName(trimmedBytes(line.mid(1, close - 1)), s);
            continue;
        }
        if (!inside)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (!sameName(trimmedBytes(eq < 0 ? line : line.left(eq)), k))
            continue;
        if (eq < 0)
            break; // the first entry of a name wins, and has no value
        QByteArray value = line.mid(eq + 1);
        while (!value.isEmpty() && isBlankByte(value.front()))
            value.remove(0, 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    QString d = defaultValue;
    while (d.endsWith(QLatin1Char(' ')))
        d.chop(1);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first bytes say how much of the input is the file.
    const qsizetype fileSize = in.size() < 2 ? 0 : (uchar(in[0]) << 8 | uchar(in[1])) % (in.size() - 1);
    QByteArray file = in.mid(2, fileSize);
    in.remove(0, 2 + fileSize);

    const bool utf16 = file.startsWith("\xFF\xFE");
    QList<INIFile::Lookup> lookups;
    for (int op = 0; op < 8 && !in.isEmpty(); ++op) {
        const bool isWrite = uchar(in.front()) & 1;
        in.remove(0, 1);
        const QString section = takeName(in);
        const QString key = takeName(in);
        lookups.append({section, key, QStringLiteral("d")});
        if (!isWrite) {
            const QString got = INIFile::readValue(file, section, key, QStringLiteral("d"));
            if (!utf16 && got != plainRead(file, section, key, QStringLiteral("d")))
                abort();
            continue;
        }
        QString value = takeValue(in);
        // "[k=a]" is a section header, whoever wrote it: a key that opens
        // with a bracket can only carry values without a closing one.
        if (key.startsWith(QLatin1Char('[')))
            value.remove(QLatin1Char(']'));
        const QByteArray before = file;
        INIFile::writeValue(file, section, key, value);
        QString expected = value;
        expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (INIFile::readValue(file, section, key, QStringLiteral("\x01missing")) != expected)
            abort();
        if (!utf16 && !untouchedLinesKept(before, file))
            abort();
    }

    // Many look-ups in one pass give what each gives alone.
    const QStringList together = INIFile::readValues(file, lookups);
    if (together.size() != lookups.size())
        abort();
    for (qsizetype i = 0; i < lookups.size(); ++i) {
        const INIFile::Lookup &l = lookups[i];
        if (together[i] != INIFile::readValue(file, l.section, l.key, l.defaultValue))
            abort();
        if (!utf16 && together[i] != plainRead(file, l.section, l.key, l.defaultValue))
            abort();
    }
    return 0;
}
