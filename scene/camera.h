// camera.h - the scene camera: the fixed viewpoint through which a set is drawn, with its private
// 32-bit background picture and depth copy, the dirty-rectangle depth restore, the projection
// snapshot that turns screen pixels back into world points, the mirror view slots and the
// camera-shake envelope.
//
// Units: world positions in fixed point are world units x 256 (24.8); rotations in fixed point
// are 16.16; projected screen points are 16.16 pixels. The master depth (the screen's Z rows)
// holds per pixel an inverse depth: depth (24.8) = 2147483647 / value, 0 = nothing drawn (read
// as the greatest depth, 2147483647).
//
// A camera's scene opens and closes in pairs (beginScene / endScene); background passes
// (beginBackgroundScene / endBackgroundScene) nest inside an open scene and redirect drawing into
// the camera's own frame buffer at 32 bits per pixel. The set drives the camera (one scene camera
// of the set; lights derive from it, scene/light.h). Fatal reports name the operation:
// "CMorvexCamera::init - Unable to alloc frame buffer", "CMorvexCamera::init - Unable to alloc z
// buffer", "CMorvexCamera::beginScene - Scene already open!", "CMorvexCamera::endScene - Scene
// not open!", "CMorvexCamera::beginBackgroundScene - Scene not open". Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "raster/displaylist.h"
#include "raster/screen.h"
#include "scene/dirtyruns.h"
#include "scene/floatmath.h"
#include "scene/fogparams.h"

struct SVertex48;
class CMorvexLight;
struct SPointLight;

constexpr int CAMERA_MAX_HEIGHT = 480;  // lines of the tallest camera picture
constexpr int LIGHT_BUFFER_WIDTH = 320; // the light buffer's greatest size
constexpr int LIGHT_BUFFER_HEIGHT = 240;
constexpr int CAMERA_VIEW_SLOTS = 8;          // slot 0 the camera itself, 1..7 mirror views
constexpr int CAMERA_BUFFER_SLACK = 4112;     // bytes past width x height x 4 in each buffer
constexpr int32_t DEPTH_NOTHING = 2147483647; // the depth of a pixel where nothing was drawn
constexpr int CAMERA_BOX_SLOT = 19992;        // first of the eight pool slots of the box tests

// The depth (24.8) of a depth-buffer value (DEPTH_NOTHING / value): DEPTH_NOTHING where the
// value is 0, nothing drawn.
inline int32_t depthOfZValue(uint32_t value) {
    return value != 0 ? int32_t(uint32_t(DEPTH_NOTHING) / value) : DEPTH_NOTHING;
}

// The base of every view: a position, a rotation and a lens.
class CCameraView {
public:
    CCameraView();
    virtual ~CCameraView();
    CCameraView(const CCameraView&) = delete;
    CCameraView& operator=(const CCameraView&) = delete;

    // Virtual operations in slot order. The base: no object fog, fog level 0, every box visible,
    // view slots not kept.
    virtual void setObjectFog(const CVector* position, const SVertex48* projected);
    virtual int32_t getFogLevel(const int32_t* point); // point 24.8; 0..65535
    // Eight corners in set coordinates (24.8): 1 when a face of the box would show.
    virtual int isBoxVisible(const int32_t (*corners)[3]);
    virtual void storeViewSlot(int slot);

    float viewScale;       // 256.0 (kept with the view, not read by the camera)
    CVector position;      // world units
    CMatrix orientation;   // camera axes: right, up and forward are its columns
    float orientationTail; // copied together with the matrix where a light takes its axes
    float zoom;            // lens in millimetres (28.0): the renderer's zoom at each scene
};

class CMorvexCamera : public CCameraView {
public:
    CMorvexCamera();
    ~CMorvexCamera() override;

    // Sizes the camera for a screen of height lines and allocates its buffers. The requested
    // screen size (the window every scene opens) is height, limited to the screen's width x 3 /
    // 4, by 4 / 3 of that; the camera itself is at most 480 lines, 4 / 3 as wide, with a light
    // buffer of at most 320 columns (light scale 1, 2 or 4).
    void init(int height);
    // Frees both buffers and empties the dirty list.
    void freeBuffers();
    // Gamma table at 1.0, init with the screen height, the fog noise volume, the light-multiply
    // table.
    void prepare();

    // Opens a scene: advances the shake, makes this camera current (and, incremental, the dirty
    // rectangle target), pushes the requested window, gives the renderer position, zoom and
    // rotation; a full scene (incremental 0) clears the frame and the window's Z rows. Then the
    // view snapshot.
    void beginScene(int incremental);
    // Closes the scene; after a full scene without keep the master depth becomes the camera's.
    void endScene(const void* keep = nullptr);
    // Drawing goes into the camera's own frame buffer (32 bits per pixel, channel shifts 16, 8,
    // 0) inside a window of the camera's size; only the outermost pass of nested ones acts.
    void beginBackgroundScene();
    void endBackgroundScene();

    // Copies the camera's depth back into the master depth in last frame's dirty rectangles
    // (all of the camera after more than 256 of them).
    void restoreMasterZ();
    // Appends a rectangle (inclusive bounds); beyond 256 only the count grows.
    void addDirtyRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    // The whole camera-sized part of the master depth into the camera's depth buffer, or back.
    void copyZFromMaster();
    void copyZToMaster();

    // (column x 65536, row x 65536, depth read from the master depth) of a camera pixel.
    void getScreenPoint(int column, int row, int32_t out[3]) const;
    // World point (24.8) of a screen point with its depth, through the inverse rotation.
    void unproject(const int32_t screen[3], int32_t world[3]) const;
    // Unit world direction through a pixel (zero when degenerate).
    CVector getPixelRay(int column, int row) const;
    // Screen point and depth (16.16, 16.16, 24.8) of a world point (24.8) in this viewer's
    // current view (the renderer's view slot when one is set), or (0, 0, 0) when it lies
    // behind the viewer or outside the 90-degree frustum.
    void projectToView(const int32_t point[3], int32_t out[3]) const;
    // projectToView through view slot slot (0: the viewer itself, whatever the renderer's slot).
    void projectThroughSlot(int slot, const int32_t point[3], int32_t out[3]) const;
    // Slot 1..7: the renderer's position, rotation and inverse rotation (others are ignored).
    void storeViewSlot(int slot) override;
    void unprojectThroughSlot(const int32_t screen[3], int slot, int32_t world[3]) const;
    // Expresses the viewer in a model's frame (origin, rotation), and back.
    void enterLocalSpace(const CVector& origin, const CMatrix& rotation);
    void leaveLocalSpace();

    // The six faces of the box offered to the set's polygon test from the view of the last
    // background pass (screen winding culling on); the renderer's view and culling are kept.
    int isBoxVisible(const int32_t (*corners)[3]) override;
    // Centre and radius 24.8: 1 when the sphere may touch the view.
    int isSphereInRange(const int32_t centre[3], int32_t radius) const;
    // Box of the visible geometry in the camera's own frame (world units), depths beyond 500
    // units taken as 500 where the view is open.
    void getViewBounds(CVector& min, CVector& max) const;
    // Ambient level 0..1.
    void setAmbient(float level);

    // The shake envelope (amplitude, attack, sustain and decay in seconds), shared by every
    // camera: advanced at each beginScene by the frame time.
    static void startCameraShake(float amplitude, float attack, float sustain, float decay);
    // A parameter block of the set file (the fog record's text form, scene/fogparams.h).
    static int readCameraParams(SFogParams& record, std::FILE* file, int setVersion);

    // Fog level 0..65535 of an object at position (world units) for what is drawn next, and
    // the fog colour word; none without a position or while a background pass is open.
    void setObjectFog(const CVector* position, const SVertex48* projected) override;
    // Fog density between the camera and a point (24.8): 0..65535.
    int32_t getFogLevel(const int32_t* point) override;

    // --- The lighting composite (scene/composite.cpp, lightvolume.cpp, pointlight.cpp) --------
    // Once per camera view, right after the background pass drew the static world coded by its
    // normals: the pixel geometry, the far distance, the fog file when missing, the edge list.
    void buildPixelGeometry();
    // Projects every light-buffer pixel into a static light once (inside footprint, light-buffer
    // pixels, when given on a 480-line camera). A ninth light of one view is fatal: "CMorvexCamera::
    // precomputeLight - Too many lights visible from camera %s".
    void precomputeLight(CMorvexLight& light, const SDirtyRect* footprint);
    void addLightToBuffer(const CMorvexLight& light);
    // 1 when more than 768 pixels of the precomputed light pass its depth test.
    int isLightVisible(const CMorvexLight& light) const;
    // First and last column and row of its lit spans (x0 > x1 when none).
    SDirtyRect getLightBounds(const CMorvexLight& light) const;
    // The ambient level and the current fog image for a new frame.
    void clearLightBuffer();
    // A moving spot light: its cone rasterised, the pixels inside lit through its depth image.
    void renderLightVolume(CMorvexLight& light);
    // A point light source (nothing while dynamic lights are off, unless outside a mirror with a
    // shadow mode).
    void renderPointLight(const SPointLight& source, int inMirror);
    // Smooths the light and composites the backdrop with light and fog into the screen: while a
    // driver is active into its frame (locked, unlocked with 0 so that the next present shows
    // it), and then the driver's scene begins again. Screens over 480 lines need the driver's
    // hold buffer: "Unable to lock hold buffer.   Please set 640x480 as your resolution."
    void compositeLighting();
    // The frame buffer filled with value; the current fog image and the first frame cleared.
    void resetLightGrid(uint32_t value);

    // --- Backdrops and fog (scene/backdrop.cpp, scene/fogfile.cpp) ---------------------------
    // Palette, fog file and backdrop of name ("<camera>.raw") into the frame buffer, scaled to
    // the camera. 0 when the palette or the backdrop is missing or short (the frame buffer then
    // keeps its content). Fatal: "CMorvexCamera::loadImage - no extention",
    // "CMorvexCamera::loadImage - no ext".
    int loadImage(const char* name);
    // Computes and writes "backdrop\<name>.fog" from the pixel geometry when it does not exist.
    void writeFogFile();

    // Fields, in this order.
    char name[256];        // the set camera's name ("%s.fog", messages)
    float farDistance;     // 999.9; the greatest depth seen once the pixel geometry is built
    int32_t width, height; // the camera picture
    int32_t lightScale;    // camera pixels per light-buffer pixel: 1, 2 or 4
    int32_t lightWidth, lightHeight;
    uint32_t* frameBuffer; // width x height pixels 0x00RRGGBB, 16-byte aligned
    uint32_t* depthBuffer; // width x height inverse depths, 16-byte aligned
    void* frameAllocation;
    void* depthAllocation;
    int32_t incremental;      // the argument of the last beginScene
    int32_t fixedPosition[3]; // 24.8
    // View rotation rows (16.16, pre-scaled by the projection): view x = row 0 . d, y = row 1 . d,
    // depth = row 2 . d for d = point - position.
    int32_t fixedRotation[9];
    int32_t inverseRotation[9]; // rows of the inverse: d = inverse x (x, y, depth)
    SProjection projection;     // x scale, y scale, x centre, y centre (16.16)
    int32_t dirtyCount;
    SDirtyRect dirtyRects[MAX_DIRTY_RECTS];
    int32_t screenRect[4]; // first column, first row, last column, last row
    int32_t sceneOpen;
    int32_t ambient; // 0..65535
    // View slots: positions, then rotations and inverse rotations stored component-major
    // (component c of slot s at c x 8 + s).
    int32_t slotPosition[CAMERA_VIEW_SLOTS][3];
    int32_t slotRotation[9 * CAMERA_VIEW_SLOTS];
    int32_t slotInverse[9 * CAMERA_VIEW_SLOTS];
    // Local-space save area.
    int32_t savedFixedPosition[3];
    CVector savedPosition;
    int32_t savedFixedRotation[9];

protected:
    // The scene bookkeeping shared by cameras and lights: open, current (and dirty target when
    // incremental), a window of the given size pushed, the screen rectangle of the picture, the
    // dirty list emptied.
    void openScene(int incrementalFlag, int windowWidth, int windowHeight);
    // The renderer takes this view's position, zoom and rotation.
    void giveRendererView();
    // Copies the renderer's view (rotation, position, projection) and computes the inverse.
    void snapshotView();
    // Projects the corners into the box slots and offers the six faces to the set's polygon test
    // with screen winding culling on; the culling mode is restored.
    static int offerBoxFaces(const int32_t (*corners)[3]);
};

// The camera-shake state: one for all cameras. Offsets are whole pixels (0 or 1).
struct SCameraShake {
    enum EPhase { eIdle, eAttack, eSustain, eDecay };
    int32_t phase = eIdle;
    int32_t amplitude = 0;                      // 16.16
    int32_t attack = 0, sustain = 0, decay = 0; // 16.16 seconds
    int32_t attackTimer = 0;                    // grows through the attack
    int32_t timer = 0;                          // shrinks through sustain and decay
    int32_t accumulated = 0;                    // strength x frame time, up to 65535
    int32_t offsetX = 0, offsetY = 0;
};

// Module state of the cameras.
extern CMorvexCamera* gCurrentCamera;   // the camera or light whose scene is open
extern CMorvexCamera* gDirtyRectTarget; // the same when that scene is incremental, else none
extern int32_t gRequestedScreenHeight;  // of the last init
extern int32_t gRequestedScreenWidth;
extern int32_t gLightScaleShift; // 0, 1 or 2: log2 of the light scale of the last init
extern SCameraShake gCameraShake;
// gObjectFogLevel (raster/displaylist.h): the fog level of the next object, which setObjectFog sets.

// True while a camera's background pass is open.
bool backgroundPassOpen();
