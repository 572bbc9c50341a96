// VHolt_map_time: starts a program, waits until its window is mapped, ends
// it and prints the milliseconds that took. For timing whole start-ups
// from outside, side by side with another program:
//
//   VHolt_map_time [--title TITLE] PROGRAM [ARGUMENT...]
//
// Exit status 0 when the window came, 1 when not, 2 for a wrong command line.

#include "MapTime.h"

#include <cstdio>
#include <cstring>

extern char **environ;

int main(int argc, char *argv[])
{
    int first = 1;
    std::string title;
    if (argc > 2 && std::strcmp(argv[1], "--title") == 0) {
        title = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--title TITLE] PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> command(argv + first, argv + argc);
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);

    MapTime::Observer observer;
    std::string error;
    const double ms = observer.run(command, environment, title, 30000, &error);
    if (ms < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%.1f ms\n", ms);
    return 0;
}
