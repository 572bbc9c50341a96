// Registry files made from random keys and values, written as Wine writes
// them (names escaped, text escaped or as UTF-8, numbers, binary data over
// continuation lines, keys given more than once, comments and options in
// between): every value the file holds reads back as it was made, the last
// one given winning, names compared without regard to case; a name the
// file lacks reads as nothing.
#include "document/Registry.h"

#include "FuzzInput.h"

#include <QList>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Made {
    QString key, name;
    Registry::Value value;
};

QByteArray utf16WithNul(const QString &text)
{
    QByteArray data;
    for (const QChar c : text) {
        data.append(char(c.unicode() & 0xff));
        data.append(char(c.unicode() >> 8));
    }
    return data + QByteArray(2, '\0');
}

// Escapes a name or a text for the file. Letters of `special` and the
// backslash are escaped; what is not plain ASCII goes as \xHHHH or, when
// `utf8` allows and it is valid, as UTF-8 bytes.
QByteArray escaped(const QString &text, const char *special, bool utf8)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size()
                          && QChar::isLowSurrogate(text[i + 1].unicode());
        if (u == '\\' || (u < 0x80 && u != 0 && std::strchr(special, char(u)))) {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (utf8 && u >= 0x80 && (pair || !QChar::isSurrogate(u))) {
            out += QString(text.constData() + i, pair ? 2 : 1).toUtf8();
            i += pair ? 1 : 0;
        } else {
            out += "\\x" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    return out;
}

QString component(FuzzInput &in)
{
    QString c = in.flag() ? in.text(6, "abcXYZ09 []\"=@;#.") : in.text(5);
    c.remove(QLatin1Char('\\')); // the separator of key paths
    return c.isEmpty() ? QStringLiteral("k") : c;
}

QByteArray hexData(const QByteArray &bytes, FuzzInput &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(uchar(bytes[i]), 16).rightJustified(2, '0');
        if (i + 1 < bytes.size()) {
            out += ',';
            if (in.below(6) == 0)
                out += "\\\n  ";
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QList<QString> keys;
    const unsigned keyCount = 1 + in.below(4);
    for (unsigned k = 0; k < keyCount; ++k) {
        QString key = component(in);
        for (unsigned depth = in.below(3); depth > 0; --depth)
            key += QLatin1Char('\\') + component(in);
        keys << key;
    }

    QByteArray file = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n";
    if (in.flag())
        file += "#arch=win64\n";
    QList<Made> made;
    for (int block = 0; block < 6 && !in.atEnd(); ++block) {
        const QString key = keys[in.below(unsigned(keys.size()))];
        // Wine writes a key's case as it was made; any case names it.
        QString written = key;
        if (in.flag())
            for (QChar &c : written)
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                    c = QChar(c.unicode() - 32);
        // Separators as the file writes them: "\\" between components.
        file += "\n[" + escaped(written, "[]", in.flag()) + "] 1700000000\n";
        if (in.flag())
            file += "#time=1d9b0c6f1e2a3b4\n";
        for (unsigned v = in.below(5); v > 0; --v) {
            Made m;
            m.key = key;
            m.name = in.below(5) == 0 ? QString() : in.text(6, "abAB \"=[\\");
            QByteArray line = m.name.isEmpty() ? QByteArray("@") : "\"" + escaped(m.name, "\"", in.flag()) + "\"";
            line += "=";
            switch (in.below(5)) {
            case 0: { // text
                static const char *const prefixes[] = {"\"", "str:\"", "str(2):\"", "str(7):\""};
                static const quint32 types[] = {1, 1, 2, 7};
                const unsigned form = in.below(4);
                const QString text = in.text(10);
                line += prefixes[form] + escaped(text, "\"", in.flag()) + "\"";
                m.value = {types[form], utf16WithNul(text)};
                break;
            }
            case 1: { // number
                const quint32 n = quint32(in.byte()) << 24 | quint32(in.byte()) << 8 | in.byte();
                line += "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
                m.value = {4, QByteArray(reinterpret_cast<const char *>(&n), 4)};
                break;
            }
            default: { // binary, of its own type or another
                const QByteArray bytes = in.bytes(40);
                const quint32 type = in.flag() ? 3 : in.byte();
                line += (type == 3 ? QByteArray("hex:") : "hex(" + QByteArray::number(type, 16) + "):")
                        + hexData(bytes, in);
                m.value = {type, bytes};
                break;
            }
            }
            file += line + "\n";
            if (in.below(4) == 0)
                file += ";; a comment [Software\\\\Other]\n";
            made << m;
        }
    }

    const auto sameName = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    for (const Made &m : made) {
        const Made *last = &m;
        for (const Made &later : made)
            if (sameName(later.key, m.key) && sameName(later.name, m.name))
                last = &later;
        const std::optional<Registry::Value> got = Registry::readWineValue(file, m.key, m.name);
        if (!got || got->type != last->value.type || got->data != last->value.data)
            abort();
    }
    // A name no value has.
    const QString absent = QStringLiteral("\x01none");
    if (!keys.isEmpty() && Registry::readWineValue(file, keys.first(), absent))
        abort();
    return 0;
}
