// eventstate.cpp - the event list's block in saved games: line-oriented text, a label line before
// each part, written at version 5 and read back from versions 1 to 5.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/eventlist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

// Writes the event list as lines of text and rebuilds it from them. Writer and reader must agree
// on the order of the parts, since readCount() skips each label without looking at it and nothing
// else tells one part from the next. Game flags come last because only version 5 has them: an
// older block simply stops sooner. Loading fills the list's arrays directly and raises each count
// after its entry is stored, and damage of any kind ends in GTFO.
constexpr int EVENT_STATE_VERSION = 5;
constexpr int STATE_LINE_SIZE = 258; // 255 characters, CR, LF and the terminator

// The next line without its line end; fatal at the end of the file or for a line of more than
// 255 characters.
void readLine(std::FILE* file, char* line) {
    // fgets takes at most 257 characters here, so a longer line arrives without its line feed,
    // which the test below detects. A last line that ends with the file is accepted without one.
    if (!std::fgets(line, STATE_LINE_SIZE, file))
        GTFO("CEventList::loadState - the saved block ends early");
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] != '\n' && !std::feof(file))
        GTFO("CEventList::loadState - a line is longer than 255 characters");
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
}

// A count line of 0..limit.
int readCount(std::FILE* file, const char* what, int limit) {
    char line[STATE_LINE_SIZE];
    readLine(file, line); // the label
    readLine(file, line);
    int count = -1;
    char rest = 0;
    // The %c catches anything after the number: "12" converts one item and passes, "12 x" converts
    // two and is fatal, as is an empty line with none.
    if (std::sscanf(line, "%d %c", &count, &rest) != 1 || count < 0 || count > limit)
        GTFO("CEventList::loadState - %s count \"%s\" is not a number from 0 to %d", what, line,
             limit);
    return count;
}

// Copies a name read from the block into its field; fatal when it does not fit or is empty.
void storeName(char* out, size_t size, const char* name, const char* what) {
    // Relies on copyString() returning false for a name that does not fit; an event name may have
    // 31 characters, an actor variable 30.
    if (!*name || !copyString(out, size, name))
        GTFO("CEventList::loadState - %s name \"%s\" is empty or longer than %d characters", what,
             name, static_cast<int>(size) - 1);
}

void readNames(std::FILE* file, char (*names)[EVENT_NAME_SIZE], int32_t& count, int limit,
               const char* what) {
    count = 0;
    const int n = readCount(file, what, limit);
    char line[STATE_LINE_SIZE];
    for (int i = 0; i < n; ++i) {
        readLine(file, line);
        storeName(names[i], EVENT_NAME_SIZE, line, what);
        // Raised name by name, so the count covers only entries already filled.
        count = i + 1;
    }
}

void writeNames(std::FILE* file, const char* label, const char (*names)[EVENT_NAME_SIZE],
                int count) {
    std::fprintf(file, "%s\n%d\n", label, count);
    for (int i = 0; i < count; ++i) std::fprintf(file, "%s\n", names[i]);
}

} // namespace

void CEventList::saveState(std::FILE* file) const {
    std::fprintf(file, "// CEventList version\n%d\n", EVENT_STATE_VERSION);
    writeNames(file, "// eventCount, list", events, eventCount);
    writeNames(file, "// currentEventCount, list", currentEvents, currentEventCount);
    writeNames(file, "// persistentEventCount, list", persistentEvents, persistentEventCount);
    std::fprintf(file, "// timerCount, list(duration, name)\n%d\n", timerCount);
    // The number comes first and the name last, so a name may hold blanks or commas: the reader
    // takes the rest of the line. A timer of 1.5 seconds is written as "1.500000, NAME".
    for (int i = 0; i < timerCount; ++i)
        std::fprintf(file, "%f, %s\n", static_cast<double>(timerTimes[i]), timerNames[i]);
    std::fprintf(file, "// counterCount, list(value, name)\n%d\n", counterCount);
    for (int i = 0; i < counterCount; ++i)
        std::fprintf(file, "%d, %s\n", counterValues[i], counterNames[i]);
    std::fprintf(file, "// actorVarCount, list(varName, actorName)\n%d\n", actorVariableCount);
    for (int i = 0; i < actorVariableCount; ++i)
        std::fprintf(file, "\"%s\", \"%s\"\n", actorVariableNames[i], actorVariableActors[i]);
    writeNames(file, "// gameFlagCount, list", gameFlags, gameFlagCount);
}

void CEventList::loadState(std::FILE* file) {
    clearAllButGameFlags();
    char line[STATE_LINE_SIZE];
    readLine(file, line); // the label
    readLine(file, line);
    int version = 0;
    if (std::sscanf(line, "%d", &version) != 1 || version < 1)
        GTFO("CEventList::loadState - version \"%s\" is not a number from 1", line);
    if (version > EVENT_STATE_VERSION)
        GTFO("CEventList::loadState - file version %d is newer than .EXE, which can only handle up "
             "to version %d",
             version, EVENT_STATE_VERSION);
    readNames(file, events, eventCount, MAX_EVENTS, "event");
    readNames(file, currentEvents, currentEventCount, MAX_EVENTS, "current event");
    readNames(file, persistentEvents, persistentEventCount, MAX_PERSISTENT_EVENTS,
              "persistent event");
    // Both are as large as the line they are scanned from, so the scans below, which give no
    // width, cannot run past them.
    char name[STATE_LINE_SIZE], actor[STATE_LINE_SIZE];
    if (version >= 2) {
        const int n = readCount(file, "timer", MAX_TIMERS);
        for (int i = 0; i < n; ++i) {
            readLine(file, line);
            float seconds = 0;
            // %f also accepts "inf" and "nan", hence the test for a finite value.
            if (std::sscanf(line, "%f, %[^\n]", &seconds, name) != 2 || !std::isfinite(seconds))
                GTFO("CEventList::loadState - damaged timer line \"%s\"", line);
            storeName(timerNames[i], EVENT_NAME_SIZE, name, "timer");
            timerTimes[i] = seconds;
            timerCount = i + 1;
        }
    }
    if (version >= 3) {
        const int n = readCount(file, "counter", MAX_COUNTERS);
        for (int i = 0; i < n; ++i) {
            readLine(file, line);
            int value = 0;
            if (std::sscanf(line, "%d, %[^\n]", &value, name) != 2)
                GTFO("CEventList::loadState - damaged counter line \"%s\"", line);
            storeName(counterNames[i], EVENT_NAME_SIZE, name, "counter");
            counterValues[i] = value;
            counterCount = i + 1;
        }
    }
    if (version >= 4) {
        const int n = readCount(file, "actor variable", MAX_ACTOR_VARIABLES);
        for (int i = 0; i < n; ++i) {
            readLine(file, line);
            // Each name must have at least one character between its quotes; an empty pair stops
            // the scan and counts as damage.
            if (std::sscanf(line, "\"%[^\"]\" , \"%[^\"]\"", name, actor) != 2)
                GTFO("CEventList::loadState - damaged actor variable line \"%s\"", line);
            storeName(actorVariableNames[i], ACTOR_VARIABLE_NAME_SIZE, name, "actor variable");
            storeName(actorVariableActors[i], ACTOR_VARIABLE_NAME_SIZE, actor, "actor");
            actorVariableCount = i + 1;
        }
    }
    // readNames() starts again from count 0, so the saved flags replace the present ones instead
    // of joining them.
    if (version >= 5) readNames(file, gameFlags, gameFlagCount, MAX_GAME_FLAGS, "game flag");
}
