// morpheditor.h - the morph editor: two skinned models side by side, each in its own half-width
// window, pairs of corresponding vertices (control points) marked and dragged with the mouse,
// and a preview of the morph between the two models with a blend slider on "," and ".".
//
// Control points live for one run only; they are markers for the designer and take no part in
// the morph's pairing. While the editor runs the set's lightsDisabled switch is 1 (its value of
// before is put back). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "skeletal/deformableinstance.h"
#include "ui/spotview.h"

class CMorph;

constexpr int32_t MAX_CONTROL_POINTS = 20;
constexpr int32_t MORPH_HOVER_PIXELS = 5; // a vertex this near the mouse in x and y is hovered
constexpr int32_t MORPH_MARKER_ARM = 5;

// One control point: a vertex of model 0 and one of model 1, with their positions this frame.
struct SMorphControlPoint {
    int32_t vertex[2];
    CVector position[2]; // world units
};

// The editor's state for one run; morphEditor makes one and runs it. The fields are public so
// that the tests can see what the mouse and keys did.
class CMorphEditor {
public:
    explicit CMorphEditor(CMorph* morph);

    // The two file choosers ("Select 1st model file", "Select 2nd model file" on models\*.dfm;
    // a cancel ends the editor), then frames until Escape (or the program quits).
    void run();
    // Frames until Escape with the two models already named in the instances.
    void runLoaded();

    CMorph* morph;
    CDeformableModelInstance instances[2];
    CBoundingBox3D boxes[2];
    int32_t controlCount = 0;
    SMorphControlPoint controls[MAX_CONTROL_POINTS] = {};
    int32_t hoveredSide = -1, hoveredVertex = -1;               // -1: nothing hovered
    int32_t partnerVertex = -1;                                 // on the other side
    CVector hoveredPosition{0, 0, 0}, partnerPosition{0, 0, 0}; // this frame, world units
    int32_t hoveredControl = -1;
    int32_t dragControl = -1, dragSide = -1; // -1: no drag
    bool outlines = false;
    bool buttonWasDown = false;
    int32_t savedLightsDisabled = 0;

private:
    // One frame; false when Escape was pressed.
    bool frame();
    void skinModels();
    void findHover();
    void findPartner();
    void findPartnerVertex();
    void drawWindow(int32_t side);
    void handleMouse();
    void processKeys();
    void tryMorph();
    void selectMotion();
    // The window of a side: half the screen wide, from a quarter of its height.
    void pushSideWindow(int32_t side) const;
    int32_t vertexCountOf(int32_t side) const;
    // The vertex's deformed position in world units.
    CVector vertexPosition(int32_t side, int32_t vertex) const;
    // The control point whose end on the side is the vertex, or -1.
    int32_t controlAt(int32_t side, int32_t vertex) const;
};

// Runs the editor on the morph until Escape; the morph is cleared after each preview.
void morphEditor(CMorph* morph);
// The blend preview: the morph (already paired) drawn full-screen with the spot view camera;
// "," and "." held lower and raise the factor by the frame time x 2.0 (a third of that with
// Alt), kept within 0..1; Escape returns. The factor at the end is returned.
float morphEditorPreview(CMorph* morph);
// An x at pool vertex index: the centre pixel and, for each distance 1..arm, the four diagonal
// pixels, each only inside the screen, in the current colour; nothing for a vertex off the view.
void drawMarker(int32_t vertex, int32_t arm);
// A position (world units) projected into the last pool vertex and marked as drawMarker does.
void markPosition(const CVector& position, int32_t arm);
// The global spot view's camera, with the model frame at the world origin.
void applySpotCamera();
