// clotheditor.h - the cloth editor: makes and tunes .cth cloths. Its menu loads and saves the
// cloth, creates one from a keyframed mesh, chooses the skeleton model it hangs on and the
// transparency; the locked-vertex editor marks with a mouse rectangle the vertices that follow
// the skin; the bone editor places collision cylinders on the skeleton's bones and shows the
// cloth swinging on the animated model.
//
// The editor works on the caller's CCloth and on one skinned-model instance of its own that
// lives for the whole program and keeps its model name between runs; its skinned points are
// freed when the menu is left (the skeleton menu frees every model between its screens, so the
// bone editor needs option 4 in the same run). While the bone editor runs the set's
// lightsDisabled switch is 1. Keys are scan codes read from the keyboard state. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/fileio.h"
#include "foundation/vecmath.h"

class CCloth;
class CDeformableModelInstance;

constexpr float CLOTH_EDIT_MAX_SIZE = 9999.0f;

// The menu's state: the paths it remembers for its lifetime.
class CClothEditorMenu {
public:
    explicit CClothEditorMenu(CCloth* cloth);
    // The menu until Escape (the keyboard is cleared on leaving).
    void run();

    CCloth* cloth;
    char modelPath[MAX_PATH_SIZE] = {}; // the skeleton model (option 4)
    char clothPath[MAX_PATH_SIZE] = {}; // the cloth (options 1, 2 and 7)

private:
    void draw() const;
    void loadCloth();
    void saveCloth();
    void chooseModel();
    void createFromMesh();
};

// The bone editor's state; clothBoneEditor makes one and runs it.
class CClothBoneEditor {
public:
    explicit CClothBoneEditor(CCloth* cloth);
    // Frames until Escape.
    void run();

    CCloth* cloth;
    CDeformableModelInstance* instance;
    int32_t boneMode = 1; // 0 none, 1 show cylinders, 2 edit cylinders
    bool homePose = true;
    bool showCloth = true;
    bool showSkeleton = true;
    bool paused = false;
    bool showLocked = false;
    int32_t selected = 0;
    float frameTime = 0.0f; // seconds, this frame

private:
    bool frame();
    void advance();
    void pose();
    void draw();
    void drawText() const;
    void processKeys();
    void editCylinder();
    void selectMotion();
};

// Runs the menu on the cloth until Escape. Option 5 refuses, with an error box, a cloth whose
// cylinders sit on bones the chosen model lacks or cannot orient them on (no child). Option 7
// answers a mesh the cloth cannot take (CCloth::tryCreateFromModel) with an error box, the cloth
// and its path kept.
void clothEditorMenu(CCloth* cloth);
// The locked-vertex editor until Escape.
void clothLockedVertexEditor(CCloth* cloth);
// The bone editor until Escape.
void clothBoneEditor(CCloth* cloth);
// A pick list of the skeleton's bones ("Select bone to add"); the chosen bone gets a new
// cylinder with the radii typed ("Enter in X radius : ", "Enter in Y radius : ", "C" locale, each
// in 0..9999: anything else is refused with a box and asked again). A 51st cylinder is refused
// with "Can't add any more cylinders.", a bone without children with "Can't orient bone with no
// children!". The cloth is then reset on the editor's instance. Returns 1 when a cylinder was
// added.
int clothEditorAddBone(CCloth* cloth);

// The editor's instance (constructed at first use, never destroyed before exit).
CDeformableModelInstance& clothEditorInstance();
// The running screenshot counter of the bone editor's F4 ("zyr%d.pcx", raised before use).
int32_t& clothScreenshotCounter();

// A small x of five pixels across at a projected pool vertex (nothing off the view).
void drawVertexMarker(int32_t vertex);
// The point (world units) projected into the last pool vertex and marked (markPosition).
void drawPointMarker(const CVector& point);
// A pixel in the current colour, only inside the screen.
void plotPixelClipped(int x, int y);
