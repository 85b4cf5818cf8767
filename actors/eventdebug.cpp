// eventdebug.cpp - the event list's debug overlay: every stored fact as a line of small text.
#include <cstdio>

#include "actors/eventlist.h"
#include "raster/screen.h"

void CEventList::drawDebug() {
    int y = 44;
    char line[512];
    const auto put = [&](const char* text) {
        drawString(text, 0, y);
        y += 11;
    };
    for (int i = 0; i < gameFlagCount; ++i) {
        std::snprintf(line, sizeof line, "Game Flag: %s", gameFlags[i]);
        put(line);
    }
    for (int i = 0; i < persistentEventCount; ++i) {
        std::snprintf(line, sizeof line, "Persistent: %s", persistentEvents[i]);
        put(line);
    }
    for (int i = 0; i < timerCount; ++i) {
        std::snprintf(line, sizeof line, "Timer: %5.2f %s", static_cast<double>(timerTimes[i]),
                      timerNames[i]);
        put(line);
    }
    for (int i = 0; i < currentEventCount; ++i) put(currentEvents[i]);
    for (int i = 0; i < counterCount; ++i) {
        std::snprintf(line, sizeof line, "%s=%d", counterNames[i], counterValues[i]);
        put(line);
    }
    for (int i = 0; i < actorVariableCount; ++i) {
        std::snprintf(line, sizeof line, "%s=%s", actorVariableNames[i], actorVariableActors[i]);
        put(line);
    }
    // Drawing changes the list here: sounds that have ended leave it, and the sample names and
    // positions printed below are refreshed. Without this they would date from the last purge.
    purgeSounds();
    for (int i = 0; i < sfxCount; ++i) {
        std::snprintf(line, sizeof line, "%s=%s %.1f", sfx[i].name, sfx[i].sampleName,
                      sfx[i].position);
        put(line);
    }
}
