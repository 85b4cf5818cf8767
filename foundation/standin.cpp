// standin.cpp - the note that forward stand-ins leave for their callers.
#include "foundation/standin.h"

#include "foundation/strutil.h"

namespace {
char sFirst[128] = "";
} // namespace

void noteStandIn(const char* operation) {
    if (!sFirst[0]) copyString(sFirst, sizeof sFirst, operation);
}

const char* firstStandIn() { return sFirst; }

void clearStandIns() { sFirst[0] = 0; }
