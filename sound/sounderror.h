// sounderror.h - the sound error report: where the sound system's soft failures go.
#pragma once

// The developers' sound error log: a text file in the program folder, appended to.
constexpr const char* SOUND_ERROR_LOG = "sounderr.txt";

// Formats the message and prints it as a line of the debug console, then appends a record to the
// sound error log: 64 dashes, "Msg: ", the local time in the C library's text form, the user's
// and the computer's names (USERNAME and COMPUTERNAME, where the host has stand-ins: USER and the
// host name), the selected output device and the output format. Each record is written whole; a
// log that cannot be opened drops the record. Never fails its caller. Callable from the main
// thread and the sound thread (with or without the sound lock).
void logSoundError(const char* format, ...) __attribute__((format(printf, 1, 2)));
