// skeleditsettings.h - the skeleton editor's settings: three paths it remembers from one run of
// the program to the next, kept in "skeledit.ini" in the program folder. Main thread only.
#pragma once

constexpr int SKELEDIT_PATH_SIZE = 264; // bytes of each path: 263 characters and the NUL
constexpr const char* SKELEDIT_SETTINGS_FILE = "skeledit.ini";
constexpr int SKELEDIT_SETTINGS_VERSION = 1;

// Empty at program start.
extern char lastPOSimported[SKELEDIT_PATH_SIZE];     // the last .POS file imported
extern char lastMOTimported[SKELEDIT_PATH_SIZE];     // the last motion file imported
extern char lastTestSkeletonDir[SKELEDIT_PATH_SIZE]; // the folder last used for test skeletons

// Reads skeledit.ini into the three paths; nothing changes without the file. A file of another
// version is deleted after the message box "Deleting old skeledit.ini file." and the paths keep
// their values. Each value is the text between the double quotes of its line (the rest of the
// line without a closing quote, empty without any quote), cut to 263 characters.
void loadSkeletonEditorSettings();
// Writes the eight lines of skeledit.ini (version 1, a comment before each value, the paths in
// double quotes) through a temporary file; when it cannot be written the old file stays and
// nothing is reported.
void saveSkeletonEditorSettings();
