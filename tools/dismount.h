// dismount.h - the dismount console tool: removes archives from the mount list pod.ini that
// grimedit reads at start, and lists the archives it mounts.
//
// Command line: [/switches] [podfile1] [podfile2] ... A switch group is an argument of '/' or
// '-' followed by one or more of '?', 'l' and 'v' (any case): '?' prints the usage and ends at
// once with 0, 'l' lists the mount list at the end, 'v' is verbose. Every other argument, '/'
// paths such as "/data/levels" included, names an archive; without one the list switch is set.
// pod.ini is the first of "pod.ini", "..\test\pod.ini", "test\pod.ini", "..\pod\pod.ini",
// "pod\pod.ini" and, with the variables projmain and project both set, "\%s\%s\test\pod.ini" and
// "\%s\%s\pod\pod.ini", taken as program paths from the current folder.
//
// The tool shares nothing with grimedit but pod.ini: it links only the base library (path
// strings, the program-path mapping, the pod.ini reader and writer).
#pragma once

#include <cstdio>

constexpr int MAX_DISMOUNT_PODS = 100;       // entries of pod.ini
constexpr int MAX_DISMOUNT_PATH_CHARS = 259; // characters of an entry and of pod.ini's path

// Runs the tool in the current folder with the command line (argv[0] is the program's name),
// writing everything to out. Returns the exit code: 0 on success or after the usage text; 1
// when pod.ini is missing, damaged, lists more than 100 archives or cannot be rewritten, or when
// archives were named, none was mounted and the list switch is not set.
int runDismount(int argc, const char* const* argv, std::FILE* out);
