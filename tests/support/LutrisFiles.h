#pragma once

// Lutris' own files, as Lutris writes them, for the tests: "@" stands for
// the home.

// The Witcher as Lutris' installer leaves it (lutris/installer/installer.py,
// get_game_config and save): the game's section with the program relative
// to the game's folder, the installer's script and variables beside it,
// written by PyYAML (keys sorted, the shared variables as an anchor).
inline const char *const kInstalledWitcher =
    "game:\n"
    "  exe: drive_c/GOG Games/The Witcher/System/witcher.exe\n"
    "  prefix: @/Games/the-witcher\n"
    "game_slug: the-witcher-enhanced-edition\n"
    "name: 'The Witcher: Enhanced Edition'\n"
    "requires: null\n"
    "script:\n"
    "  files:\n"
    "  - setup: N/A:Select the GOG installer of The Witcher\n"
    "  game:\n"
    "    exe: drive_c/GOG Games/The Witcher/System/witcher.exe\n"
    "    prefix: $GAMEDIR\n"
    "  installer:\n"
    "  - task:\n"
    "      arch: win64\n"
    "      description: Creating Wine prefix\n"
    "      name: create_prefix\n"
    "      prefix: $GAMEDIR\n"
    "  - task:\n"
    "      args: /SILENT /DIR=\"C:/GOG Games/The Witcher\"\n"
    "      executable: setup\n"
    "      name: wineexec\n"
    "      prefix: $GAMEDIR\n"
    "  variables: &id001\n"
    "    INSTALLER_NAME: setup_the_witcher_enhanced_edition_1.5.exe\n"
    "  wine:\n"
    "    version: lutris-7.2-x86_64\n"
    "service: gog\n"
    "service_id: '1207658924'\n"
    "slug: the-witcher-enhanced-edition-gog\n"
    "system: {}\n"
    "variables: *id001\n"
    "version: GOG\n"
    "wine:\n"
    "  version: lutris-7.2-x86_64\n"
    "year: 2008\n";
