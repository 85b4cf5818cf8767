// cloth.h - cloth hung on a skinned character: a keyframed mesh whose vertices a mass-and-link
// simulation moves each frame (locked vertices follow the skin, the others swing under weight,
// the character's motion and turning, the set's wind, a floor and collision cylinders on the
// skeleton's bones), its .cth text file in the "models" folder, and the list of up to 10 cloths a
// character wears.
//
// Positions live in the anchor's frame (the character's model frame: x right, y up) in world
// units; the mesh keeps them as integers at 256 per unit. Fixed sizes: 800 mesh vertices, 15 links
// a vertex, 100 locked vertices, 50 cylinders, 5 skin detail levels. Failures are fatal reports;
// a .cth file that is refused records why first (foundation/failreason.h). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/vecmath.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmodel.h"

class CDeformableModelInstance;

constexpr int32_t CLOTH_MAX_VERTICES = 800;
constexpr int32_t CLOTH_MAX_LINKS = 15; // a 16th is fatal
constexpr int32_t CLOTH_LINK_SLOTS = 16;
constexpr int32_t CLOTH_MAX_LOCKED = 100;
constexpr int32_t CLOTH_MAX_BONES = 50;
constexpr int32_t CLOTH_SKIN_LODS = 5;
constexpr int32_t CLOTH_SKIN_BONES = 3;
constexpr int32_t CLOTH_BONE_NAME_SIZE = 20; // 19 characters
constexpr int32_t CLOTH_FILE_VERSION = 3;    // written; 1 to 3 are read
constexpr float CLOTH_NO_FLOOR = 9999.0f;    // a floor at or above this is none

// Approximate roots on the bit pattern of a float, without refinement: sqrt(4) = 2, sqrt(2) =
// 1.5, 1/sqrt(4) = 0.5, 1/sqrt(2) = 0.75.
float approxSqrt(float x);
float approxInvSqrt(float x);

// The roots a cloth step takes: the approximations, or the library's (the benchmark's reference).
struct SApproxRoots {
    static float root(float x) { return approxSqrt(x); }
    static float invRoot(float x) { return approxInvSqrt(x); }
};
struct SExactRoots {
    static float root(float x);
    static float invRoot(float x);
};

// One mesh vertex of the simulation.
struct SClothVertex {
    CVector position, force, acceleration, velocity;
    int32_t linkCount;               // 0..15
    int32_t links[CLOTH_LINK_SLOTS]; // vertex indices
    int32_t locked;                  // non-zero: follows the skin (or a grabbing cylinder)
    float restLengths[CLOTH_LINK_SLOTS];
    int32_t touchingBody, onFloor; // this step
    CVector restPosition, previousPosition;
    int32_t grabBone;  // the cylinder holding it, or -1
    int32_t skinCount; // 0..3
    int32_t skinBones[CLOTH_SKIN_BONES];
    CVector skinOffsets[CLOTH_SKIN_BONES]; // bone-local
    float skinWeights[CLOTH_SKIN_BONES];
};

// A collision cylinder on a skeleton bone: elliptic (xRadius along its x axis, yRadius along its
// y axis), running along its z axis from 0 to length.
struct SClothBone {
    char name[CLOTH_BONE_NAME_SIZE]; // the skeleton bone
    float xRadius, yRadius;
    CVector offset;       // in the bone's frame
    float angles[3];      // p, b, h in the bone's frame
    float lengthOverride; // above 0: replaces the bone's length
    float invXRadius, invYRadius;
    int32_t skeletonBone; // -1 until oriented on a skin
    float length;
    CXform localXform;         // the cylinder relative to its skeleton bone
    float worldRotation[3][3]; // columns: the cylinder's x, y, z axes in the cloth frame
    CVector worldOrigin;
};

class CCloth : public CKeyFramedModel {
public:
    // Empty: no mesh, no processing order, no cylinders, one-sided.
    CCloth();
    ~CCloth();
    CCloth(const CCloth&) = delete;
    CCloth& operator=(const CCloth&) = delete;

    // --- The .cth file (models folder) -------------------------------------------------------
    // Reads models\<name> (versions 1 to 3), loads its mesh and selects the mesh's textures once.
    // The mesh name is its whole line, blanks at either end trimmed.
    // Fatal: "CCloth::load - Unable to open file %s"; "%s is version %d, this .EXE is old and can
    // only handle up to version %d"; a file beyond the fixed sizes, with a line that does not
    // give its values, a weight or gravity of 0 or less (the step divides by both) or a locked
    // index outside the mesh: "CCloth::load - Bad cloth file %s", the reason recorded first.
    // These are refusals an editor takes as a report (foundation/readstop.h).
    void load(const char* name);
    // Writes models\<name> as version 3 through a temporary file (the old file stays when the
    // save fails): "CCloth::save - Unable to open file" when it cannot be written. A parameter
    // is written "%f", or with nine significant digits where "%f" would not read back as the
    // same value. A cloth that load would refuse (weight or gravity not above 0, a mesh name
    // with a blank at an end) is not written: "CCloth::save - Can't save %s: <reason>".
    void save(const char* name);
    // save without its fatal stop, for the editors: 1 when saved; else 0 with the report
    // (naming the file) in failure, the old file left as it was.
    int trySave(const char* name, std::string* failure);
    // The cloth of a keyframed mesh: its textures selected, opaque, double-sided, nothing locked,
    // no cylinders, the default parameters, rest positions from the mesh. Fatal with
    // tryCreateFromModel's report.
    void createFromModel(const char* meshName);
    // createFromModel without its fatal stop, for the editors: the mesh is first tried apart, so
    // a refused one leaves this cloth as it was. 1 when made; else 0 with the report in failure,
    // "CCloth::createFromModel - Can't make cloth of <mesh>: " and the reason (more than 800
    // vertices; a vertex that would hang from more than 15 neighbours, "Too many connecting
    // verticies"). A mesh file that does not load stops as CKeyFramedModel::load does.
    int tryCreateFromModel(const char* meshName, std::string* failure);
    // The processing order for the mesh's vertices (vertices beyond 800 are refused by the
    // callers); fatal "CCloth::allocMemory - Out of memory".
    void allocMemory();

    // --- Simulation ---------------------------------------------------------------------------
    // Each vertex's links to its neighbours at its height or above, with their rest lengths
    // from the current positions; fatal "Too many connecting verticies" for a 16th.
    void buildConnections();
    // The rest shape on the anchor (position, pitch / heading / bank). With a skin instance the
    // cloth is moved by the skin model's bias, the locked vertices are bound to their nearest skin
    // vertices and the cylinders oriented on the skeleton (the instance's pose is restored).
    void reset(const CVector& anchorPos, const CVector& anchorAngles,
               CDeformableModelInstance* instance);
    // One step of dt seconds (at least 0.01) with the floor at world height floorY (9999 or
    // more: none); with an instance the locked vertices and cylinders follow its pose.
    void collide(const CVector& anchorPos, const CVector& anchorAngles, float dt, float floorY,
                 CDeformableModelInstance* instance);
    // The same step with the roots given (collide takes the approximations).
    template <typename Roots>
    void collideWith(const CVector& anchorPos, const CVector& anchorAngles, float dt, float floorY,
                     CDeformableModelInstance* instance);
    // Cylinder i on its skeleton bone (the instance's rest pose); fatal "Can't orient bone with
    // no children!" for a bone without children, and the skeleton's own stop for a missing bone.
    void orientBone(int32_t cylinder, CDeformableModelInstance* instance);
    // Cylinder i's frame in the cloth frame from the instance's current bone matrix.
    void updateBone(int32_t cylinder, CDeformableModelInstance* instance);
    // The floor, the links and the cylinders on one vertex.
    void constrainVertex(int32_t vertex);
    template <typename Roots>
    void constrainVertexWith(int32_t vertex);

    // --- Holding ------------------------------------------------------------------------------
    // Locks the vertex to the far end of the named cylinder; fatal "CCloth::grabCloth - Can't
    // find bone %s".
    void grabCloth(const char* boneName, int32_t vertex);
    void unlockVertex(int32_t vertex);

    // --- Drawing, after the skin was drawn ---------------------------------------------------
    // The skin's lit light values at the locked vertices' skin vertices. Fatal "CCloth::
    // saveJoinedLight - Can't save light with no model!" and "CCloth::saveJoinedLight - Model
    // wasn't drawn".
    void saveJoinedLight(CDeformableModelInstance* instance);
    // The mesh through the set's camera and lighting: nothing below transparency level 1000 (of
    // 65535), translucent below 63000, the locked vertices in the skin's light when an instance
    // is given, both sides of each face when double-sided.
    void drawJoined(CDeformableModelInstance* instance);
    // Cylinder i as two 12-sided rings (radii xRadius, yRadius) at heights 0 and length and the
    // 12 lines between them, in colour; with axisCross its axes as a 3D cross of size xRadius +
    // yRadius. Drawn in the cloth's frame; uses the vertex pool's last slots. The cloth editor's
    // (defined in editors/skeletal/clotheditor.cpp).
    void drawBone(int32_t cylinder, int32_t colour, int32_t axisCross);

    // --- Fields, in this order ----------------------------------------------------------------
    SClothVertex vertices[CLOTH_MAX_VERTICES];
    float weight = 0.125f;
    float gravity = 32.0f; // mass = weight / gravity
    float dampen = 0.9f;
    float spring = 0.005f;
    float bodyFriction = 0.5f;
    float floorFriction = 0.5f;
    float windArea = 0.05f;
    float momInert = 0.15f;
    int32_t doubleSided = 0;
    float transparency = 1.0f; // 0..1, 1 opaque
    int32_t collideBoneCount = 0;
    SClothBone bones[CLOTH_MAX_BONES];
    int32_t lockedVertexCount = 0;
    int32_t lockedVertexList[CLOTH_MAX_LOCKED] = {};
    int32_t lodLinks[CLOTH_SKIN_LODS][CLOTH_MAX_LOCKED] = {};
    int32_t joinedLight[CLOTH_MAX_LOCKED][3] = {};
    int32_t* vertexOrder = nullptr; // owned (debug allocator): one entry per mesh vertex
    float invTimeStep = 0.0f;
    float floorHeight = 0.0f;
    CVector anchorPosition{0.0f, 0.0f, 0.0f};
    CVector anchorOrientation{0.0f, 0.0f, 0.0f};
    int32_t fileVersion = 0;
    CVector gust{0.0f, 0.0f, 0.0f};

private:
    // The eight parameters' defaults.
    void setDefaults();
    // Rest positions (and positions) from the mesh: vertex x 1/256.
    void setRestFromMesh();
    // The mesh's vertices from the positions, x 256 to the nearest integer.
    void writeMesh();
    // Mesh vertex count within the simulation's reach.
    int32_t simVertexCount() const;
    // Reads the open file of models\<name>.
    void readFile(std::FILE* file, const char* name);
    // Loads the mesh into this cloth and links its vertices: true when a cloth can be made of
    // it, else false with the report in failure.
    bool meshFits(const char* meshName, std::string* failure);
    // buildConnections without its stop: -1, or the vertex that would take a 16th link (the
    // links then stop there).
    int32_t linkVertices();
    // The faces drawn once, lit, with the joined light on the locked vertices.
    void lightAndDraw(const SKeyFramedPoly* faces, int32_t count, int32_t mode,
                      CDeformableModelInstance* instance);
};

// "models\<mesh name>", then the mesh's texture lines, to an open extract list.
void writeClothDependencies(CCloth* cloth, std::FILE* stream);

constexpr int CLOTH_LIST_MAX = 10;  // cloths a list holds
constexpr int CLOTH_NAME_SIZE = 40; // bytes of a cloth file name (39 characters)

// The cloths a character wears: their .cth names and, once loaded, the cloths (owned).
class CClothList {
public:
    int32_t count = 0;
    char names[CLOTH_LIST_MAX][CLOTH_NAME_SIZE] = {};
    CCloth* cloths[CLOTH_LIST_MAX] = {};

    CClothList() = default;
    ~CClothList();
    CClothList(const CClothList&) = delete;
    CClothList& operator=(const CClothList&) = delete;
    // The cloths move with the names.
    CClothList(CClothList&& other) noexcept;
    CClothList& operator=(CClothList&& other) noexcept;

    // Appends a name, no cloth yet. Fatal "CClothList::add - list is full" with 10; a name of 40
    // characters or more stops with "CClothList::add - Bad cloth name %s", the reason first.
    void add(const char* name);
    // Removes entry index and its cloth; fatal "CClothList::remove - invalid index" outside
    // 0..count - 1.
    void remove(int index);
    // No names and no cloths (the cloths destroyed).
    void clear();
    // A fresh cloth for every name, loaded from its file; fatal "CClothList::load - out of memory
    // for CCloth object." when one cannot be made.
    void load();
    void reset(const CVector& anchorPos, const CVector& anchorAngles,
               CDeformableModelInstance* instance);
    void collide(const CVector& anchorPos, const CVector& anchorAngles, float dt, float floorY,
                 CDeformableModelInstance* instance);
    // With an instance every cloth first takes the skin's light; then every cloth draws.
    void draw(CDeformableModelInstance* instance);
};
