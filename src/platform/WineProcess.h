#pragma once

#include <QString>
#include <QtGlobal>

// Wine's processes as /proc shows them (Linux only). Internal to
// ProcessWatch: what runs a Windows program, and what belongs to a prefix
// rather than to any program in it.
namespace WineProcess {

// Whether the process runs Wine's loader ("wine", "wine64"), which may
// have handed over to its preloader ("wine-preloader", "wine64-preloader"),
// whatever build it comes from: every Windows program runs in one.
bool runsWineLoader(qint64 pid);

// Whether it is one of Wine's own processes of a prefix, which no program
// owns: the wineserver, or a program Wine runs from C:\windows\.
bool isPrefixProcess(qint64 pid);

// The prefix a Wine process runs in, as Wine finds it: its WINEPREFIX, else
// Wine's default in its HOME.
QString prefixOf(qint64 pid);

// Wine's own default prefix for the home folder `home`, used when
// WINEPREFIX is not set.
QString defaultPrefix(const QString &home);

} // namespace WineProcess
