#pragma once

#include <QList>
#include <QString>

// Lutris' index of games, pga.db, read without disturbing a Lutris that is
// writing it.
namespace Lutris {

// More games than anyone installs; a folder or table with more is not
// Lutris'.
constexpr int MaxGames = 20000;

struct Row {
    QString id;
    QString slug;
    QString name;
    QString runner;
    QString directory;
    QString configpath;
};

struct Database {
    enum State { Missing, Unusable, Unreadable, Ok } state = Missing;
    QList<Row> rows;     // Ok: the installed games
    QString reason;      // Unreadable: why
};

// The installed games in the database at `path`.
Database readDatabase(const QString &path);

} // namespace Lutris
