// set.h - the set (level) as far as the scene layer needs it today: the single global set gSet
// and the polygon test through which cameras and lights ask whether a box would show.
//
// STAND-IN: the set (its cameras, lights, rooms, files, frame, mirrors and editor) replaces this
// least form; it keeps gSet and drawPolygon's contract.
#pragma once

#include <cstdint>

class CMorvexSet {
public:
    // One face of vertex indices into the renderer's vertex pool (the renderer's index polygon
    // record). The renderer's pixel-count test decides: 1 when at least the renderer's
    // visibility threshold of the face's pixels pass the depth test, else 0. (Mirror views send
    // the face to the mirror path instead; mirrors come with the set.)
    int drawPolygon(const int32_t* face);

    // The beam level of the set's fog: moving lights draw their visible beams only from 0.1 on.
    float beamLevel = 0.0f;
};

// The single current set.
extern CMorvexSet gSet;
