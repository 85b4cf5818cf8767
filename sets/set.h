// set.h - CMorvexSet, the single current set (level), as far as the scene layer needs it today:
// the global set gSet, its drawing of world geometry, the polygon test through which cameras and
// lights ask whether a box would show, and the beam level of its fog.
//
// STAND-IN: the set (its load, cameras, lights, rooms, actors, files, frame, mirror views and
// editor) replaces this least form; it keeps these operations' contracts.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int SET_TRIANGLE_WORDS = 9;

// The set's model-viewer lighting: a switch and four values, written together.
struct SModelViewerLighting {
    int32_t enabled = 0;
    int32_t values[4] = {};
};

class CMorvexSet {
public:
    // Projects count fixed-point vertices (three int32 x, y, z each, world units x 256 in the
    // current model frame) through the current camera into vertex-pool slots 0..count - 1, and
    // switches the renderer's clipping off when every vertex lies inside the view, on otherwise.
    // More than GLOBAL_VERTEX_COUNT stops with "CMorvexSet::rotateVerticies - tried to rotate %d
    // vertices, but GLOBAL_VERTEX_COUNT = %d".
    void rotateVerticies(int32_t count, const int32_t* positions);
    // Lights the vertex-pool slots 0..vertexCount - 1 of a model just rotated: polys are
    // polyCount face records (72 bytes when faceKind is 4, else 60), positions the model's
    // points, normals its vertex normals (three int32 scaled to 65535 each) or null. Without set
    // lights yet every vertex gets full light (0xFFFF on each channel) and no fog; nothing is lit
    // while a shadow is drawn. More than GLOBAL_VERTEX_COUNT stops with "CMorvexSet::lightVerticies
    // - tried to light %d vertices, but GLOBAL_VERTEX_COUNT = %d".
    void lightVerticies(int32_t vertexCount, int32_t polyCount, const int32_t* polys,
                        const int32_t* positions, int32_t faceKind, const int32_t* normals);
    // Hands count 72-byte face records (corners: vertex-pool index, u, v in 16.16) to the
    // renderer's face list with the mode word (-1: the renderer's default textured mode).
    void drawPolygons(const int32_t* polys, int32_t count, int32_t mode);
    // Draws count faces of the renderer's 72-byte face layout (18 words: type, corner count 3 or
    // 4, plane, then (pool index, u, v) per corner) as depth faces.
    void drawFaces(const int32_t* faces, int32_t count);
    // Draws count faces of three projected vertex-pool indices each (the renderer's index polygon
    // layout, SET_TRIANGLE_WORDS words: type, corner count 3, plane, three pool indices) through
    // the renderer's depth-polygon drawing: flat, in the current colour word, which carries the
    // view slot byte.
    void drawTriangles(const int32_t* faces, int32_t count);

    // One face of vertex indices into the renderer's vertex pool (the renderer's index polygon
    // record). The renderer's pixel-count test decides: 1 when at least the renderer's
    // visibility threshold of the face's pixels pass the depth test, else 0. (Mirror views send
    // the face to the mirror path instead; mirrors come with the set.)
    int drawPolygon(const int32_t* face);

    // Reads the set file (models folder) into the current set. Until sets can be read it reads
    // nothing and leaves its note for the caller (foundation/standin.h).
    void load(const char* name);
    // Writes one line per file the loaded set needs (geometry, thumbnails, backdrops, fog,
    // visibility data) to an open extract list (nothing yet; the note is left as for load).
    void geomName(std::FILE* stream);

    // The beam level of the set's fog: moving lights draw their visible beams only from 0.1 on.
    float beamLevel = 0.0f;

    // The model viewer's fixed lighting: the keyframed model editor switches it on with its four
    // values on every pass and off when it leaves.
    // STAND-IN: the set's vertex lighting reads it (its meaning belongs there); until the set
    // has lights, models are drawn at full light.
    SModelViewerLighting modelViewerLighting;
};

// The single current set.
extern CMorvexSet gSet;
