// The launchers' game folders offered in the Browse dialogs: from homes
// laid out as Steam, Lutris and Heroic leave them, only folders that exist.

#include "runners/GameFolders.h"
#include "support/TempHome.h"

#include <QtTest/QtTest>

namespace {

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
    return QByteArray("system:\n  game_path: ") + gamePath + "\n  gamemode: true\n";
}

// Heroic's config.json as it writes it (two-space JSON).
QByteArray heroicConfig(const char *installPath)
{
    return QByteArray("{\n  \"defaultSettings\": {\n    \"checkUpdatesInterval\": 10,\n"
                      "    \"defaultInstallPath\": \"")
           + installPath
           + "\",\n    \"defaultWinePrefixDir\": \"@/Games/Heroic/Prefixes\",\n"
             "    \"language\": \"en\"\n  },\n  \"version\": \"v0\"\n}\n";
}

} // namespace

class TestGameFolders : public QObject {
    Q_OBJECT

private slots:
    void existingFolders_data()
    {
        QTest::addColumn<QStringList>("files");   // path, bytes, path, bytes ...
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("links");   // link, target, link, target ...
        QTest::addColumn<QStringList>("expected");

        const QString steamCommon = QStringLiteral(".local/share/Steam/steamapps/common");
        QTest::newRow("nothing installed") << QStringList() << QStringList() << QStringList()
                                           << QStringList();
        QTest::newRow("Steam: every library that is there")
            << QStringList{QStringLiteral(".local/share/Steam/steamapps/libraryfolders.vdf"),
                           QString::fromUtf8(kLibraries)}
            << QStringList{steamCommon, QStringLiteral("mnt/Games/SteamLibrary/steamapps/common")}
            << QStringList{QStringLiteral(".steam/steam"), QStringLiteral("@/.local/share/Steam")}
            << QStringList{QStringLiteral("@/.local/share/Steam/steamapps/common"),
                           QStringLiteral("@/mnt/Games/SteamLibrary/steamapps/common")};
        QTest::newRow("Steam: a library without games yet")
            << QStringList()
            << QStringList{QStringLiteral(".local/share/Steam/steamapps")}
            << QStringList() << QStringList();
        QTest::newRow("Steam's Flatpak")
            << QStringList()
            << QStringList{QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common")}
            << QStringList()
            << QStringList{QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common")};
        QTest::newRow("Lutris's game folder and ~/Games")
            << QStringList{QStringLiteral(".config/lutris/system.yml"),
                           QString::fromUtf8(lutrisSystem("@/Lutris Games"))}
            << QStringList{QStringLiteral("Lutris Games"), QStringLiteral("Games")} << QStringList()
            << QStringList{QStringLiteral("@/Lutris Games"), QStringLiteral("@/Games")};
        QTest::newRow("Lutris's game folder under ~, in the older data folder")
            << QStringList{QStringLiteral(".local/share/lutris/system.yml"),
                           QString::fromUtf8(lutrisSystem("~/Play"))}
            << QStringList{QStringLiteral("Play")} << QStringList()
            << QStringList{QStringLiteral("@/Play")};
        QTest::newRow("Lutris's Wine runner with a game folder of its own")
            << QStringList{QStringLiteral(".config/lutris/system.yml"),
                           QString::fromUtf8(lutrisSystem("@/Lutris Games")),
                           QStringLiteral(".config/lutris/runners/wine.yml"),
                           QStringLiteral("wine:\n  version: lutris-GE-Proton8-26-x86_64\n") + QString::fromUtf8(lutrisSystem("@/Windows Games"))}
            << QStringList{QStringLiteral("Lutris Games"), QStringLiteral("Windows Games")} << QStringList()
            << QStringList{QStringLiteral("@/Lutris Games"), QStringLiteral("@/Windows Games")};
        QTest::newRow("Lutris's game folder gone")
            << QStringList{QStringLiteral(".config/lutris/system.yml"),
                           QString::fromUtf8(lutrisSystem("@/Gone"))}
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("~/Games reached through a link is listed once")
            << QStringList{QStringLiteral(".config/lutris/system.yml"),
                           QString::fromUtf8(lutrisSystem("@/Lutris Games"))}
            << QStringList{QStringLiteral("Lutris Games")}
            << QStringList{QStringLiteral("Games"), QStringLiteral("@/Lutris Games")}
            << QStringList{QStringLiteral("@/Lutris Games")};
        QTest::newRow("Heroic's default install folder")
            << QStringList{QStringLiteral(".config/heroic/config.json"), QStringLiteral("{}")}
            << QStringList{QStringLiteral("Games/Heroic")} << QStringList()
            << QStringList{QStringLiteral("@/Games"), QStringLiteral("@/Games/Heroic")};
        QTest::newRow("Heroic's own install folder, quoted as older releases wrote it")
            << QStringList{QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/config.json"),
                           QString::fromUtf8(heroicConfig("'@/Epic Games'"))}
            << QStringList{QStringLiteral("Epic Games")} << QStringList()
            << QStringList{QStringLiteral("@/Epic Games")};
        QTest::newRow("damaged files name nothing")
            << QStringList{QStringLiteral(".local/share/Steam/steamapps/libraryfolders.vdf"),
                           QStringLiteral("\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\" \"@/mnt"),
                           QStringLiteral(".config/lutris/system.yml"), QStringLiteral("system: [game_path"),
                           QStringLiteral(".config/heroic/config.json"),
                           QStringLiteral("{\"defaultSettings\": {\"defaultInstallPath\": \"@/Epic")}
            << QStringList{steamCommon, QStringLiteral("mnt/steamapps/common"), QStringLiteral("Epic")}
            << QStringList()
            << QStringList{QStringLiteral("@/.local/share/Steam/steamapps/common")};
        QTest::newRow("a file where a folder would be")
            << QStringList{QStringLiteral("Games"), QStringLiteral("not a folder")} << QStringList()
            << QStringList() << QStringList();
    }

    void existingFolders()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, links);
        QFETCH(QStringList, expected);
        TempHome home;
        QVERIFY(home.valid());
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            QVERIFY(home.put(files[i], files[i + 1].toUtf8()));
        for (const QString &folder : std::as_const(folders))
            QVERIFY(QDir().mkpath(home.at(QLatin1String("@/") + folder)));
        for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
            const QString link = home.at(QLatin1String("@/") + links[i]);
            QVERIFY(QDir().mkpath(QFileInfo(link).path()));
            QVERIFY(QFile::link(home.at(links[i + 1]), link));
        }
        for (QString &path : expected)
            path = home.at(path);
        QCOMPARE(GameFolders::existing(home.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestGameFolders)
#include "test_gamefolders.moc"
