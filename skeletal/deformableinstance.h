// deformableinstance.h - the deformable model instance: one animated copy of a shared deformable
// model. It is the motion controller of its skeleton's motion list; it turns the controller's
// state into a pose (an absolute model-space rotation and a uniform scale per bone, plus the root
// offset), the pose into one transform per bone, and the transforms into skinned points of one
// LOD (24.8 fixed point, on demand). It keeps the per-part visibility and texture-set choices.
//
// Positions are model space in world units. A branch is a bone and every bone below it; a
// negative branch means the whole skeleton. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "scene/floatmath.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"

class CBodyPart;
class CDeformableModel;
class CDeformableModelInstance;
class CModelDrawRoute;
class CMorvexActor;

constexpr int32_t INSTANCE_PARTS = 30; // part flags held per instance (a model's part limit)

// A pose record (also scratch for the pose queries).
struct SSavedPose {
    CVector rootOffset;
    CQuat boneRotations[MAX_BONES];
    float boneScales[MAX_BONES];
    CXform boneTransforms[MAX_BONES];
};

// Weight of an effect for one bone of a branch: (bone, branch, weight, depth of the bone below
// the branch, instance) -> the bone's weight. Lets a caller fade an effect along a chain.
using BoneWeightFn = float (*)(int32_t bone, int32_t branch, float weight, int32_t depth,
                               CDeformableModelInstance* instance);
// The default weight callback: the weight unchanged.
float defaultBoneWeight(int32_t bone, int32_t branch, float weight, int32_t depth,
                        CDeformableModelInstance* instance);

class CDeformableModelInstance : public CMotionController {
public:
    float scale = 1.0f;             // size factor; set before binding
    CVector boneOffsets[MAX_BONES]; // the model's bone origins; roots' scaled at binding
    CVector rootScale{1, 1, 1};     // the model's defaultRootOffsetScale x scale
    float baseBoneScales[MAX_BONES] = {};
    // The pose.
    CVector rootOffset{0, 0, 0};
    CQuat boneRotations[MAX_BONES];
    float boneScales[MAX_BONES] = {};
    // Model-space transform per bone, from the pose (computeBoneMatrices).
    CXform boneTransforms[MAX_BONES];
    int32_t partVisible[INSTANCE_PARTS] = {};    // non-zero: the part is drawn
    int32_t partTextureSet[INSTANCE_PARTS] = {}; // the texture set each part draws with
    int32_t pointsLOD = -1; // LOD whose skinned points are in pointList; -1 stale
    // Owned (tracked allocator): 24.8 points, sized for LOD 0's vertex count.
    int32_t (*pointList)[3] = nullptr;
    CBoundingBox3D bounds;     // model-space box of the first pose, grown 5 % per side
    int32_t poseMode = 0;      // branch evaluation: 0 replace, 2 add the motion's change
    CVector movement{0, 0, 0}; // accumulated canceled movement; the owner reads and clears it
    char modelName[80] = {};
    CDeformableModel* modelPtr = nullptr; // not owned

    CDeformableModelInstance();
    ~CDeformableModelInstance() override;
    CDeformableModelInstance(const CDeformableModelInstance&) = delete;
    CDeformableModelInstance& operator=(const CDeformableModelInstance&) = delete;

    // The frame of targetMotion whose pose lies nearest (bone origins) to motion at time; -1 when
    // the target has no frame.
    int32_t findPatchToFrame(int32_t motion, float time, int32_t targetMotion) override;
    // movement += factor x getMovementBetween(from, to).
    void accumulateMovement(float from, float to, float factor) override;

    // Binding and model access.
    // Names the model (unbound), every part visible with texture set 0, points stale.
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
    // Binds the model manager's model of the instance's name.
    void preCache();
    // Binds the model: motion list, scales, offsets, point list, first-pose bounds, pose.
    void bindModel(CDeformableModel* model);
    // The bound model; fatal when none is bound (naming the model when it has a name).
    CDeformableModel* getModelPtr() const;
    CSkeleton* getSkeleton() const;
    // One point per vertex of LOD 0 (the old list freed); points stale.
    void allocPointList();
    void freePointList();
    // Every part visible and on texture set 0.
    void markAllPartsVisible();
    // Every part on texture set 0; the visibility stays.
    void clearPartFlags();

    // Pose.
    void resetPose();
    void evaluatePose(int32_t motion, float time, int32_t branch);
    void blendPose(int32_t motion, float time, float weight, int32_t branch,
                   BoneWeightFn weightCallback);
    void computePose();
    void updatePose();
    void setPoseFrame(int32_t motion, float time);
    void blendToSavedPose(const SSavedPose& pose, float weight, int32_t branch,
                          BoneWeightFn weightCallback);
    void blendToPose(const CQuat* rotations, const CVector& offset, float weight, int32_t branch,
                     BoneWeightFn weightCallback);
    void blendBranchToRotation(const CQuat& rotation, float weight, int32_t branch,
                               BoneWeightFn weightCallback);
    void aimBranchAt(const CVector& target, float weight, int32_t branch, const CQuat& base,
                     BoneWeightFn weightCallback);
    void rotateBranch(const CQuat& rotation, float weight, int32_t branch,
                      BoneWeightFn weightCallback);
    void setBranchRotation(const CQuat& rotation, int32_t branch);
    void scaleBranch(float factor, int32_t branch);
    void savePose(SSavedPose& pose) const;
    void restorePose(const SSavedPose& pose);
    // Pose records, the instance's own pose untouched.
    void poseAtTime(int32_t motion, float time, SSavedPose& pose) const;
    void computePoseMatrices(SSavedPose& pose) const;
    void interpolatePoses(SSavedPose& out, const SSavedPose& from, const SSavedPose& to,
                          float t) const;

    // Bone transforms and queries.
    void computeBoneMatrices();
    // A bone's transform computed from the pose (not the stored transforms); a negative bone
    // gives the identity rotation at the root offset.
    CXform getBoneMatrix(int32_t bone) const;
    CVector getBonePosition(int32_t bone) const;
    // The translation of the stored transform.
    CVector getBoneOrigin(int32_t bone) const { return boneTransforms[bone].getTranslation(); }
    void translatePose(const CVector& v);
    // The parent end of the bone segment nearest the point (0 when no bone has a parent).
    int32_t findNearestBone(const CVector& point) const;
    // The box of the flag-2 bone boxes under the stored transforms.
    void getBoundingBox(CBoundingBox3D& box) const;
    // Canceled movement between two absolute frame positions, times the root scale.
    CVector getMovementBetween(float from, float to) const;
    CVector getMotionMovement(int32_t motion, float fromTime, float toTime) const;

    // Skinning.
    // The LOD skinned by the bone transforms into the point list; points LOD = lod.
    void deformVerticies(int32_t lod);
    CVector getDeformedVertex(int32_t lod, int32_t vertex) const;

    // Drawing (skeletal/deformabledraw.cpp). lod -1 chooses by the instance's bounds; lit
    // non-zero lights the vertices by the set's lights, otherwise (when renderFlags is negative
    // or its bit 0x100 is clear) they take the set's flat light; then renderPolygons.
    // A route (may be null: the set's) receives the polygons (tests record them).
    void draw(int32_t lod, int32_t renderFlags, int32_t lit, int32_t keepTexture,
              CModelDrawRoute* route = nullptr);
    // The model operations on the instance's points, skinned first when pointsLOD is not lod.
    void rotateVertices(int32_t lod);
    void lightVertices(int32_t lod);
    void setFlatLight(int32_t lod);
    // The model operations on pointsLOD with the instance's part tables; fatal when no points
    // were skinned since the pose last changed.
    void renderPolygons(int32_t renderFlags, int32_t keepTexture, CModelDrawRoute* route = nullptr);
    void outlinePolygons();
    void drawSkeleton(int32_t colour, int32_t flags);
    void drawBoneNames();
    // Texture coordinates around the y axis into the pool entries of the points: u = uBase plus
    // the point's angle about y (one turn 2^24), v = vBase plus its height above the lowest
    // point scaled to 2^24 over the points' height. Fatal without skinned points.
    void computeCylindricalUVs(int32_t uBase, int32_t vBase);

    // --- Cutting, shattering and the exact ray test (skeletal/dismember.cpp) -----------------
    // With a body part: cuts the part into it from LOD 1 (LOD 0 for a one-LOD model; finer
    // while the LOD is shadow-only), skinned first when needed. In every case the part is
    // hidden.
    void dismemberPart(CBodyPart* bodyPart, int32_t part);
    // createBodyPart at the place, dismemberPart, then the part's launch.
    CBodyPart* dismemberIntoBodyPart(int32_t part, const CVector& position, const CVector& angles,
                                     const CVector* velocity, const CMorvexActor* scaleSource);
    // The exact ray test of from .. to (model space) on LOD lodCount - 2 (at least 0) with the
    // instance's visibility: the fraction of the first hit, or EXACT_RAY_MISS.
    float rayIntersect(const CVector& from, const CVector& to);
    // The visible skin of the LOD broken into glass shards at the place.
    void shatter(const CVector& position, const CVector& angles, int32_t lod);

private:
    // Every bone of the skeleton in index order that lies in the branch, with its depth.
    template <typename Fn>
    void forBranch(int32_t branch, Fn fn) const;
    // Bone count of the bound skeleton.
    int32_t bones() const;
    // The interpolated root offset of the skeleton's frames, times the root scale.
    CVector interpolatedRoot(int32_t frameA, int32_t frameB, float t) const;
    // getBlendFrames for a motion of the skeleton's list (fatal outside it).
    void blendFrames(int32_t motion, float time, int32_t& a, int32_t& b, float& t) const;
    // True when the skeleton's list has a motion to pose from.
    bool hasMotions() const;
};

// The answer of the exact ray test for no hit.
constexpr float EXACT_RAY_MISS = 1.01f;

// The last hit of CDeformableModel::exactRayTrace: written only when a hit improves on the best
// of that call; read right after a call that reported a hit.
struct SExactRayHit {
    int32_t part = -1;
    CVector normal{0.0f, 0.0f, 0.0f}; // the hit triangle's negated plane normal (model space)
    int32_t lod = -1;
    int32_t triangle = -1;
};
extern SExactRayHit gExactRayHit;
