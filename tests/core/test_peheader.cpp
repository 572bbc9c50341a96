// What a Windows program's headers say about the width it runs at: headers
// laid out as linkers write them, then damaged in the ways files are (cut
// short, a pointer past the end, a DOS program), and the real programs
// MinGW builds for the Wine tests when the build has them.

#include "platform/PEHeader.h"
#include "support/PEImage.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

using PEHeader::Status;
using PEHeader::Width;

namespace {

// Takes the image by value, so each row patches its own copy and the shared i386 image stays whole
// for later rows; writes a 32-bit value at offset `at`.
QByteArray with(QByteArray bytes, qsizetype at, quint32 value)
{
    PEImage::putDword(bytes, at, value);
    return bytes;
}

// The same for a 16-bit value, used for the signature, the optional header's magic and the section
// count.
QByteArray withWord(QByteArray bytes, qsizetype at, quint16 value)
{
    PEImage::putWord(bytes, at, value);
    return bytes;
}

} // namespace

class TestPEHeader : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dotNet");

        using namespace PEImage;
        // The columns hold ints because read() compares the enums cast to int.
        const int valid = int(Status::Valid), damaged = int(Status::Damaged),
                  notWindows = int(Status::NotWindows);
        const int bits32 = int(Width::Bits32), bits64 = int(Width::Bits64),
                  unknown = int(Width::Unknown);
        const QByteArray i386 = i386Program();
        // Offset of the CLR header's entry in a PE32 optional header: the data directory starts at
        // 96, after the 4-byte count at 92, and entry 14, at 8 bytes each, lands at 96 + 112 =
        // 208.
        const qsizetype com32 = OptionalAt + 92 + 4 + 14 * 8;

        QTest::newRow("32-bit program") << i386 << valid << bits32 << false;
        QTest::newRow("64-bit program") << amd64Program() << valid << bits64 << false;
        // IL only and no 32-bit flag, so the loader picks the machine's own width.
        QTest::newRow(".NET AnyCPU: runs as 64-bit")
            << image(0x14c, false, IlOnly) << valid << bits64 << true;
        QTest::newRow(".NET x86 only") << image(0x14c, false, IlOnly | Requires32Bit) << valid
                                       << bits32 << true;
        QTest::newRow(".NET AnyCPU, 32-bit preferred")
            << image(0x14c, false, IlOnly | Requires32Bit | Prefers32Bit) << valid << bits32 << true;
        // Flags of 0 mean native code is present, so the header's machine decides, here 32-bit.
        QTest::newRow(".NET with native code") << image(0x14c, false, 0) << valid << bits32 << true;
        QTest::newRow(".NET x64") << image(0x8664, true, IlOnly) << valid << bits64 << true;
        // Valid as a Windows program, but its width is not reported.
        QTest::newRow("ARM64 program") << image(0xaa64, true) << valid << unknown << false;

        // Without the MZ signature a file is no Windows program at all; with it, any later fault
        // makes it Damaged instead.
        QTest::newRow("empty file") << QByteArray() << notWindows << unknown << false;
        QTest::newRow("a Linux program") << QByteArray("\x7f" "ELF\2\1\1", 7) << notWindows
                                         << unknown << false;
        QTest::newRow("MZ alone") << QByteArray("MZ") << damaged << unknown << false;
        // The pointer to the PE header sits at 0x3c to 0x3f, so 0x3e bytes end two bytes short of
        // it.
        QTest::newRow("DOS header cut short") << i386.left(0x3e) << damaged << unknown << false;
        QTest::newRow("PE header pointer past the end")
            << with(i386, 0x3c, 0x10000) << damaged << unknown << false;
        // Four bytes are left: room for the signature but not for the file header after it.
        QTest::newRow("PE header pointer at the very end")
            << with(i386, 0x3c, quint32(i386.size() - 4)) << damaged << unknown << false;
        // Near the top of the 32-bit range, so the offset plus any header length passes 2^32.
        QTest::newRow("PE header pointer out of any range")
            << with(i386, 0x3c, 0xfffffff0u) << damaged << unknown << false;
        // Overwrites the signature's first two bytes, so it no longer reads PE.
        QTest::newRow("DOS program: no PE signature")
            << withWord(i386, PeAt, 0x454e) << damaged << unknown << false;
        // The file is cut 40 bytes into the optional header: its magic is there, the rest is not.
        QTest::newRow("optional header cut short") << i386.left(OptionalAt + 40) << damaged
                                                   << unknown << false;
        QTest::newRow("PE32+ header on an i386 program")
            << withWord(i386, OptionalAt, 0x20b) << damaged << unknown << false;
        QTest::newRow("unknown optional header") << withWord(i386, OptionalAt, 0x107) << damaged
                                                 << unknown << false;
        // One more than the 96 sections the Windows loader accepts.
        QTest::newRow("more sections than Windows loads")
            << withWord(i386, PeAt + 6, 97) << damaged << unknown << false;
        // No section covers this RVA, so the header cannot be found in the file.
        QTest::newRow("CLR header outside every section")
            << with(image(0x14c, false, IlOnly), com32, 0x9000) << damaged << unknown << false;
        QTest::newRow("CLR header cut off") << image(0x14c, false, IlOnly).left(0x210) << damaged
                                            << unknown << false;
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        // The reader takes a device, so these rows need no file on disk.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const PEHeader::Image image = PEHeader::read(buffer);
        QTEST(int(image.status), "status");
        QTEST(int(image.width), "width");
        QTEST(image.dotNet, "dotNet");
    }

    // Programs MinGW built, and paths that are no programs: a folder, a
    // named pipe (which must not be waited on) and nothing.
    void readFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("width");
#ifdef VHOLT_WINE_PROBE
        QTest::newRow("probe built by x86_64-w64-mingw32-gcc")
            << QStringLiteral(VHOLT_WINE_PROBE) << int(Status::Valid) << int(Width::Bits64);
#endif
#ifdef VHOLT_WINE_PROBE32
        QTest::newRow("probe built by i686-w64-mingw32-gcc")
            << QStringLiteral(VHOLT_WINE_PROBE32) << int(Status::Valid) << int(Width::Bits32);
#endif
        QTest::newRow("folder") << QStringLiteral("@") << int(Status::NotWindows)
                                << int(Width::Unknown);
        QTest::newRow("named pipe") << QStringLiteral("@/pipe.exe") << int(Status::NotWindows)
                                    << int(Width::Unknown);
        // A missing file gives NotWindows, the same as a folder.
        QTest::newRow("missing") << QStringLiteral("@/none.exe") << int(Status::NotWindows)
                                 << int(Width::Unknown);
    }

    void readFile()
    {
        QFETCH(QString, path);
        // Each row gets a fresh folder, so mkfifo never meets a pipe left by an earlier row.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.exe"))).constData(),
                          0600),
                 0);
        // "@" becomes that folder, so "@/pipe.exe" names the pipe just made and "@/none.exe" a
        // path that does not exist.
        path.replace(u'@', dir.path());
        const PEHeader::Image image = PEHeader::readFile(path);
        QTEST(int(image.status), "status");
        QTEST(int(image.width), "width");
    }
};

QTEST_GUILESS_MAIN(TestPEHeader)
#include "test_peheader.moc"
