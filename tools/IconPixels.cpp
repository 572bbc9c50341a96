// vholt_icon_pixels: writes images as a C++ header of pixel words, for the
// build. The window's icon is built from these words at each start instead
// of from its PNG files: reading them through Qt's image readers and icon
// engines is a cost every start would pay before its window shows.
//
//   vholt_icon_pixels OUTPUT.h IMAGE...
//
// The header defines IconPixels::images, one entry per IMAGE in the order
// given, each with its size and its pixels as 0xAARRGGBB words (QImage's
// Format_ARGB32, row by row).

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.h IMAGE...\n", argv[0]);
        return 2;
    }
    QByteArray out = "// Written by vholt_icon_pixels from the images named below; not to be edited.\n"
                     "#pragma once\n\n#include <cstdint>\n\nnamespace IconPixels {\n\n";
    QByteArray table = "struct Image {\n    int width;\n    int height;\n"
                       "    const std::uint32_t *pixels;\n};\n\ninline constexpr Image images[] = {\n";
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot read %s as an image\n", argv[0], argv[i]);
            return 1;
        }
        const QByteArray name = "pixels" + QByteArray::number(i - 2);
        out += "// " + QFile::encodeName(path) + '\n';
        out += "inline constexpr std::uint32_t " + name + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                out += ((y * image.width() + x) % 8 == 0 ? "\n    " : " ") + QByteArray("0x")
                       + QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
        }
        out += "\n};\n\n";
        table += "    {" + QByteArray::number(image.width()) + ", "
                 + QByteArray::number(image.height()) + ", " + name + "},\n";
    }
    out += table + "};\n\n} // namespace IconPixels\n";

    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()
        || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
