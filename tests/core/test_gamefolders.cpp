// The launchers' game folders offered in the Browse dialogs: from homes
// laid out as Steam, Lutris and Heroic leave them, only folders that exist.

#include "runners/GameFolders.h"
#include "support/TempHome.h"

#include <QtTest/QtTest>

namespace {

using LauncherTree::Tree;

// libraryfolders.vdf as Steam writes it: the installation's own library
// first, then the others, each with the apps it holds.
const QByteArray kLibraries = R"("libraryfolders"
{
	"0"
	{
		"path"		"@/.local/share/Steam"
		"label"		""
		"contentid"		"4302858472659381762"
		"totalsize"		"0"
		"update_clean_bytes_tally"		"108335412"
		"time_last_update_verified"		"1700000000"
		"apps"
		{
			"228980"		"382353735"
		}
	}
	"1"
	{
		"path"		"@/mnt/Games/SteamLibrary"
		"label"		""
		"contentid"		"7012238817634527015"
		"totalsize"		"500107862016"
		"apps"
		{
			"620"		"12773046583"
		}
	}
	"2"
	{
		"path"		"@/mnt/unplugged/SteamLibrary"
		"label"		""
		"contentid"		"1"
		"totalsize"		"0"
		"apps"
		{
		}
	}
}
)";

// Lutris's system.yml as its preferences write it (yaml.safe_dump).
QByteArray lutrisSystem(const char *gamePath)
{
    // game_path is spliced in unquoted, so a row can pass either an @-path or a ~-path and check
    // how each is resolved.
    return QByteArray("system:\n  game_path: ") + gamePath + "\n  gamemode: true\n";
}

// Heroic's config.json as it writes it (two-space JSON).
QByteArray heroicConfig(const char *installPath)
{
    // defaultInstallPath is spliced in raw with no escaping, so a row can hand in a value already
    // wrapped in single quotes and check that the quotes are removed.
    return QByteArray("{\n  \"defaultSettings\": {\n    \"checkUpdatesInterval\": 10,\n"
                      "    \"defaultInstallPath\": \"")
           + installPath
           + "\",\n    \"defaultWinePrefixDir\": \"@/Games/Heroic/Prefixes\",\n"
             "    \"language\": \"en\"\n  },\n  \"version\": \"v0\"\n}\n";
}

} // namespace

// Each row lays out a home with TempHome and compares GameFolders::existing with the expected list
// element by element, so order matters as well as content.
class TestGameFolders : public QObject {
    Q_OBJECT

private slots:
    // Rows write entries in three forms: 'name/' for a folder, 'name: text' for a file holding
    // that text, and 'name -> target' for a link.
    void existingFolders_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QStringList>("expected");

        const QString steamCommon = QStringLiteral(".local/share/Steam/steamapps/common/");
        // Joins a relative path and its content into the 'path: text' form that marks a file.
        const auto file = [](const char *path, const QByteArray &text) -> QString {
            return QString::fromUtf8(path) + QLatin1String(": ") + QString::fromUtf8(text);
        };
        QTest::newRow("nothing installed") << Tree() << QStringList();
        // Library "2" is never created, so only two of the three listed libraries appear, and the
        // .steam/steam link back to the main installation adds no second entry.
        QTest::newRow("Steam: every library that is there")
            << Tree{file(".local/share/Steam/steamapps/libraryfolders.vdf", kLibraries), steamCommon,
                    QStringLiteral("mnt/Games/SteamLibrary/steamapps/common/"),
                    QStringLiteral(".steam/steam -> @/.local/share/Steam")}
            << QStringList{QStringLiteral("@/.local/share/Steam/steamapps/common"),
                           QStringLiteral("@/mnt/Games/SteamLibrary/steamapps/common")};
        // steamapps/ without common/ under it gives nothing, because the games folder itself must
        // exist.
        QTest::newRow("Steam: a library without games yet")
            << Tree{QStringLiteral(".local/share/Steam/steamapps/")} << QStringList();
        QTest::newRow("Steam's Flatpak")
            << Tree{QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/")}
            << QStringList{QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common")};
        QTest::newRow("Lutris's game folder and ~/Games")
            << Tree{file(".config/lutris/system.yml", lutrisSystem("@/Lutris Games")), QStringLiteral("Lutris Games/"),
                    QStringLiteral("Games/")}
            << QStringList{QStringLiteral("@/Lutris Games"), QStringLiteral("@/Games")};
        // A game_path starting with ~ is resolved against the home, and a system.yml in the older
        // data folder is read as well.
        QTest::newRow("Lutris's game folder under ~, in the older data folder")
            << Tree{file(".local/share/lutris/system.yml", lutrisSystem("~/Play")), QStringLiteral("Play/")}
            << QStringList{QStringLiteral("@/Play")};
        // The runner's YAML carries its own system section, so its game_path is offered after the
        // main one.
        QTest::newRow("Lutris's Wine runner with a game folder of its own")
            << Tree{file(".config/lutris/system.yml", lutrisSystem("@/Lutris Games")),
                    file(".config/lutris/runners/wine.yml",
                         "wine:\n  version: lutris-GE-Proton8-26-x86_64\n" + lutrisSystem("@/Windows Games")),
                    QStringLiteral("Lutris Games/"), QStringLiteral("Windows Games/")}
            << QStringList{QStringLiteral("@/Lutris Games"), QStringLiteral("@/Windows Games")};
        QTest::newRow("Lutris's game folder gone")
            << Tree{file(".config/lutris/system.yml", lutrisSystem("@/Gone"))} << QStringList();
        // Games is a link to Lutris Games, so the one folder reached two ways is listed once,
        // under its configured path.
        QTest::newRow("~/Games reached through a link is listed once")
            << Tree{file(".config/lutris/system.yml", lutrisSystem("@/Lutris Games")), QStringLiteral("Lutris Games/"),
                    QStringLiteral("Games -> @/Lutris Games")}
            << QStringList{QStringLiteral("@/Lutris Games")};
        QTest::newRow("Heroic's default install folder")
            << Tree{file(".config/heroic/config.json", "{}"), QStringLiteral("Games/Heroic/")}
            << QStringList{QStringLiteral("@/Games"), QStringLiteral("@/Games/Heroic")};
        QTest::newRow("Heroic's own install folder, quoted as older releases wrote it")
            << Tree{file(".var/app/com.heroicgameslauncher.hgl/config/heroic/config.json",
                         heroicConfig("'@/Epic Games'")),
                    QStringLiteral("Epic Games/")}
            << QStringList{QStringLiteral("@/Epic Games")};
        // Every file is cut off mid-token, so none of the folders they begin to name is offered;
        // only the Steam folder that exists on its own is.
        QTest::newRow("damaged files name nothing")
            << Tree{file(".local/share/Steam/steamapps/libraryfolders.vdf",
                         "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\" \"@/mnt"),
                    file(".config/lutris/system.yml", "system: [game_path"),
                    file(".config/heroic/config.json", "{\"defaultSettings\": {\"defaultInstallPath\": \"@/Epic"),
                    steamCommon, QStringLiteral("mnt/steamapps/common/"), QStringLiteral("Epic/")}
            << QStringList{QStringLiteral("@/.local/share/Steam/steamapps/common")};
        // A plain file named Games is not offered as ~/Games.
        QTest::newRow("a file where a folder would be")
            << Tree{QStringLiteral("Games: not a folder")} << QStringList();
    }

    void existingFolders()
    {
        QFETCH(Tree, tree);
        QFETCH(QStringList, expected);
        TempHome home;
        QVERIFY(home.valid());
        QVERIFY(home.build(tree));
        // Expected paths carry the '@' marker and are turned into real paths inside this home
        // before the comparison.
        for (QString &path : expected)
            path = home.at(path);
        QCOMPARE(GameFolders::existing(home.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestGameFolders)
#include "test_gamefolders.moc"
