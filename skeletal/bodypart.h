// bodypart.h - CBodyPart, a severed piece of a character's skinned mesh: an actor of its own that
// owns a copy of the cut triangles (fixed point, 256 per world unit, centred on its origin after
// launch), tumbles as a rigid box, hurts what it flies into, drips blood, may burn (at most two
// fires), carries up to three keyframed models (stakes), can be carried and thrown and, once at
// rest, is baked into the set's static background. Saved with the mission (version 5).
//
// Ownership: the part owns its geometry, its fires' flames and its models' instances. The
// carrier is a pointer into the mission's actor list. Main thread only.
//
// Fatal reports: "Can't create body part!", "CBodyPart::setCounts - out of memory for vertices -
// vertexCount = %d", "CBodyPart::setCounts - out of memory for triangles - triCount = %d", "Too
// many body part textures!". A stored block with bad counts or indices is refused through the
// actor format's property error.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/rigidbox.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedinstance.h"
#include "weapons/flame.h"

constexpr int32_t BODY_PART_MAX_TEXTURES = 10;
constexpr int32_t BODY_PART_MAX_MODELS = 3;
constexpr int32_t BODY_PART_MAX_FIRES = 2;
constexpr int32_t BODY_PART_MAX_VERTICES = 20000; // the set's transform buffer (GLOBAL_VERTEX_COUNT)
constexpr int32_t BODY_PART_FACE_WORDS = 15;      // the renderer's 60-byte textured triangle
constexpr float BODY_PART_WEIGHT = 5.0f;
constexpr float BODY_PART_DAMAGE_SPEED = 3.0f; // faster boxes hurt what they meet

// One triangle in the renderer's 60-byte face layout (raster/pipeline3d.h): word 0 unused, word
// 1 the corner count (3), words 2..5 the face plane, then per corner (vertex index, u, v), u and
// v 16.16 texels.
struct SBodyPartTriangle {
    int32_t words[BODY_PART_FACE_WORDS];
    int32_t& corner(int k) { return words[6 + 3 * k]; }
    int32_t& u(int k) { return words[7 + 3 * k]; }
    int32_t& v(int k) { return words[8 + 3 * k]; }
};

// A keyframed model carried along (a stake that stuck in the severed limb).
struct SBodyPartModel {
    CVector localPosition{0.0f, 0.0f, 0.0f}; // part frame
    CVector localAngles{0.0f, 0.0f, 0.0f};   // pitch, bank, heading; part frame
    CKeyFramedModelInstance instance;
};

// A fire on the part; the flame is no member of the mission's list: the part keeps it at the
// fire's world point.
struct SBodyPartFire {
    CVector localPosition{0.0f, 0.0f, 0.0f}; // part frame
    CFlame flame;
};

class CBodyPart : public CMorvexActor {
public:
    CBodyPart();

    // --- Overrides, in slot order --------------------------------------------------------------
    void setup() override;
    // One frame: blood while moving or carried, the box's physics while simTimer lasts (hurting
    // what a box faster than 3.0 meets), the fires.
    void process() override;
    int render() override;
    int renderTransparent() override;
    void renderBackground(int rebuilding) override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override; // 0: collision queries ignore it
    int getStickShape() override;                          // 0 once in the background
    void getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim) override;
    int getPickupType(CMorvexActor* taker) override; // 3, unless in the background or refused
    void setCarrier(CMorvexActor* carrier) override;
    // Released: the box set up again at rest with 10 s of physics; a throw velocity spins it
    // about x at 3 pi rad/s.
    void dropAt(const CVector* velocity) override;
    CMorvexActor* getCarrier() override;
    SActorType* getActorType() override;
    void slew() override;
    // The editor's placement: a model and the parts to cut off it; 0 when cancelled.
    int editorCreate() override;
    ~CBodyPart() override;
    void archive() override;

    // --- Operations ------------------------------------------------------------------------
    // Sets both counts, keeping what fits; (0, 0) frees the geometry.
    void setCounts(int32_t newVertexCount, int32_t newTriCount);
    // Index of the texture of that name (case ignored), added when new.
    int32_t findOrAddTexture(const char* textureName);
    // Attaches a keyframed model at a local place (a fourth is ignored); loaded at once.
    void addModel(const char* modelName, const CVector& localPosition, const CVector& localAngles);
    // Starts a fire at the local point (a third is ignored) and chars the part.
    void ignite(const CVector& localPosition);
    // Centres and orients the geometry, computes normals and starts the physics.
    void launch();
    // From the geometry as it stands: the local box, the face planes and the vertex normals.
    // launch ends with it; a stored part, launched when it was made, is read back with it
    // alone, so that it loads where and as it was saved.
    void finishGeometry();
    // The box set up around the geometry, moving at launchVelocity and spinning at random.
    void startMoving();
    // The 144-candidate search for the orientation with the smallest x/y extent; returns the
    // corners (integer, 256 per unit) in the chosen frame and turns the geometry into it.
    void findCompactOrientation(int32_t minimum[3], int32_t maximum[3]);
    // Turns the geometry by the angles (pitch, heading, bank) keeping it in place in the world.
    void rotateGeometry(const CVector& angles);
    // The box set up as a cuboid around the geometry (weight 5.0), awake.
    void setupSimBox();
    // Draws the triangles under the current transform with the renderer mode (-1 the default).
    void drawGeometry(int32_t mode);
    // The fires' frame step.
    void processFires(float dt);
    void dripBlood();
    // True (and the part removed from play) when the geometry is degenerate.
    bool removeWhenDegenerate();

    // Fields, in this order, after the actor base.
    int32_t renderInBackground = 0; // 0 per frame, 1 chosen, 2 in the background
    CBoundingBox3D boundingBox;     // local, world units
    int32_t vertexCount = 0;
    int32_t (*vertices)[3] = nullptr; // owned, 256 per unit
    int32_t (*normals)[3] = nullptr;  // owned, unit length 65535
    int32_t triCount = 0;
    SBodyPartTriangle* triangles = nullptr; // owned
    int32_t* triangleTextures = nullptr;    // owned, indices into textures
    int32_t textureCount = 0;
    // Names of up to 63 characters: a dismembered model's texture names are that long.
    STextureRef textures[BODY_PART_MAX_TEXTURES];
    CVector launchVelocity{0.0f, 0.0f, 0.0f};
    int32_t modelCount = 0;
    SBodyPartModel models[BODY_PART_MAX_MODELS];
    int32_t fireCount = 0;
    SBodyPartFire fires[BODY_PART_MAX_FIRES];
    int32_t dontUseNormals = 0;
    int32_t transparentGeometryFlag = 0;
    int32_t bloodType = 0;
    float simTimer = 5.0f;
    int32_t transparentShade = 65535;
    int32_t dontPickMeUp = 0;
    float fireTimer = 0.0f;
    CBox simBox;
    CMorvexActor* carriedByActor = nullptr;
    int32_t visible = 0;
};

// Factory of the actor registry.
CMorvexActor* createCBodyPart();

// A new body part in the mission at the position and angles of the cutting character, with
// the velocity (null: 10 units per second upward at a random elevation in pi/4..pi/2 and a
// random heading), the scale words of scaleSource (may be null) and the three flags. The
// caller fills the geometry and launches it.
CBodyPart* createBodyPart(const CVector& position, const CVector& orientation,
                          const CVector* velocity, const CMorvexActor* scaleSource,
                          int32_t dontUseNormals, int32_t transparentGeometryFlag,
                          int32_t bloodType);
