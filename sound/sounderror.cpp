// sounderror.cpp - the sound error report's console line.
#include "sound/sounderror.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/console.h"
#include "foundation/formatargs.h"

namespace {
constexpr int MESSAGE_SIZE = 1024;
}

void logSoundError(const char* format, ...) {
    FORMAT_ARGS(message, MESSAGE_SIZE, format);
    consolePrintf(gConsole, "%s\n", message);
    // STAND-IN: the sound diagnostics append the developers' sound error log record here.
}
