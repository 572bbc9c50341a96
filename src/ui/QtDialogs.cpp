#include "ui/QtDialogs.h"

Dialogs::Answer QtDialogs::msgBox(const QString &, Style, const QString &) { return Ok; }
QString QtDialogs::inputBox(const QString &, const QString &) { return QString(); }
bool QtDialogs::showOpen(FileDialog &) { return false; }
bool QtDialogs::showSave(FileDialog &) { return false; }
