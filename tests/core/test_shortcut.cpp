// Desktop shortcuts for VarnFiles with hostile names: each entry must pass
// desktop-file-validate, and its Exec line, taken apart as desktop entries
// prescribe (by our own reader and by GLib's, through `gio launch`), must
// hand the launch command exactly the VarnFile's absolute path. The launch
// command is a stand-in that records the arguments it received.

#include "app/Shortcut.h"

#include "support/StandIn.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Used both as the limit for each process to finish and as the limit for a record to appear.
const int kRunTimeout = 60000; // a loaded machine may be slow to start a shell

// The value of `key` in the entry, with the escapes of a value undone.
QString valueOf(const QByteArray &entry, const QByteArray &key)
{
    // The first line that starts with the key and '=' wins, and later ones are ignored; an absent
    // key gives a null string.
    for (const QByteArray &line : entry.split('\n')) {
        // The key must be followed directly by '=', so localised keys such as Name[de]= do not
        // match Name.
        if (!line.startsWith(QByteArray(key + '=')))
            continue;
        const QString raw = QString::fromUtf8(line.mid(key.size() + 1));
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash at the very end of the value is kept as it is.
            if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw.at(i);
                continue;
            }
            // \n, \t, \r and \s become newline, tab, carriage return and space; any other escaped
            // character stands for itself, so "a\\sb" gives "a b" and a doubled backslash gives
            // one backslash.
            const QChar next = raw.at(++i);
            value += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                     : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                     : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                     : next == QLatin1Char('s') ? QChar(QLatin1Char(' '))
                                                : next;
        }
        return value;
    }
    return {};
}

// An Exec value taken apart into arguments as desktop entries prescribe:
// space-separated, double-quoted where quoted, with '"', '`', '$' and '\'
// escaped inside quotes, then the field codes expanded ("%%" is '%'; this
// entry must have no other). Fails on anything the rules do not allow.
bool splitExec(const QString &exec, QStringList &arguments, QString &fault)
{
    arguments.clear();
    // Characters an unquoted argument may not contain; finding one fails the split.
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    qsizetype i = 0;
    while (i < exec.size()) {
        // Only spaces separate arguments, and runs of them are skipped; a tab is not a separator.
        if (exec.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString argument;
        if (exec.at(i) == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= exec.size()) {
                    fault = QStringLiteral("unclosed quote");
                    return false;
                }
                const QChar c = exec.at(i);
                if (c == QLatin1Char('"'))
                    break;
                if (c == QLatin1Char('\\')) {
                    // Inside quotes a backslash may only come before '"', '`', '$' or another
                    // backslash; anything else, or a backslash at the end, fails with its
                    // position.
                    if (i + 1 >= exec.size() || !QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                        fault = QStringLiteral("stray backslash at %1").arg(i);
                        return false;
                    }
                    argument += exec.at(++i);
                    continue;
                }
                // '`' and '$' must be escaped inside quotes, even though they need no quoting to
                // be read.
                if (c == QLatin1Char('`') || c == QLatin1Char('$')) {
                    fault = QStringLiteral("unescaped %1 in quotes").arg(c);
                    return false;
                }
                argument += c;
            }
            // Steps past the closing quote; what follows must be a space or the end, so "\"a\"b"
            // fails.
            ++i;
            if (i < exec.size() && exec.at(i) != QLatin1Char(' ')) {
                fault = QStringLiteral("text after a closing quote");
                return false;
            }
        } else {
            // An unquoted argument runs to the next space, and any reserved character in it, such
            // as a bare '$' or a backslash, fails.
            for (; i < exec.size() && exec.at(i) != QLatin1Char(' '); ++i) {
                if (reserved.contains(exec.at(i))) {
                    fault = QStringLiteral("reserved %1 outside quotes").arg(exec.at(i));
                    return false;
                }
                argument += exec.at(i);
            }
        }
        // Field codes are expanded after unquoting, so "100%%" in quotes or not gives "100%",
        // while a lone '%' or any other code such as "%f" fails.
        QString expanded;
        for (qsizetype j = 0; j < argument.size(); ++j) {
            if (argument.at(j) != QLatin1Char('%')) {
                expanded += argument.at(j);
            } else if (j + 1 < argument.size() && argument.at(j + 1) == QLatin1Char('%')) {
                expanded += QLatin1Char('%');
                ++j;
            } else {
                fault = QStringLiteral("field code in an argument");
                return false;
            }
        }
        arguments << expanded;
    }
    return true;
}

} // namespace

// All tests share one temporary root that stands as HOME and the XDG folders. The launch command
// records each start under m_records. cleanup() removes the applications folder, so no entry
// carries over between tests.
class TestShortcut : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // The launch command path most rows use; rows can install one elsewhere.
    QString m_launcher;
    QString m_records;
    // The gio program on PATH when the tests start, found before any test puts another gio in
    // front of it.
    QString m_gio;

    QString at(const QString &relative) const { return m_root.filePath(relative); }

    // What the stand-in launch command received, once it has run; its
    // record is then cleared for the next start.
    QStringList waitForRecord()
    {
        QList<StandIn::Start> starts;
        const bool ran = QTest::qWaitFor(
            [&] {
                starts = StandIn::starts(m_records);
                return !starts.isEmpty();
            },
            kRunTimeout);
        clearRecords();
        if (!ran)
            return {QStringLiteral("(no record)")};
        if (starts.size() != 1)
            return {QStringLiteral("(%1 starts)").arg(starts.size())};
        return starts.first().arguments;
    }

    void clearRecords() const
    {
        QDir(m_records).removeRecursively();
        QDir().mkpath(m_records);
    }

    // The stand-in launch command, at `path`.
    bool writeLauncher(const QString &path) const { return StandIn::write(path, m_records); }

    // displayName is completeBaseName, all but the last suffix, so "Racing.Cup.vhf" gives
    // "Racing.Cup".
    Shortcut::Request requestFor(const QString &varnFile) const
    {
        Shortcut::Request request;
        request.varnFile = varnFile;
        request.displayName = QFileInfo(varnFile).completeBaseName();
        request.launcher = m_launcher;
        return request;
    }

private slots:
    void initTestCase()
    {
        // The environment is set before any Shortcut call, since the applications folder comes
        // from XDG_DATA_HOME, as the failures test shows with its "share/applications" path.
        QVERIFY(m_root.isValid());
        // The entries go into a home of the test's own, also when it is run
        // outside the suite.
        QVERIFY(QDir().mkpath(at(QStringLiteral("home/.config"))));
        qputenv("HOME", QFile::encodeName(at(QStringLiteral("home"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at(QStringLiteral("home/.local/share"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(at(QStringLiteral("home/.config"))));
        // Both desktop-file-validate and gio are needed; the test stops here when either is
        // missing.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty(),
                 "desktop-file-validate is needed (scripts/setup-deps installs it)");
        m_gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        QVERIFY2(!m_gio.isEmpty(), "gio is needed (scripts/setup-deps installs libglib2.0-bin)");
        m_records = at(QStringLiteral("records"));
        clearRecords();
        // Installed where quoting matters for the program as well.
        m_launcher = at(QStringLiteral("opt/Quill $marsh/vholt launch"));
        QVERIFY(writeLauncher(m_launcher));
    }

    void cleanup()
    {
        QDir(Shortcut::applicationsFolder()).removeRecursively();
    }

    // Each row gives a file name, the Name the entry must show after cleaning, and the launch
    // command path.
    void entryIsValidAndLaunchesTheFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("launcher");

        QTest::newRow("plain") << QStringLiteral("Portal 2.vhf") << QStringLiteral("Portal 2") << m_launcher;
        QTest::newRow("double quotes") << QStringLiteral("Say \"hi\".vhf") << QStringLiteral("Say \"hi\"") << m_launcher;
        QTest::newRow("single quote") << QStringLiteral("Tom's Game.vhf") << QStringLiteral("Tom's Game") << m_launcher;
        QTest::newRow("variable") << QStringLiteral("$HOME and ${PATH}.vhf") << QStringLiteral("$HOME and ${PATH}") << m_launcher;
        QTest::newRow("backticks") << QStringLiteral("`touch pwned` game.vhf") << QStringLiteral("`touch pwned` game") << m_launcher;
        QTest::newRow("field codes") << QStringLiteral("%f %u %% 100%.vhf") << QStringLiteral("%f %u %% 100%") << m_launcher;
        QTest::newRow("backslashes") << QStringLiteral("back\\slash\\\\n\\.vhf") << QStringLiteral("back\\slash\\\\n\\") << m_launcher;
        // Line breaks in the name become one space and those at the end go: "line\nbreak\r\n"
        // shows as "line break".
        QTest::newRow("newlines") << QStringLiteral("line\nbreak\r\n.vhf") << QStringLiteral("line break") << m_launcher;
        QTest::newRow("tab") << QStringLiteral("tab\there.vhf") << QStringLiteral("tab here") << m_launcher;
        QTest::newRow("shell characters") << QStringLiteral("a;b|c&d<e>f*g?h#i(j)k~l=m.vhf") << QStringLiteral("a;b|c&d<e>f*g?h#i(j)k~l=m") << m_launcher;
        // Spaces around the name are trimmed and inner runs become one space; the leading dash
        // stays.
        QTest::newRow("leading dash and spaces") << QStringLiteral(" -rf  spaced .vhf") << QStringLiteral("-rf spaced") << m_launcher;
        QTest::newRow("not ASCII") << QStringLiteral("Ведьмак 3 – Wild Hunt ★ 日本.vhf") << QStringLiteral("Ведьмак 3 – Wild Hunt ★ 日本") << m_launcher;
        // The base name is 204 characters, and the entry's file name must still fit in 255 bytes.
        const QString longName = QString(200, QLatin1Char('x')) + QStringLiteral(" end");
        QTest::newRow("very long") << longName + QStringLiteral(".vhf") << longName << m_launcher;
        // Four bytes each in UTF-8, two units in UTF-16.
        const QString wide = QString(60, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("\U00020000"));
        QTest::newRow("letters beyond the basic plane") << wide + QStringLiteral(".vhf") << wide << m_launcher;
        // The combining accent is kept as written and not merged with its letter.
        QTest::newRow("accent as a separate mark") << QStringLiteral("Cafe\u0301 Noir.vhf") << QStringLiteral("Cafe\u0301 Noir") << m_launcher;
        // GLib looks for the program before it expands "%%".
        QTest::newRow("program in a folder with %")
            << QStringLiteral("Portal 2.vhf") << QStringLiteral("Portal 2")
            << at(QStringLiteral("opt/100% Quill $marsh/vholt launch"));
        // '=' and '%' in the launch command's folder must survive GLib's search for the program.
        QTest::newRow("program in a folder with % and =")
            << QStringLiteral("Portal 2.vhf") << QStringLiteral("Portal 2")
            << at(QStringLiteral("opt/a=b 50%/vholt-launch"));
        // With no letter or digit in the name, the entry file name must still match the pattern
        // checked below.
        QTest::newRow("nothing but punctuation") << QStringLiteral("!!!.vhf") << QStringLiteral("!!!") << m_launcher;
    }

    void entryIsValidAndLaunchesTheFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shownName);
        QFETCH(QString, launcher);
        // Written again for each row, since rows may put the launch command somewhere else.
        QVERIFY(writeLauncher(launcher));

        // The folder is hostile too: it is part of the path handed over.
        const QString varnFile = at(QStringLiteral("My VarnFiles \"$USER\" `x` 100%/") + fileName);
        QVERIFY(writeFile(varnFile, "[Game]\n"));
        // The absolute path is what must reach the launch command, both times.
        const QString absolute = QFileInfo(varnFile).absoluteFilePath();

        Shortcut::Request request = requestFor(varnFile);
        request.launcher = launcher;
        // requestFor does not ask for a desktop copy, so only the menu entry is made.
        const Shortcut::Entries result = Shortcut::create(request);
        QCOMPARE(result.menu.outcome, Shortcut::Outcome::Created);
        QCOMPARE(result.desktop.outcome, Shortcut::Outcome::NotAsked);
        QVERIFY(result.ok());
        const QString entryPath = result.menu.path;
        QCOMPARE(QFileInfo(entryPath).absolutePath(), Shortcut::applicationsFolder());

        // A file name any desktop and shell handles, within the system's limit.
        const QString entryName = QFileInfo(entryPath).fileName();
        // A fixed prefix, then runs of letters and digits joined by single dashes, then
        // ".desktop". That leaves no spaces, quotes, '%' or leading dash in the file name.
        QVERIFY2(QRegularExpression(QStringLiteral("^quillmarsh-varnholt-[\\p{L}\\p{N}]+(-[\\p{L}\\p{N}]+)*\\.desktop$"))
                     .match(entryName)
                     .hasMatch(),
                 qPrintable(entryName));
        // 255 bytes is the usual limit for one file name on Linux.
        QVERIFY(QFile::encodeName(entryName).size() <= 255);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(entryPath).constData(), &info), 0);
        // The permission bits must be exactly 0755, with no setuid, setgid or sticky bit.
        QCOMPARE(info.st_mode & 07777u, 0755u);

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
        QVERIFY(validate.waitForFinished(kRunTimeout));
        const QByteArray complaints = validate.readAll();
        // Any output at all fails the test, warnings included, not only a nonzero exit code.
        QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());

        const QByteArray entry = readFile(entryPath);
        QCOMPARE(valueOf(entry, "Name"), shownName);
        QCOMPARE(valueOf(entry, "Icon"), QStringLiteral("com.quillmarsh.Varnholt"));
        QCOMPARE(valueOf(entry, "Type"), QStringLiteral("Application"));
        QCOMPARE(valueOf(entry, "Categories"), QStringLiteral("Game;"));
        // TryExec holds the launch command's path as it is, once the escapes of a value are
        // undone.
        QCOMPARE(valueOf(entry, "TryExec"), launcher);

        // Run as the rules say: our reader, then the launch command itself
        // (perhaps through a program that starts it).
        QStringList argv;
        QString fault;
        QVERIFY2(splitExec(valueOf(entry, "Exec"), argv, fault), qPrintable(fault));
        QVERIFY2(argv.size() >= 2, qPrintable(argv.join(u'|')));
        // The last two arguments must be the launch command and the VarnFile; anything before them
        // is allowed.
        QCOMPARE(argv.mid(argv.size() - 2), QStringList({launcher, absolute}));
        clearRecords();
        // Starts the arguments directly, with no shell, so only the split done by splitExec
        // decides what arrives.
        QVERIFY(QProcess::startDetached(argv.first(), argv.mid(1)));
        QCOMPARE(waitForRecord(), QStringList{absolute});

        // And as a desktop runs it: GLib reads the entry and starts it.
        QProcess gio;
        gio.setProcessChannelMode(QProcess::MergedChannels);
        // gio launch reads the entry file itself, so GLib's own reading of Exec is checked too.
        gio.start(m_gio, {QStringLiteral("launch"), entryPath});
        QVERIFY(gio.waitForFinished(kRunTimeout));
        QVERIFY2(gio.exitCode() == 0, gio.readAll().constData());
        QCOMPARE(waitForRecord(), QStringList{absolute});
    }

    // "Portal 2.vhf" and "portal-2.vhf" come out as the same entry file name. The same VarnFile is
    // rewritten in place; another one gets NameTaken and changes nothing unless replaceOther is
    // set.
    void sameNameIsReplacedOnlyForTheSameFile()
    {
        const QString first = at(QStringLiteral("one/Portal 2.vhf"));
        const QString second = at(QStringLiteral("two/portal-2.vhf"));
        QVERIFY(writeFile(first, "[Game]\n"));
        QVERIFY(writeFile(second, "[Game]\n"));

        const Shortcut::Entries created = Shortcut::create(requestFor(first));
        QCOMPARE(created.menu.outcome, Shortcut::Outcome::Created);
        const QByteArray firstEntry = readFile(created.menu.path);

        // Made again for the same VarnFile: rewritten without a question.
        Shortcut::Request renamed = requestFor(first);
        renamed.displayName = QStringLiteral("Portal Two");
        const Shortcut::Entries updated = Shortcut::create(renamed);
        QCOMPARE(updated.menu.outcome, Shortcut::Outcome::Updated);
        QCOMPARE(updated.menu.path, created.menu.path);
        QCOMPARE(valueOf(readFile(updated.menu.path), "Name"), QStringLiteral("Portal Two"));

        // Another VarnFile whose name comes out the same: left alone.
        const Shortcut::Entries taken = Shortcut::create(requestFor(second));
        QCOMPARE(taken.menu.outcome, Shortcut::Outcome::NameTaken);
        QCOMPARE(taken.menu.path, created.menu.path);
        QVERIFY(!taken.ok());
        // The entry still holds the first VarnFile's absolute path.
        QVERIFY(readFile(created.menu.path).contains(QFile::encodeName(QFileInfo(first).absoluteFilePath())));

        Shortcut::Request replace = requestFor(second);
        replace.replaceOther = true;
        QCOMPARE(Shortcut::create(replace).menu.outcome, Shortcut::Outcome::Updated);
        QStringList argv;
        QString fault;
        QVERIFY(splitExec(valueOf(readFile(created.menu.path), "Exec"), argv, fault));
        // After the replacement, Exec hands over the second VarnFile's path.
        QCOMPARE(argv.last(), QFileInfo(second).absoluteFilePath());
        QVERIFY(firstEntry != readFile(created.menu.path));
    }

    void entryOfAnotherProgramIsLeftAlone()
    {
        const QString varnFile = at(QStringLiteral("Quake.vhf"));
        QVERIFY(writeFile(varnFile, "[Game]\n"));
        // entryFileName gives the name create would use, so the foreign entry takes that very
        // place.
        const QString foreign = QDir(Shortcut::applicationsFolder()).filePath(Shortcut::entryFileName(varnFile));
        const QByteArray theirs = "[Desktop Entry]\nType=Application\nName=Quake\nExec=quake\n";
        QVERIFY(writeFile(foreign, theirs));
        const Shortcut::Entries result = Shortcut::create(requestFor(varnFile));
        // An entry that does not hold this VarnFile is refused as NameTaken and keeps its bytes,
        // with replaceOther left unset.
        QCOMPARE(result.menu.outcome, Shortcut::Outcome::NameTaken);
        QCOMPARE(readFile(foreign), theirs);
    }

    // Replacing an entry replaces what stands at its name: a link there goes,
    // and the file it led to, someone else's, stays as it was; a read-only
    // entry of ours is replaced too.
    void replacingTakesTheNameNotWhatItLeadsTo()
    {
        const QString varnFile = at(QStringLiteral("Doom.vhf"));
        QVERIFY(writeFile(varnFile, "[Game]\n"));
        QVERIFY(QDir().mkpath(Shortcut::applicationsFolder()));
        const QString entry = QDir(Shortcut::applicationsFolder()).filePath(Shortcut::entryFileName(varnFile));
        const QString target = at(QStringLiteral("elsewhere/doom.desktop"));
        const QByteArray theirs = "[Desktop Entry]\nType=Application\nName=Doom\nExec=doom\n";
        QVERIFY(writeFile(target, theirs));
        // The entry's name is a link to a file outside the applications folder.
        QVERIFY(QFile::link(target, entry));

        Shortcut::Request replace = requestFor(varnFile);
        replace.replaceOther = true;
        QCOMPARE(Shortcut::create(replace).menu.outcome, Shortcut::Outcome::Updated);
        // After the replacement the name is a plain file; the link is gone and not written
        // through.
        QVERIFY(!QFileInfo(entry).isSymLink());
        QVERIFY(readFile(entry).contains(QFile::encodeName(QFileInfo(varnFile).absoluteFilePath())));
        QCOMPARE(readFile(target), theirs);

        // With write permission removed, the Updated outcome and the new Name show that a
        // read-only entry still gets rewritten.
        QVERIFY(QFile::setPermissions(entry, QFileDevice::ReadOwner));
        Shortcut::Request renamed = requestFor(varnFile);
        renamed.displayName = QStringLiteral("Doom Again");
        QCOMPARE(Shortcut::create(renamed).menu.outcome, Shortcut::Outcome::Updated);
        QCOMPARE(valueOf(readFile(entry), "Name"), QStringLiteral("Doom Again"));
    }

    void desktopCopyGoesWhereTheUserDirsSay()
    {
        // xdg-user-dirs names a localised desktop folder.
        const QString desktop = QDir::home().filePath(QStringLiteral("Schreibtisch"));
        QVERIFY(QDir().mkpath(desktop));
        const QString userDirs = at(QStringLiteral("home/.config/user-dirs.dirs"));
        // $HOME here is expanded against the HOME set in initTestCase, so the desktop lies inside
        // the test root.
        QVERIFY(writeFile(userDirs, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
        // Runs when the test leaves this scope, also after a failed QVERIFY returns early.
        const auto forget = qScopeGuard([&] {
            QFile::remove(userDirs);
            QDir(desktop).removeRecursively();
        });
        QCOMPARE(Shortcut::desktopFolder(), desktop);

        // The desktop's metadata service is not here: gio stands in for it
        // and records what it was asked to mark.
        clearRecords();
        // A gio is put first on PATH, so the code's call to gio finds it and leaves a record; the
        // real gio in m_gio was found earlier.
        QVERIFY(StandIn::write(at(QStringLiteral("fake-gio/gio")), m_records));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("fake-gio"))) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        const QString varnFile = at(QStringLiteral("Portal 2.vhf"));
        QVERIFY(writeFile(varnFile, "[Game]\n"));
        Shortcut::Request request = requestFor(varnFile);
        request.onDesktop = true;
        const Shortcut::Entries result = Shortcut::create(request);
        QVERIFY(result.ok());
        QCOMPARE(result.desktop.outcome, Shortcut::Outcome::Created);
        QCOMPARE(QFileInfo(result.desktop.path).absolutePath(), desktop);
        // The desktop copy has the same bytes as the menu entry.
        QCOMPARE(readFile(result.desktop.path), readFile(result.menu.path));
        QVERIFY(QFileInfo(result.desktop.path).isExecutable());
        QVERIFY(result.desktop.trusted);
        const QList<StandIn::Start> gio = StandIn::starts(m_records, QStringLiteral("gio"));
        QCOMPARE(gio.size(), 1);
        // Exactly one call marks the copy as trusted, through gio set with the metadata::trusted
        // attribute.
        QCOMPARE(gio.first().arguments,
                 QStringList({QStringLiteral("set"), QStringLiteral("-t"), QStringLiteral("string"),
                              result.desktop.path, QStringLiteral("metadata::trusted"), QStringLiteral("true")}));

        // Without the folder there is no copy, and the menu entry stands.
        QVERIFY(QDir(desktop).removeRecursively());
        // The same VarnFile makes the menu entry Updated, while the missing desktop folder gives
        // Failed with ENOENT and that folder as the path.
        const Shortcut::Entries missing = Shortcut::create(request);
        QCOMPARE(missing.menu.outcome, Shortcut::Outcome::Updated);
        QCOMPARE(missing.desktop.outcome, Shortcut::Outcome::Failed);
        QCOMPARE(missing.desktop.failure.code, ENOENT);
        QCOMPARE(missing.desktop.path, desktop);
        // The folder lies under the test root, so the test touches nothing outside it.
        QVERIFY(desktop.startsWith(m_root.path()));
        // ok() is false as soon as any entry that was asked for failed.
        QVERIFY(!missing.ok());
    }

    // Each failure carries an errno value and the path it concerns.
    void failuresNameTheReasonAndThePath()
    {
        const QString varnFile = at(QStringLiteral("Portal 2.vhf"));
        QVERIFY(writeFile(varnFile, "[Game]\n"));

        // A VarnFile that does not exist gives ENOENT, with the VarnFile's own path.
        const Shortcut::Entries unsaved = Shortcut::create(requestFor(at(QStringLiteral("never saved.vhf"))));
        QCOMPARE(unsaved.menu.outcome, Shortcut::Outcome::Failed);
        QCOMPARE(unsaved.menu.failure.code, ENOENT);
        QCOMPARE(unsaved.menu.path, at(QStringLiteral("never saved.vhf")));

        Shortcut::Request relative = requestFor(varnFile);
        // A launch command given without an absolute path gives EINVAL.
        relative.launcher = QStringLiteral("vholt-launch");
        QCOMPARE(Shortcut::create(relative).menu.failure.code, EINVAL);

        // The data folder lies under a plain file: no applications folder.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QVERIFY(writeFile(at(QStringLiteral("plain-file")), "x"));
        // The data folder lies below a plain file, so the applications folder cannot be made:
        // ENOTDIR, with the path where it would have been.
        qputenv("XDG_DATA_HOME", QFile::encodeName(at(QStringLiteral("plain-file/share"))));
        // Puts XDG_DATA_HOME back on leaving, which also undoes the relative value set further
        // down.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        const Shortcut::Entries blocked = Shortcut::create(requestFor(varnFile));
        QCOMPARE(blocked.menu.outcome, Shortcut::Outcome::Failed);
        QCOMPARE(blocked.menu.failure.code, ENOTDIR);
        QCOMPARE(blocked.menu.path, at(QStringLiteral("plain-file/share/applications")));

        // A relative data folder is none: nothing is written where the
        // program happens to run.
        qputenv("XDG_DATA_HOME", "relative/share");
        const Shortcut::Entries relativeHome = Shortcut::create(requestFor(varnFile));
        QCOMPARE(relativeHome.menu.failure.code, EINVAL);
        // The path is reported as it was given, still relative.
        QCOMPARE(relativeHome.menu.path, QStringLiteral("relative/share/applications"));
        // Nothing is made relative to the working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    }
};

// Runs the tests under a QCoreApplication, without a GUI; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestShortcut)
#include "test_shortcut.moc"
