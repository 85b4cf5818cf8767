// editorentries.h - the entries through which the runtime opens the editors (editors/), which it
// never includes: start-up (foundation/startup.cpp) fills them, as it composes the other
// subsystems. An entry left null opens nothing.
#pragma once

struct SEditorEntries {
    // The file manager: makes sure pod.ini exists (the file manager's question), then runs the
    // file manager menu until Escape.
    void (*fileManager)();
};

extern SEditorEntries gEditorEntries;
