// edithelpers.h - file helpers shared by the skeleton editor's savers (skeletons, models).
// Main thread only.
#pragma once

// Before a file of that name is saved to disk: when a mounted archive holds folder\name, says
// so in a message box (the save goes on to the loose file).
void warnIfInPods(const char* folder, const char* name);
