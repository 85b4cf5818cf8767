// setstate.cpp - the set's state in a saved game: which cameras the virtual director may use
// (a text block inside the saved game) and whether each spot light is on (an array of ints).
#include <cstdio>
#include <cstdlib>

#include "foundation/gtfo.h"
#include "scene/light.h"
#include "sets/set.h"
#include "ui/edtools.h"

namespace {
constexpr int32_t SET_STATE_VERSION = 1;
constexpr int LINE_SIZE = 256;

// The next line of the file, or false at its end.
bool readLine(std::FILE* file, char (&line)[LINE_SIZE]) {
    if (std::fgets(line, LINE_SIZE, file) == nullptr) return false;
    // A line longer than the buffer: the rest of it is dropped.
    bool ended = false;
    for (char c : line) {
        if (c == '\n') ended = true;
        if (c == '\n' || c == 0) break;
    }
    if (!ended && !std::feof(file)) {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

// The int at the start of the line (0 when it holds none).
int32_t lineValue(const char* line) { return int32_t(std::strtol(line, nullptr, 10)); }
} // namespace

void CMorvexSet::saveState(std::FILE* file) {
    std::fprintf(file, "// Set state version\n%d\n", int(SET_STATE_VERSION));
    std::fprintf(file, "// Camera count, enabled list\n%d\n", int(cameraCount));
    for (int32_t i = 0; i < cameraCount; ++i)
        std::fprintf(file, "%d\n", int(cameras[i].directorEnabled));
}

void CMorvexSet::loadState(std::FILE* file) {
    char line[LINE_SIZE] = {};
    readLine(file, line); // the comment
    line[0] = 0;
    readLine(file, line);
    const int32_t version = lineValue(line);
    if (version != SET_STATE_VERSION) GTFO("Set saveState info is invalid version %d", int(version));

    readLine(file, line); // the comment
    line[0] = 0;
    readLine(file, line);
    const int32_t stored = lineValue(line);
    if (stored != cameraCount)
        gEdTools->warning("%s", "The set has changed since you saved you game last.\nThere might be "
                                "problems with the virtual director.");
    // One value per stored camera; reading stops at the end of the file whatever the count says.
    for (int32_t i = 0; i < stored; ++i) {
        if (!readLine(file, line)) break;
        if (i < cameraCount) cameras[i].directorEnabled = lineValue(line);
    }
}

void CMorvexSet::saveLightStates(int32_t* values) {
    values[0] = masterSpotCount;
    for (int32_t i = 0; i < masterSpotCount; ++i) values[1 + i] = masterSpotList[i]->enabled;
}

void CMorvexSet::restoreLightStates(const int32_t* values) {
    if (values[0] != masterSpotCount) return;
    for (int32_t i = 0; i < masterSpotCount; ++i) masterSpotList[i]->enabled = values[1 + i];
}
