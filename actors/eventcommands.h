// eventcommands.h - the commands an event list may hold in place of an event name: an item with
// an opening parenthesis is a command (name, optional blanks, arguments in parentheses, then
// only blanks) that switches lights, plays and fades sounds, sets flags, timers and counters,
// hurts, kills, moves and deletes actors, drives motions, shakes the screen, changes the weather
// and forces the camera. In the list's check-only mode every parse and lookup runs and only the
// effect is skipped. Main thread only.
#pragma once

class CEventList;

// Runs (or checks) the command item; 1 on success, 0 with the list's error text set.
int runEventCommand(CEventList& list, const char* item);

// The death kind's code (generic 0 .. Fire 10, gas 105; any case), or -1.
int parseDeathType(const char* name);
// The damage kind's code (generic 100 .. electrocute 106; any case), or -1.
int parseDamageType(const char* name);
