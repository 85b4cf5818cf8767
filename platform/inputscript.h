// inputscript.h - the input script the headless backend replays (GRIM_INPUT): one event a line,
// "FRAME VERB ARGS", '#' starts a comment.
//
// Verbs: key CODE (down at FRAME, up at FRAME + 1), down CODE, up CODE, char TEXT, mouse X Y,
// press BUTTON, release BUTTON (1 left, 2 right, 3 middle), activate 0|1, close, shot FILE.png.
// A '#' at the start of a line or after a blank starts a comment, except in the TEXT of char,
// which is every byte after the blank that follows the verb, to the end of the line.
#pragma once

#include "platform/hostalloc.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace plat {

enum EScriptVerb {
    eVerbDown, eVerbUp, eVerbChar, eVerbMouse, eVerbPress, eVerbRelease, eVerbActivate,
    eVerbClose, eVerbShot
};

struct SScriptEvent {
    uint32_t frame;      // from 1: the frame whose count queues this event
    int verb;            // EScriptVerb ("key" gives a down and an up event)
    int a, b;            // key code; x and y; button 1/2/3; activation 0/1
    HostString text;     // char: the bytes to type; shot: the file name
    int line;            // script line, for messages
};

// Parses a whole script. Each bad line is reported to `errors` as "FILE:LINE: problem (line
// skipped)" and left out. The events come back in frame order, lines of one frame in script
// order. Returns the number of bad lines.
int parseInputScript(std::string_view text, const char* fileName, std::FILE* errors,
                     HostVector<SScriptEvent>& events);

} // namespace plat
