#pragma once

#include "platform/DiskFile.h"

#include <QByteArray>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <optional>

// Lutris' game configurations (YAML, as PyYAML writes them): what one says
// about starting its game, and those parsed before while their files stay
// the same.
namespace Lutris {

// A game configuration is a few KB even with the installer's whole script
// in it; anything larger is not one.
constexpr qint64 MaxConfigSize = qint64(256) << 10;
// What one search may read and parse afresh, whatever the folders hold:
// real libraries take a small part of it; past it, the remaining
// configurations are not looked at (those kept from earlier searches
// still are).
constexpr qint64 MaxReadPerSearch = qint64(64) << 20;
constexpr qint64 MaxParsePerSearch = qint64(1) << 20;

// What a configuration says, as far as starting its game goes.
struct Parsed {
    QString exe;
    QString prefix;
    bool wineSection = false;
    QString wineVersion;
    QString customWine;
    QString name;     // the installer's name of the game
    QString gameSlug; // the installer's slug of the game (the database's)

    qsizetype chars() const
    {
        return exe.size() + prefix.size() + wineVersion.size() + customWine.size() + name.size()
               + gameSlug.size();
    }
};

// What one search may still spend.
struct Budget {
    qint64 read = MaxReadPerSearch;
    qint64 parse = MaxParsePerSearch;
};

enum class Outcome { NotConfiguration, OverBudget, Parsed };

// What the configuration `bytes` says, within what `budget` still allows.
Outcome parseConfig(const QByteArray &bytes, Budget &budget, Parsed &parsed);

// What was parsed from `file` when it had `stamp`: nothing kept, or kept
// as no configuration (nullopt inside), or what it says.
std::optional<std::optional<Parsed>> keptConfig(const QString &file, const DiskFile::Stamp &stamp);
void keepConfig(const QString &file, const DiskFile::Stamp &stamp, const std::optional<Parsed> &parsed);

// The game's slug from its configuration file's name.
QString slugFromFileName(const QString &fileName);

// YAML as Lutris writes it; nothing (a null node) for what is not YAML.
YAML::Node parseYaml(const QByteArray &bytes);
// The text of `map[key]` when both are what they should be, else empty.
QString text(const YAML::Node &map, const char *key);
// `map[key]` when it is a map, else a null node.
YAML::Node section(const YAML::Node &map, const char *key);
// Whether `map` has `key` as a section: a map, or empty ("wine:").
bool hasSection(const YAML::Node &map, const char *key);

} // namespace Lutris
