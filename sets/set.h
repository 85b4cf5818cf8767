// set.h - CMorvexSet, the single current set (level): the world geometry's name, up to 250 fixed
// cameras and 200 placed lights, 20 rooms and 250 virtual director boxes, the set's fog, water,
// sky, weather and ground settings, the lists of the actors the mission placed in it, and the
// fields its frame, drawing, lighting and queries work in; the global set gSet with the renderer
// camera and the environment model beside it.
//
// The set holds everything in fixed arrays inside the one object; only the cameras' PVS lists
// are allocated. Units: world units, radians, 16.16 fixed point where a field says so. Fatal
// reports name the operation. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vecmath.h"
#include "raster/pipeline3d.h"
#include "scene/fogparams.h"
#include "scene/pointlight.h"
#include "sets/collision.h"
#include "sets/setcamera.h"
#include "sets/setlight.h"

class CMorvexActor;
class CMorvexCamera;
class CMorvexLight;
class CKeyFramedModel;
class CSetFileReader;
struct SDamageInfo;
struct SIntersectXZCylinder;
struct SPackedTriangle;

constexpr int SET_TRIANGLE_WORDS = 9;
constexpr int MAX_SET_ACTORS = 2000;
constexpr int MAX_ROOMS = 20;
constexpr int MAX_VD_BOXES = 250;
constexpr int MAX_MIRRORS = 100;       // of which 99 can be used
constexpr int SET_FILE_NAME_SIZE = 32; // geometry, sky and world-geometry names
constexpr int ENVIRO_MODEL_NAME_SIZE = 16;
constexpr int SET_FILE_VERSION = 28;
constexpr int32_t MAX_ROOM_SIZE_CLASS = 5; // room-size classes 0..5 (the "!" of sound names)
constexpr int MAX_SPOT_LIGHTS = 96;    // renderer lights of the frame's master spot list
constexpr int MAX_FACE_NORMALS = 4000; // face normals of one packed triangle list
constexpr int32_t DEFAULT_GROUND_TYPE = 2;
constexpr int32_t FULL_LIGHT_SCALE = 0x10000;
constexpr int32_t FIXED_LIGHT_DIRECTION[3] = {-37000, -37000, 37000};
constexpr int32_t FIXED_LIGHT_AMBIENT = 640;

// A list of actors of the set: a count and up to 2000 pointers (not owned).
struct SActorList {
    int32_t count = 0;
    CMorvexActor* actors[MAX_SET_ACTORS] = {};
    void clear() { count = 0; }
    void add(CMorvexActor* actor) {
        if (count < MAX_SET_ACTORS) actors[count++] = actor;
    }
};

class CMorvexSet {
public:
    // A room: an oriented box with its reverb room-size class.
    struct SRoom {
        CVector centre;
        CVector halfSize;
        CMatrix orientation;
        int32_t roomSize;
    };
    // A virtual director box: an oriented box and the director's group link.
    struct SVDBox {
        CVector centre;
        CVector halfSize;
        CMatrix orientation;
        int32_t groupLink;
    };

    // Every count 0, no geometry name, the defaults of each field below.
    CMorvexSet();
    // Frees the set's resources.
    ~CMorvexSet();
    CMorvexSet(const CMorvexSet&) = delete;
    CMorvexSet& operator=(const CMorvexSet&) = delete;

    // --- Resources and lists --------------------------------------------------------------
    // Frees the environment model, every camera's PVS list, the ground plane and the director's
    // depth thumbnails.
    void freeResources();
    // Rebuilds characters, enemies, targets, wayPoints and selfDrawn from actors (class tests
    // through the class registry).
    void buildActorLists();
    // Rebuilds the collision list: every actor whose collisionExempt flag is clear. The ray
    // queries' shape cache (below) starts again.
    void buildCollisionList();
    // The actor of that index in actors has run its step: its cached ray shape is made again
    // at its next ray query.
    void forgetRayShape(int32_t actorIndex);
    // Every cached ray shape is made again at its next query (each step, each list build).
    void forgetRayShapes() { ++rayShapeListBuild; }

    // --- The set file (.set text in the models folder) ---------------------------------------
    // Reads models\<name>, versions 0 to 28: the set is freed, filled, then its geometry (kept
    // when its name is unchanged), director tables and environment model are loaded. A file
    // that does not open stops with "CMorvexSet::Unable to open %s"; a refused line with
    // "CMorvexSet::load - Bad set file %s" (the reason recorded first); a missing geometry file
    // shows "Warning!  No .GEO file.  Press any key" and waits for one key. Besides the counts,
    // the reader refuses a water tile size that is not a positive number, a room size outside
    // the classes 0..MAX_ROOM_SIZE_CLASS and a reverb preset outside the sound system's table.
    void load(const char* name);
    // load without its fatal stops, for the editors: the file is read first into a scratch set
    // and only a file read whole is loaded. 1 when loaded; else 0 with the report in failure
    // ("Can't open models\<name>: <why>" or "Can't load models\<name>: line <n>: <reason>"),
    // this set and the shared state untouched.
    int tryLoad(const char* name, std::string* failure);
    // Writes models\<name> as version 28 through a temporary file ("CMorvexSet::Unable to save
    // output" when it cannot be created or committed, or when trySave refuses the set, its
    // report going first; the old file stays), then the director tables.
    void save(const char* name);
    // save without its fatal stop, for the editors. The text written is read back before it
    // replaces the old file: a set that its load would refuse, or whose geometry or camera names
    // would come back otherwise (a name that is not one word), is not saved, nor is a set
    // without geometry. 1 when saved; else 0 with the report in failure, naming the file ("Can't
    // create models\<name>", "Can't save models\<name>: ..."), the old file and the set
    // unchanged.
    int trySave(const char* name, std::string* failure);
    // Writes one line per file the loaded set needs to an open extract list: "data\<geometry>",
    // the environment model's files when it is used, then (after a forced rebuild of the
    // thumbnails) the .zth and .thm files, and per camera its backdrop image and palette
    // ("backdrop" when backdrop\<camera>.raw opens, else "art") and "backdrop\<camera>.fog". A
    // geometry name without an extension stops with "Unable to find ext in geomName".
    void geomName(std::FILE* stream);

    // --- Editor operations (defined by the set editor, editors/sets/) --------------------------
    // The set editor's "Import set": a scene chosen under models ("*.s3d") imported, then the
    // director tables and thumbnails of the new geometry deleted so that they are rebuilt. The
    // scene is read whole before the questions: a file the import refuses is an error box with
    // the import's text, the file and the reason, and the set stays as it was.
    void importSet();
    // Imports an S3D scene (version 103) from the open text file: the file read whole, the
    // questions, then the geometry, omni lights, spot lights and cameras chosen. Format faults
    // are fatal; more cameras or lights than a set holds, of the kinds chosen, are an error box.
    void importS3D(std::FILE* file);
    // Writes the lights and cameras to models\<geometry name without extension>.lc (version 1)
    // through a temporary file; a file that cannot be created or written shows the error box
    // "Can't create models\%s" (the set and the old file stay). A set without a geometry name
    // writes nothing: an error box says it has no geometry yet.
    void exportLC();
    // Reads and discards the obsolete block of versions 4 to 9: a label line, a count, and per
    // entry a line with a quoted name and a line count followed by that many lines.
    static void skipObsoleteSection(CSetFileReader& reader);

    // --- Neighbours of loading and saving -------------------------------------------------
    // The director's depth thumbnails: loaded from data\<name> (rendered and written when it is
    // missing), rebuilt (from an open file, or rendered), written, released.
    void loadZThumbs(const char* name);
    void buildZThumbs(std::FILE* file);
    void saveZThumbs(const char* name);
    void releaseZThumbs();
    // Recomputes the groups of overlapping director boxes.
    void groupDirectorBoxes();
    // Every voxel of the world geometry back to its static state; every path map invalidated.
    void clearObstacles();

    // --- The set's frame ------------------------------------------------------------------
    // The loading-screen step "Initializing scene"; the renderer camera prepared with the set's
    // fog and ambient; one renderer light per spot light (in set order) in masterSpotList, each
    // set up and holding its static shadows (far distance 9999.9, no PVS); no current camera.
    // A leftover entry stops with "CMorvexSet::initScene - Memory leakage detected in
    // masterSpotList", a 97th spot light with "CMorvexSet::initScene - Too many spotlights!".
    void initScene();
    // Destroys the renderer lights and empties masterSpotList, the restore arena and the
    // renderer camera's buffers.
    void resetLights();
    // A running camera hold ends at the director's next choice.
    void releaseHeldCamera();

    // --- Queries and settings ------------------------------------------------------------
    // Index of the first camera named name (case ignored), or -1.
    int32_t findCamera(const char* name) const;
    // The first spot light named name (case ignored) and its renderer light at the same place
    // of the master spot list; omni lights never match; both null when nothing matches.
    void findLight(const char* name, C3DSLight*& light, CMorvexLight*& renderLight);
    // The room-size class at a point: the first room containing it (faces inclusive), else
    // defaultRoomSize.
    int32_t getRoomSize(const CVector& point) const;
    // Camera ambient; reaches the renderer camera at once when the camera is current.
    void setCameraAmbient(int32_t index, float level);
    void setCameraAmbientByTag(int32_t tag, float level);
    // The director-enabled flag of a camera, or of every camera with the tag.
    void setCameraEnabled(int32_t index, int32_t on);
    void setCameraEnabledByTag(int32_t tag, int32_t on);
    // Starts the renderer camera's shake envelope (amplitude, seconds).
    void shakeCamera(float magnitude, float attack, float sustain, float decay);
    // The three 16.16 multipliers of actor light.
    void setActorLightScale(int32_t red, int32_t green, int32_t blue);
    // Makes the lens-flare textures and the 16 water textures current again.
    void reloadTextures();
    // The ray query's parameters back to their rest: no ignored actors, no character skipping,
    // exact models, ray type 0 (results and laser parameters stay).
    void resetRayQuery();

    // --- Collision and ray queries (sets/query*.cpp) ----------------------------------------
    // Each asks the world geometry (gRaytrace) and then the collision list's actors that are not
    // skipped (isIgnored; none while ignoreCount is -1). The answers go to the result fields.
    // Type 3 is fatal: "CMorvexSet::setRayType - use setRayTypeLaser".
    void setRayType(int32_t type);
    // Ray type 3 with the laser's four parameters, passed to the actors untouched.
    void setRayTypeLaser(int32_t p0, int32_t p1, int32_t p2, int32_t p3);
    // Skips the actor in every query; null, or after ignoreAllActors, does nothing. An 11th
    // entry is fatal: "CMorvexSet::ignore - ignore list is full".
    void ignore(CMorvexActor* actor);
    void ignoreAllActors();
    void ignoreCharacters();
    void useCollisionBoxesOnly();
    // Save / restore the whole query state on the program-wide stack (five saved states): "...
    // - stack full" on the sixth push, "... - stack empty" on a pop at depth 0.
    void pushRaytraceState();
    void popRaytraceState();
    // 1 when the actor takes no part in queries (characters skipped, or in the ignore list).
    int isIgnored(CMorvexActor* actor);
    // Fraction of start .. end at the first hit, 1.01 when none; hitPoint written on a hit only.
    float traceLine(const CVector& start, const CVector& end);
    // Actors only: the first hit strictly between tMin and tMax (fractions of start .. end), else
    // tMax.
    float traceActors(float tMin, const CVector& start, const CVector& end, float tMax);
    // The shape cache's key for the current query parameters (a new one when they changed), and
    // whether a segment of box cull surely misses the collision-list actor at position (type 0,
    // or a shape of type 1..3 whose world box it misses); the entry (rayShapes holds position)
    // is made first when stale.
    uint32_t currentRayShapeKey();
    bool rayMisses(int32_t position, CMorvexActor* actor, uint32_t key, const CBoundingBox3D& cull);
    int isLineBlocked(const CVector& start, const CVector& end);
    // 1 when the segment passes through a solid voxel of the world geometry (actors untested).
    int segmentHitsGeometry(const CVector& start, const CVector& end);
    // Height of the highest floor under the point (a disc of radius when above 0), world and
    // actors; spikes and cylinders are never floors.
    float getFloorHeight(const CVector& point, float radius);
    // Height of the first surface within 150 units above the point (point.y + 151.51 for none).
    float getCeilingHeight(const CVector& point);
    // Flight time in seconds under gravity (0, -32, 0) to the first hit, or -1 after 10 s.
    float traceTrajectory(const CVector& start, const CVector& velocity);
    // Fraction of the horizontal move at first contact of the vertical cylinder (bottom..top
    // absolute), 1.01 when free, at most -0.001 when it starts inside an actor's cylinder.
    float sweepCylinderXZ(float x, float z, float dx, float dz, float radius, float bottom,
                          float top);
    // The box's six faces (turned by rotation, moved by position) against the query: 1 when one
    // shortened the move.
    int intersectBoxCylinderXZ(SIntersectXZCylinder& query, const CBoundingBox3D& box,
                               const CVector& position, const CMatrix& rotation);
    // Every character of the character list gets a private copy of damage along the segment.
    void damageCharactersAlongSegment(const CVector& start, const CVector& end,
                                      const SDamageInfo& damage);
    // The actor's box made solid / back to static in the world voxels; every path map cleared.
    void addObstacle(CMorvexActor* actor);
    void removeObstacle(CMorvexActor* actor);
    // 1 below the set's water level (when not 0) or inside a water actor's box grown 10 down.
    int isUnderWater(const CVector& point);

    // --- Drawing through the set (world geometry and keyframed models) ----------------------
    // Projects count fixed-point vertices (three int32 x, y, z each, world units x 256 in the
    // current model frame) through the current camera into vertex-pool slots 0..count - 1, and
    // switches the renderer's clipping off when every vertex lies inside the view, on otherwise.
    // More than GLOBAL_VERTEX_COUNT stops with "CMorvexSet::rotateVerticies - tried to rotate %d
    // vertices, but GLOBAL_VERTEX_COUNT = %d". Then extendScreenBounds(count).
    void rotateVerticies(int32_t count, const int32_t* positions);
    // The summed light (16.16) at a 24.8 point, with an optional 16.16 unit normal: the
    // drawn actor's dynamic, spot and point lights (a pending light-source request is collected
    // first).
    int32_t getLightAt(const int32_t* point, const int32_t* normal);
    // The director shows the camera for the seconds (sets/director.cpp).
    void holdCamera(int32_t camera, float seconds);
    // Lights the vertex-pool slots 0..vertexCount - 1 of a model just rotated: polys are
    // polyCount triangles (packed triangles when faceKind is below 1) or face records (72 bytes
    // when faceKind is 4, else 60), positions the model's points (24.8, model frame), normals its
    // vertex normals (three int32 scaled to 65535 each) or null. The override modes, fixed
    // lighting, ignoreNormals and fixedLightMode apply (sets/vertexlight.cpp); nothing is lit
    // while a shadow is drawn. More than GLOBAL_VERTEX_COUNT stops with
    // "CMorvexSet::lightVerticies - tried to light %d vertices, but GLOBAL_VERTEX_COUNT = %d";
    // a packed list of more than 4000 triangles with "Too many normals on this packed tri list".
    void lightVerticies(int32_t vertexCount, int32_t polyCount, const int32_t* polys,
                        const int32_t* positions, int32_t faceKind, const int32_t* normals);
    // Records the light-source request of what is drawn next: its position, angles, box (minimum
    // and maximum, local) and matrix; with a null position, every light that is on. The other
    // pointers may be null (a null matrix is the identity). The lights are collected at the
    // next getLightAt.
    void setLightSources(const CVector* position, const CVector* angles, const CVector* boxMin,
                         const CVector* boxMax, const CMatrix* matrix);
    // Lights vertex-pool slot vertexIndex at the fixed-point point (world units x 256; with the
    // fixed-point normal, or none) and copies its red, green and blue to the next n - 1 slots.
    void lightVertexRun(const int32_t* point, const int32_t* normal, int32_t vertexIndex,
                        int32_t n);
    // The omni lights' colour at position + offset (world units) into the three colour words
    // of vertex-pool slot vertexIndex: each channel 0..255 in the colour words' 8.8 form, 128
    // without omni lights.
    void getOmniLightAt(const CVector& position, const CVector& offset, int32_t vertexIndex);

    // --- The frame, its drawing and the saved state (setframe.cpp, setrender.cpp, setdraw.cpp,
    // setmirror.cpp, setstate.cpp) ------------------------------------------------------------
    // Works out, for every camera, which lights it sees and their screen boxes (all lights for
    // lightIndex -1, else that one), drawing its progress; makes and destroys the renderer
    // lights itself when none exist.
    void precomuputeLightVisibility(int32_t lightIndex);
    // Once per simulation step and at each camera switch: each spot light's step, its "%son" /
    // "%soff" events ("off" wins) and the "moon" lights following heroOutsideDirectorBoxes.
    void process();
    // Once per simulation step: every actor's process by ascending processPriority (the levels
    // from -999999 below 999999), then the blast pass. A frame time of 0 only empties the
    // dynamic and point lists.
    void processActors();
    // A renderer light for this frame: ignored when off or already listed; a fifth stops with
    // "Too many dynamic lights!".
    void addDynamicLight(CMorvexLight* renderLight);
    // A point light for this frame (copied): ignored below strength 256 or past 100.
    void addPointLight(const SPointLight& pointLight);
    // A point light for the next light-buffer build (copied, with the current mirror number):
    // ignored while the mission is edited or past 100.
    void queueDeferredPointLight(const SPointLight& pointLight);

    // Switches to camera index and builds its background; "CMorvexSet::setCameraView - invalid
    // index: %d" outside 0..cameraCount - 1, "CMorvexSet::setCameraView - Too many omni lights"
    // at the 200th visible omni light.
    void setCameraView(int32_t index);
    // The static scene (the world geometry, environment model, sky, water, ground plane and
    // mirrors) drawn into whatever scene is open, out to farDistance world units; pvsMode 0
    // without the camera's visible-cube list, 1 with the camera's stored list (none stored: as
    // 2), 2 computing and storing it.
    void renderScene(float farDistance, int32_t pvsMode);
    // One frame; lightsPrepared 0 (the editors) registers the hero light and runs the shadow
    // passes first.
    void render(int32_t lightsPrepared);
    // The shadow passes of the frame (only while the game's shadow setting is on).
    void renderStaticLights();
    // The display list: the local hero first, then the drawn actors by squared distance.
    void buildDispList(int32_t mask);
    void renderCustomActors();
    void renderCustomActorsLate();
    void renderBackgroundActors(int32_t backgroundFlag);
    // The mirrors: glass with its mirror setting whose box shows; the 100th stops with
    // "CMorvexSet::buildMirrorList - Too many mirrors".
    void buildMirrorList();
    void beginMirror(int32_t index);
    void endMirror();
    // Render flags 31, the snapshot taken, the changed mark cleared.
    void initLightState(CMorvexActor* actor);
    // The current camera's panning flag; "CMorvexSet::isCameraPanning - no camera selected".
    int32_t isCameraPanning();
    void requestCameraRefresh();
    // setCameraView on the current camera, keeping avoidCamera; avoidTimer 0.
    void refreshCamera();
    // The renderer camera for a screen of height lines, then setCameraView on the current
    // camera (a and b are ignored).
    void resetCamera(int32_t a, int32_t b, int32_t height);
    // The debug overlay of the lights' shadow images and counts.
    void drawLightStats();
    // The hero light at the local hero's head (sets/setheroview.cpp): the point (0, 0.338,
    // 0.75) of its skeleton's "Bip01 Head" bone in world space, the bone's angles with 15
    // degrees more pitch, the hero's heading added and no bank, view value and far distance
    // 32.0, filter scale 1.0. Nothing without a local character whose skeleton has the bone.
    void placeHeroLight();
    // The frame from the local hero's head, drawn instead of render while the game's hero view
    // is on: the render camera at the head; with the plain head view the static scene alone
    // (draw mode 1, software, zoom 32.0, the head's angles); otherwise the hero light's shadow
    // scene, whose depth image is drawn centred at the brightness of the light at the head
    // (twice its size above 240 rows) while the hero's battery holds charge, else the frame is
    // cleared. Nothing without the head (placeHeroLight).
    void renderHeroView();

    // The routes by which actors submit geometry. drawPolygons: count 72-byte face records
    // (corners: vertex-pool index, u, v in 16.16) with the mode word (-1: the renderer's default
    // textured mode); drawLitTriangles: packed triangles with the pool's light values, shade the
    // mode word. Both draw nothing while the game's drawing is suppressed and draw
    // environment-mapped on "BACKGND.RAW" while its environment-map mode is on.
    void drawPolygons(const int32_t* polys, int32_t count, int32_t mode);
    void drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t shade);
    // Count faces of three projected pool indices (the renderer's index polygon layout,
    // SET_TRIANGLE_WORDS words) through the depth-polygon drawing, in the current colour word
    // (which carries the view slot byte); faces of the 72-byte face layout as depth faces; one
    // index face through the renderer's pixel-count test (1 when enough pixels pass). Inside a
    // mirror pass each goes to the mirror clipper of currentMirror instead.
    void drawTriangles(const int32_t* faces, int32_t count);
    void drawFaces(const int32_t* faces, int32_t count);
    int drawPolygon(const int32_t* face);

    // The set state block of a saved game, and its spot lights' on flags (values: room for 97
    // ints; element 0 the count). loadState stops with "Set saveState info is invalid version
    // %d" and warns when the camera count changed.
    void saveState(std::FILE* file);
    void loadState(std::FILE* file);
    void saveLightStates(int32_t* values);
    void restoreLightStates(const int32_t* values);

    // --- Vertex lighting, the virtual director and thumbnails -------------------------------
    // (sets/vertexlight.cpp) One vertex's colour into pool slot vertexIndex: fixedLightMode
    // (a normal is required: "CMorvexSet::lightVertexColor - Quick light mode with no normal"),
    // else the light at the point (0xffff with fullBright), the camera ambient, the omni colour
    // and the light scale, normalised by the background light while normaliseBackgroundLight is
    // set, through the intensity table. point 24.8, normal 16.16 or null.
    void lightVertexColor(const int32_t* point, const int32_t* normal, int32_t vertexIndex,
                          int32_t fullBright);
    // Adds the screen rectangle of the first count pool vertices to the camera that collects
    // dirty rectangles (none: nothing).
    void extendScreenBounds(int32_t count);
    // With a point (24.8): lights it once without a normal and gives its colour to every
    // following vertex (fixedLighting on); null switches that off.
    void setFixedLighting(const int32_t* point);
    // The renderer camera's gamma table, then the intensity table (gamma 16.16, 65536 = 1.0).
    void setGamma(int32_t gamma);
    // (sets/director.cpp) The director's camera choice for the hero (may be null) in mode 0
    // (spread over frames, the current camera favoured), 1 (all now, switch only to a better
    // camera) or 2 (all now, always the best, a hold cancelled): 1 when the camera switched.
    int chooseCamera(CMorvexActor* hero, int32_t mode);
    // Group of the first director box (index order) that holds the point, or -1.
    int32_t findDirectorGroup(const CVector& point);
    // The root box of a box's group (the path is compressed on the way).
    int32_t directorBoxRoot(int32_t box);
    // 1 when the point lies in the box (faces inclusive) / in any box of the box's group.
    int isPointInDirectorBox(int32_t box, const CVector& point);
    int isPointInDirectorGroup(int32_t box, const CVector& point);
    // Debug: the best cameras' depth thumbnails with their scores along the screen's bottom.
    void drawDirectorDebug();
    // (sets/thumbnails.cpp) Loads the picture thumbnails from data\<geometry>.thm, or (force,
    // or no usable file) builds them and the depth thumbnails and writes .thm and .zth.
    void buildThumbnails(int32_t force);

    // --- Fields, in this order ------------------------------------------------------------
    int32_t cameraCount;
    C3DSCamera cameras[MAX_SET_CAMERAS];
    int32_t lightCount;
    C3DSLight lights[MAX_SET_LIGHTS];
    char geometryName[SET_FILE_NAME_SIZE]; // the world geometry file, "" until one loads
    // Query results.
    CVector traceStart, traceEnd;
    CVector hitNormal;
    int32_t hitGroundType;
    CVector hitPoint;
    CMorvexActor* hitActor;
    int32_t hitActorPart, hitActorBone;
    float ambient; // 0..1
    SActorList actors;
    SActorList characters, enemies, targets, wayPoints, collisionList, selfDrawn;
    SFogParams fog;        // the set's default fog
    SFogParams currentFog; // the fog of the current camera
    int32_t outlinePass;
    int32_t defaultReverb;
    int32_t lightingOverride;
    int32_t lightsDisabled;
    int32_t ignoreNormals;
    int32_t noWater, noSky;
    int32_t useEnviroModel;
    char enviroModelName[ENVIRO_MODEL_NAME_SIZE]; // "none"
    int32_t groundPlane;
    int32_t version; // of the set file last read or written
    int32_t mirrorCount;
    CMorvexActor* mirrors[MAX_MIRRORS];
    int32_t heroOutsideDirectorBoxes;
    int32_t useWorldGeometry;
    char worldGeometryName[SET_FILE_NAME_SIZE]; // "none"
    // Fixed lighting of model viewers, the loading screen and the menu scene: with the mode on,
    // the direction (16.16) and ambient (16.16) replace the set's lights for vertex lighting.
    int32_t fixedLightMode;
    int32_t fixedLightDirection[3];
    int32_t fixedLightAmbient;
    int32_t zeroNormalTolerance;
    int32_t actorLightScale[3]; // 16.16
    float setScale;
    int32_t lightsEnabled;
    int32_t currentCamera, avoidCamera;
    float avoidTimer;
    int32_t heldCamera;
    float holdTime;
    int32_t defaultRoomSize;
    // Non-zero stops the animated lights from updating (a developer key switches it).
    int32_t lightFreeze = 0;
    int32_t roomCount;
    SRoom rooms[MAX_ROOMS];
    int32_t vdBoxCount;
    SVDBox vdBoxes[MAX_VD_BOXES];
    int32_t defaultGroundType;
    // Query parameters.
    int32_t rayType;
    int32_t laserParams[4];
    // The ray queries' shape cache (sets/query.cpp), by collision-list position: the actor, its
    // collision type and its shape's world box, made for the current key (the step or list
    // build, the ray type and the laser parameters) at the actor's placement then. A segment
    // passes over an actor whose cached box it misses without asking it; the entry is made
    // again when the key changes, the actor moves or turns, or it has run its step.
    struct SRayShape {
        CMorvexActor* actor = nullptr;
        uint32_t key = 0; // 0: never made
        int32_t type = 0;
        float placement[12] = {}; // location x, y, z and the matrix
        CBoundingBox3D box;
    };
    std::vector<SRayShape> rayShapes;
    std::vector<int32_t> rayShapeOfActor; // by index in actors: position in rayShapes, or -1
    uint32_t rayShapeKey = 1;
    uint32_t rayShapeListBuild = 0;                      // counts forgetRayShapes
    int32_t rayShapeKeyParams[6] = {-1, -1, 0, 0, 0, 0}; // list build, ray type, laser
    int32_t ignoreCount;
    int32_t ignoreCharactersFlag;
    CMorvexActor* ignoreList[MAX_IGNORED_ACTORS]; // the first ignoreCount are skipped
    int32_t collisionBoxesOnly;
    int32_t normaliseBackgroundLight;
    SActorList dispList; // the frame's display list, sorted by distance
    int32_t hasSky;
    char skyName[SET_FILE_NAME_SIZE];
    int32_t skyParam;
    CMorvexActor* currentMirror;
    int32_t cameraRefreshRequest;
    int32_t fixedLighting;
    int32_t fixedColour[3]; // 16.16
    int32_t weatherType;

    // The beam level of the set's fog: moving lights draw their visible beams only from 0.1 on.
    // No set file gives it a value, so it stays 0.0 and beams do not draw.
    float beamLevel = 0.0f;

    // The mirrors are drawn into shadow passes (the hero view clears it for its static scene).
    int32_t mirrorShadowing = 1;
    // The camera switch's light-less background pass runs: every vertex is drawn black.
    int32_t lightlessBackground = 0;

    // The wind, world units per second: cloth, smoke and litter drift with it. Nothing in the set
    // changes it; wind-blown actors set it.
    CVector windVector{0.0f, 0.0f, 0.0f};

private:
    // The water line and flag of a set file, which reach gWater only once the file is read.
    struct SWaterSettings {
        float height = 0.0f;
        float tileSize = 0.0f;
        int32_t transparent = 0;
    };
    // Fills the set from the file's text (nothing outside the set; the geometry name read goes to
    // geometry, the water to water).
    void readFile(CSetFileReader& reader, char (&geometry)[SET_FILE_NAME_SIZE],
                  SWaterSettings& water);
    void loadGeometry(const char* name);
    // The text of the file, version 28.
    void writeText(std::FILE* file) const;
    // Reads the open set file (named models\<name> in reports) into a scratch set with a trying
    // reader: true when it reads whole and, with expected, its geometry and camera names equal
    // expected's; else false with the reason in failure.
    static bool checkFile(std::FILE* file, const char* name, const CMorvexSet* expected,
                          std::string* failure);

    bool mScratch = false; // read only to check a file: owns none of the shared resources
};

// The single current set, and beside it the renderer camera through which it is drawn and the
// environment model. The world geometry is gRaytrace (scene/world/raytrace.h).
extern CMorvexSet gSet;
extern CMorvexCamera gSetCamera;
extern CKeyFramedModel gEnviroModel;

// The light lists of the frame: the renderer lights of the spot lights (in the set's order of
// spot lights) with their count. Empty until the set's frame builds them.
extern CMorvexLight* masterSpotList[MAX_SPOT_LIGHTS];
extern int32_t masterSpotCount;
// The frame's other light lists, valid from the actor pass (dynamic and point lights) or the
// camera switch (visible spot and omni lists) until the next.
constexpr int MAX_OMNI_LIGHTS = 199;
constexpr int MAX_DYNAMIC_LIGHTS = 4;
constexpr int MAX_POINT_LIGHTS = 100;
// The renderer lights of the spot lights the current camera sees, with each one's screen box
// for that camera (first and last column, first and last row).
extern CMorvexLight* visibleSpotList[MAX_SPOT_LIGHTS];
extern SLightBox visibleSpotBox[MAX_SPOT_LIGHTS];
extern int32_t visibleSpotCount;
// The omni lights the current camera sees (records of the set, not owned).
extern C3DSLight* omniList[MAX_OMNI_LIGHTS];
extern int32_t omniCount;
// The renderer lights actors registered for this frame (not owned).
extern CMorvexLight* dynamicList[MAX_DYNAMIC_LIGHTS];
extern int32_t dynamicCount;
// The point lights actors registered for this frame (copies).
extern SPointLight pointLightList[MAX_POINT_LIGHTS];
extern int32_t pointLightCount;
// The point lights queued while actors draw, each with the mirror number in force (0 outside
// mirrors); drawn and emptied at the next light-buffer build.
struct SDeferredPointLight {
    SPointLight light;
    int32_t mirror;
};
extern SDeferredPointLight deferredList[MAX_POINT_LIGHTS];
extern int32_t deferredCount;
// The deferred point lights drawn outside mirrors at the last light-buffer build: the frame's
// extra point lights for vertex lighting.
extern SPointLight extraPointList[MAX_POINT_LIGHTS];
extern int32_t extraPointCount;
// Forces the light buffer to be rebuilt in the next frame; every camera switch sets it.
extern int32_t lightBufferDirty;
// The actor whose process runs in the actor pass, else null.
extern CMorvexActor* gCurrentActor;

// The far distance of the static scene passes (world units).
constexpr float STATIC_FAR_DISTANCE = 9999.9f;
// A profiled time: clock ticks as milliseconds (ticks / 18 / 65536 x 1000), divided by the frame
// time in seconds (kept as milliseconds when the frame time is not above 0).
inline float profileMilliseconds(uint32_t ticks, float frameSeconds) {
    const float ms = float(ticks) / 18.0f / 65536.0f * 1000.0f;
    return frameSeconds > 0.0f ? ms / frameSeconds : ms;
}

// The scratch face normals of the vertex lighting (16.16).
extern int32_t gFaceNormals[MAX_FACE_NORMALS][3];
// The vertex lighting's world-space vertex normals (16.16) and positions (24.8) of the model
// being drawn, by vertex-pool index, and its light-source point (world units).
extern int32_t gVertexNormals[GLOBAL_VERTEX_COUNT][3];
extern int32_t gVertexPositions[GLOBAL_VERTEX_COUNT][3];
extern CVector gLightSourcePoint;

// The intensity table of vertex lighting (entry i = max(256, trunc(65536 x (i / 65536) ^
// gamma)), gamma 1.0 until setGamma).
constexpr int INTENSITY_TABLE_SIZE = 65536;
extern int32_t gIntensityTable[INTENSITY_TABLE_SIZE];
