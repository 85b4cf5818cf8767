// editorentries.h - the entries through which the runtime opens the editors (editors/), which it
// never includes: start-up (foundation/startup.cpp) fills them, as it composes the other
// subsystems. An entry left null opens nothing.
#pragma once

class CCourse;
class CKeyFramedModel;
class CMorph;
class CMorvexSet;

struct SEditorEntries {
    // The file manager: makes sure pod.ini exists (the file manager's question), then runs the
    // file manager menu until Escape.
    void (*fileManager)();
    // The file manager's question when pod.ini is missing: 1 when pod.ini exists or was created
    // now, 0 when the user declined or it could not be written.
    int (*ensurePodIni)();
    // The file manager menu until Escape.
    void (*fileManagerMenu)();
    // The keyframed model editor on the model (owned by the caller) until Escape.
    void (*keyFramedModelEditor)(CKeyFramedModel* model);
    // The course system menu on the course (owned by the caller) until Escape.
    void (*courseMenu)(CCourse* course);
    // The skeleton system menu until Escape.
    void (*skeletonEditorMenu)();
    // The set editor's main menu on the set (the program's one set) until Escape.
    void (*setEditorMenu)(CMorvexSet* set);
    // Frees the camera coverage probe's stored depth views (the set's thumbnails are rebuilt).
    void (*freeCameraDepthViews)();
    // The morph editor on the morph (owned by the caller) until Escape.
    void (*morphEditor)(CMorph* morph);
    // The mission editor's main menu until Escape.
    void (*missionEditor)();
};

extern SEditorEntries gEditorEntries;
