// deformable.h - the deformable (skinned) model: the shared geometry of a skinned creature (up to
// five levels of detail of vertices weighted to at most three bones and textured triangles, named
// parts with their cap triangles, texture sets, the bone origins of the home pose) and its text
// file, the .dfm of the "models" folder; the skinning of a level of detail.
//
// Vertices are bone-local positions in world units, one per bone of the vertex; skinned points
// are 24.8 fixed point (256 per world unit, rounded to nearest). Models are loaded once by the
// model manager (skeletal/modelmanager.h) and shared by every instance
// (skeletal/deformableinstance.h). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/vecmath.h"
#include "raster/driverabi.h"
#include "raster/texturecache.h"
#include "scene/floatmath.h"
#include "skeletal/modelmanager.h"
#include "skeletal/skeleton.h"

class CBodyPart;
class CBoneStructure;
class CModelDrawRoute;
class LodMesh;
struct SModelBuildProject;

constexpr int32_t MAX_MODEL_LODS = 5;
constexpr int32_t MAX_TEXTURE_SETS = 5;
constexpr int32_t MAX_MODEL_TEXTURES = 80; // per texture set
constexpr int32_t MAX_MODEL_PARTS = 30;
constexpr int32_t MAX_ADJACENT_PARTS = 4;
constexpr int32_t MAX_VERTEX_BONES = 3;
constexpr int32_t MAX_LOD_VERTICES = 65536; // triangle corners are 16-bit indices
constexpr int32_t PART_NAME_SIZE = 32;      // bytes of a part name, NUL included
constexpr int32_t MODEL_NAME_SIZE = 80;     // bytes of the model's and the skeleton file's name
constexpr int32_t DFM_VERSION = 7;          // written; 1 to 7 are read

class CDeformableModel {
public:
    // One vertex: its bones and, per bone, the weight and the vertex's position in that bone's
    // frame. A vertex with one bone ignores its weight.
    struct SVert {
        uint8_t boneCount;                   // 1..3
        uint8_t boneIndex[MAX_VERTEX_BONES]; // as many used as boneCount says
        float weight[MAX_VERTEX_BONES];
        CVector boneLocal[MAX_VERTEX_BONES];
    };
    // A named group of triangles. In each LOD the regular triangles are grouped by part in part
    // order, then the cap triangles the same way; the per-part counts add up to the LOD's.
    struct SPart {
        char name[PART_NAME_SIZE];
        int32_t triCount[MAX_MODEL_LODS];
        int32_t capTriCount[MAX_MODEL_LODS];
        int32_t adjPartCount;                    // 0..4
        int32_t adjPartList[MAX_ADJACENT_PARTS]; // written and read, not used by the game
        int32_t dominantBone;                    // the bone that moves the part most
    };
    // When a LOD may be drawn: below pixelHeight of projected size; a non-zero shadowOnlyFlag
    // marks a LOD that only casts shadows.
    struct SLodSwitch {
        int32_t pixelHeight;
        int32_t shadowOnlyFlag;
    };

    int32_t lodCount = 0; // 0..5; LOD 0 the finest
    SLodSwitch lodSwitch[MAX_MODEL_LODS] = {};
    int32_t vertexCount[MAX_MODEL_LODS] = {};
    SVert* vertexList[MAX_MODEL_LODS] = {}; // owned
    int32_t triCount[MAX_MODEL_LODS] = {};
    int32_t capTriCount[MAX_MODEL_LODS] = {};
    // Owned: triCount regular triangles followed by capTriCount cap triangles; u and v are
    // whole texels.
    SPackedTriangle* triList[MAX_MODEL_LODS] = {};
    int32_t* triTexture[MAX_MODEL_LODS] = {}; // owned; per triangle, its texture within a set
    int32_t* capTriPart[MAX_MODEL_LODS] = {}; // owned; per cap triangle its matching part; or none
    int32_t textureSetCount = 0;              // 0..5
    int32_t textureCount = 0;                 // textures per set, 0..80
    STextureRef textureSets[MAX_TEXTURE_SETS][MAX_MODEL_TEXTURES] = {};
    int32_t partCount = 0; // 0..30
    SPart partList[MAX_MODEL_PARTS] = {};
    CVector defaultRootOffsetScale{1, 1, 1};
    // Per bone, the offset of its origin from its parent's in the parent's home-pose frame (from
    // the model origin for a bone without parent).
    CVector boneOrigins[MAX_BONES];
    CVector biasUsed{0, 0, 0};
    // Derived when the skeleton is bound: per bone, the box of the bone-local LOD-0 positions
    // weighted to it, and its flag (0 no vertex, 1 has vertices, 2 its box bounds the model).
    CBoundingBox3D boneBoxes[MAX_BONES];
    int32_t boneBoxFlags[MAX_BONES] = {};
    int32_t partForBoneList[MAX_BONES] = {}; // per bone, the part it belongs to
    int32_t mainChildren[MAX_BONES] = {};    // per bone, the child with the longest offset; -1
    char skeletonFile[MODEL_NAME_SIZE] = {};
    CSkeleton* skeleton = nullptr;   // not owned; from the skeleton manager
    char name[MODEL_NAME_SIZE] = {}; // the file name given to load; the manager's key

    CDeformableModel();
    ~CDeformableModel();
    CDeformableModel(const CDeformableModel&) = delete;
    CDeformableModel& operator=(const CDeformableModel&) = delete;

    // Frees the model, checks the limits (fatal, in this order: texture sets above 5, textures
    // above 80, parts above 30, LODs above 5) and stores the counts; every LOD's pixelHeight
    // becomes 1, its shadowOnlyFlag 0. The part records are not cleared.
    void allocMemory(int32_t lods, int32_t textureSets, int32_t textures, int32_t parts);
    // Allocates one LOD's arrays (constructed vertices, triangles with their textures, cap parts)
    // for the counts; "CDeformableModel::allocLOD - invalid lod number %d" outside the LODs;
    // a failed allocation frees the model and stops with "Out of hunk in ...".
    void allocLOD(int32_t lod, int32_t vertices, int32_t triangles, int32_t capTriangles);
    // Every LOD's arrays freed and every count 0, texture sets cleared.
    void freeMemory();

    // Reads models\<path> (a plain name of at most 79 characters): "CDeformableModel::load -
    // Can't open %s" when it is longer, not plain or cannot be opened. This stop, loadStream's
    // and allocMemory's limits and setSkeleton's bone check are refusals an editor takes as a
    // report (foundation/readstop.h).
    void load(const char* path);
    // Reads a .dfm (versions 1 to 7) from the rest of an open text file, every count, index,
    // name and value checked before use: a refused file stops with its reason and "Deformable
    // model file is corrupt" with models\<name> on a second line. Versions 6 and below derive
    // the dominant bones and the parts of the bones, which binds the skeleton.
    void loadStream(std::FILE* file);
    // Writes models\<path> through a temporary file (a failed save leaves the old file), with
    // the status lines and the mounted-archive warning.
    void save(const char* path);
    // save without its fatal stop, for the editors: 1 when saved; else 0 with save's report
    // (naming the file) in failure, the old file and the model left as they were.
    int trySave(const char* path, std::string* failure);
    // Writes version 7 to an open text file; the skeleton must be set (its bone count is
    // written). "CDeformableModel::saveStream - error writing file!" when a write failed.
    void saveStream(std::FILE* file);

    // Copies the skeleton file name and forgets the skeleton.
    void setSkeletonName(const char* skeletonName);
    // Binds the skeleton and derives the bone boxes and main children. A vertex bone at or above
    // the skeleton's bone count is fatal (it would read an unset bone transform).
    void setSkeleton(CSkeleton* s);
    // Binds the skeleton of the skeleton manager and selects every texture once.
    void cacheResources();
    // The skeleton; fatal when none is bound.
    CSkeleton* getSkeleton() const;
    const CVector& getBoneOrigin(int32_t bone) const { return boneOrigins[bone]; }
    SPart* getPart(int32_t part) { return &partList[part]; } // no range check
    // Index of the first part of that name (case ignored); -1, or with mustExist the fatal stop
    // "Can't find part %s in model %s".
    int32_t findPart(const char* partName, int32_t mustExist) const;
    // partForBoneList[bone] with more than one part, else 0.
    int32_t getPartForBone(int32_t bone) const;
    // The bone with the largest sum of weights over the triangle's corners (lowest index on
    // equal sums, 0 when all are 0).
    int32_t getTriangleBone(int32_t lod, int32_t triangle) const;

    // Derived data: each part's dominant bone and each skeleton bone's part (binds the skeleton).
    void computePartDominantBones();
    // The part a bone belongs to: most of its skin weight, else the nearest corners on average.
    int32_t computePartForBone(int32_t bone);
    void computeBoneBoxes();
    void computeMainChildren();
    // Bytes of geometry: per LOD (tri + cap) x 22 + cap x 4 + vertices x 52.
    int32_t getMemorySize() const;

    // Skinning: every vertex of the LOD by the bone transforms (indexed by bone) into points
    // (24.8, three per vertex, rounded to the nearest with ties to even; INT32_MIN out of
    // range). Uses SSE2 where the build has it.
    void deformVertices(int32_t lod, const CXform* boneTransforms, int32_t (*points)[3]) const;
    // The same by the portable loop alone (what builds without SSE2 run); equal bit for bit.
    void deformVerticesPortable(int32_t lod, const CXform* boneTransforms,
                                int32_t (*points)[3]) const;
    // One vertex skinned, in float world units.
    CVector deformVertex(int32_t lod, int32_t vertex, const CXform* boneTransforms) const;

    // --- The skeleton editor's tools (defined in editors/skeletal/modeltools.cpp) ------------
    // Every influence position of every vertex of every LOD, all 100 bone origins and
    // defaultRootOffsetScale times factor.
    void scale(float factor);
    // offset added to the origin of every skeleton bone without parent, and to biasUsed.
    void bias(const CVector& offset);
    // Lifts the model so that the lowest skinned point of LOD 0 in that pose (motion, frame) is
    // at height 0 (bias by minus its height). "CDeformableModel::groundBias - out of memory!"
    // when no instance can be made.
    void groundBias(int32_t motion, float frame);
    // defaultRootOffsetScale = per axis, the size of LOD 0 posed at motion 0, frame 0 on the
    // model's own bone origins (root scale 1) over its size on the skeleton's reference bone
    // origins; an axis on which the reference pose has no extent keeps 1. Fatal
    // "CDeformableModel::calcRootOffsetScale - Reference bone origin list for skeleton %s is
    // not valid." without reference origins, "... - out of memory!" when no instance can be
    // made.
    void calcRootOffsetScale();
    // Drops the influences of weight 0.01 or less of every vertex with more than one (the others
    // keep their order and are scaled to sum 1); a vertex whose influences all weigh 0.01 or
    // less keeps its largest, with weight 1. Shows its status lines.
    void optimizeVertices();
    // Removes the textures no triangle or cap triangle of any LOD uses and renumbers the
    // triangles' texture indices. Fatal "CDeformableModel::removeUnusedTextures() -
    // textureSetCount must be 1." unless the model has exactly one texture set.
    void removeUnusedTextures();

    // --- The skeleton editor's geometry import (defined in editors/skeletal/dfmimport.cpp) ---
    // Replaces the geometry by an S3D scene's (versions 101 to 103): one LOD, one texture set,
    // one part "TheOnlyPart", every vertex rigid on bone 0 at its listed position, each part's
    // triangles ordered by texture. Fatal "Can't open %s", "%s has incorrect S3D version %d in
    // CDeformableModel::importGeometryS3D", "%s is corrupt!" (also for counts below 0, more than
    // 65536 vertices, more triangles and vertices than the rest of the file can hold, the reason
    // recorded first, and corner indices outside the vertex list). Shows its status lines.
    void importGeometryS3D(const char* path);
    // The list readers of S3D and .POS files, for a model already sized (texture count, LOD 0
    // counts): each skips one comment line, then reads one line per entry; 1, or 0 for a line
    // that does not read. Textures: the listed file's name without folder and extension, plus
    // ".raw", in set 0. Triangles: "t,i,u,v,i,u,v,i,u,v" (0 also for a corner outside the
    // vertex list); a texture outside the list becomes 0; texture coordinates are moved by whole
    // 256-texel tiles so the smallest lies in [-4, 252), then stored x 256 (truncated, 0..65535);
    // duplicate triangles are removed afterwards. Vertices: "x,y,z", rigid on bone 0.
    int32_t readS3DTextureList(std::FILE* file);
    int32_t readS3DTriangles(std::FILE* file);
    int32_t readS3DVertices(std::FILE* file);
    // In every LOD, drops each regular triangle that repeats an earlier one of the same texture
    // with the same corners in the same cyclic order (texture coordinates not compared; caps
    // untouched; part counts unchanged). Shows its status lines.
    void removeDuplicateFaces();
    // One part "TheOnlyPart" holding every triangle of every LOD, no caps, no adjacent parts.
    void makeSinglePart();
    // Each part's run of regular triangles in every LOD ordered by texture index (stable).
    void sortTrianglesByTexture();
    // Binds LOD 0's vertices to the bones of a bone structure (its world transforms as
    // importBON leaves them) from a binary VPH file; every failure is fatal (skeletal's
    // bonestructure.h; defined in editors/skeletal/vphimport.cpp).
    void importVertexAssignmentsVPH(const char* path, const CBoneStructure& bones);

    // --- The skeleton editor's model build (editors/skeletal/modelbuild.h; defined there) ---
    // Builds the model from the project's .POS file, skeleton and optional segmented scene (the
    // skeleton must be bound): 1 when built (batch mode: precomputed); 0 with the reason in
    // gBuildError (empty when the user cancelled). A failed build leaves the model half built.
    int32_t buildFromProject(SModelBuildProject& project);
    // Bone origin b = the position of bone b's local transform, for every bone of the structure.
    void setBoneOrigins(const CBoneStructure& bones);
    // Crams texture set `set`'s used textures (their extents over LOD 0's triangles and caps)
    // into pageCount pages of pageSize texels named from baseName, with the packer option
    // `option` as its time limit: 1 when the packer wrote the pages, 0 when it abandoned them.
    int32_t packTextureSet(const char* baseName, int32_t pageCount, int32_t pageSize, int32_t set,
                           int32_t option);
    // A texture set derived from set 0 by the pattern (one "%s" for each texture's file name):
    // the derived name with ".raw" where art holds its ".tga", else set 0's name. Fatal "Can't
    // add another texture set!" with five sets already.
    void addTextureSet(const char* pattern);
    // LOD `lod` from a simplified mesh level (its channels the bone weights): at most three
    // influences per vertex, positions through the inverse bind transforms (one per skeleton
    // bone), faces in runs by kind, part and texture, the parts' counts and the caps' matching
    // parts. Fatal "Can't find any bones influencing vertex!", "BUG! Count mismatch!!".
    void setLodFromMesh(int32_t lod, LodMesh& mesh, const CXform* inverseBind);
    // The parts of the single LOD from the project's segmented S3D scene, logged to parts.log:
    // 1, or 0 with the reason in gBuildError.
    int32_t determinePartsFromS3D(const SModelBuildProject& project);

    // --- Drawing (skeletal/deformabledraw.cpp) ------------------------------------------------
    // The LOD's points (24.8, one per vertex) through the set's camera into the vertex pool.
    void rotateVertices(int32_t lod, const int32_t (*points)[3]) const;
    // The set's vertex lighting of the rotated LOD (its regular triangles, no vertex normals).
    void lightVertices(int32_t lod, const int32_t (*points)[3]) const;
    // Every pool entry of the LOD's vertices takes the set's flat light (its fixed colour).
    void setFlatLight(int32_t lod) const;
    // Draws the rotated and lit LOD part by part: partVisible and partTextureSets hold a switch
    // and a texture set per part (INSTANCE_PARTS entries); renderFlags go to the set's lit
    // triangle route (bit 0 cleared for a shadow-only LOD; -1 all flags); a non-zero keepTexture
    // draws with the texture already selected. Regular triangles first (runs of one texture in
    // one call), then the caps of visible parts whose matching part is hidden, one call each.
    // A shadow-only LOD drawn outside the shadow pass shows its triangles untextured in the
    // colours of their normals. Leaves screen culling off and clipping on.
    void renderPolygons(int32_t lod, const int32_t* partVisible, const int32_t* partTextureSets,
                        int32_t renderFlags, int32_t keepTexture) const;
    // The same through another route (tests record the calls).
    void renderPolygons(int32_t lod, const int32_t* partVisible, const int32_t* partTextureSets,
                        int32_t renderFlags, int32_t keepTexture, CModelDrawRoute& route) const;
    // The three edges of every regular triangle of the rotated LOD as 3D lines; clipping on after.
    void outlinePolygons(int32_t lod) const;
    // Debug drawings of the bones by their transforms: flags bit 0 draws a line in colour from
    // each bone's parent to it, bit 1 an axis cross of 0.5 units in colour 255 at each bone.
    void drawSkeleton(int32_t colour, const CXform* boneTransforms, int32_t flags) const;
    // Each bone's name at its projected origin (pool entry 19999), when it is in view.
    void drawBoneNames(const CXform* boneTransforms) const;
    // The LOD for a model-space box under the renderer's current placement: the coarsest in the
    // shadow pass; otherwise the coarsest LOD that is not shadow-only and whose pixelHeight is
    // above the box's projected height (truncated), else 0.
    int32_t chooseLOD(const CBoundingBox3D& bounds) const;

    // --- Cutting, shattering and the exact ray test (skeletal/dismember.cpp) -----------------
    // These work on the skinned points (24.8) of one LOD, part by part, with scratch tables
    // that grow to the LOD's vertex count (kept for the program's life).
    // Copies the part's regular and cap triangles and the vertices they use (in vertex order;
    // appended after the body part's own, so several parts may go into one) with u, v x 256
    // and the textures of the texture set. No body part: nothing. A shadow-only LOD stops with
    // "CDeformableModel::dismember - can't dismember shadow LOD.".
    void dismember(int32_t lod, CBodyPart* bodyPart, int32_t part, const int32_t (*points)[3],
                   int32_t textureSet);
    // The smallest fraction t in 0..1 at which from .. to meets a regular triangle of a visible
    // part (moving along its stored normal), else EXACT_RAY_MISS; a better hit is recorded in
    // gExactRayHit.
    float exactRayTrace(int32_t lod, const CVector& from, const CVector& to,
                        const int32_t (*points)[3], const int32_t* partVisible);
    // Every regular triangle of a visible part, and every cap of a visible part whose matching
    // part is hidden, becomes a glass shard of the fire system at position + R(angles) x point
    // (regular u, v as stored, caps x 256).
    void shatter(const CVector& position, const CVector& angles, int32_t lod,
                 const int32_t (*points)[3], const int32_t* partVisible,
                 const int32_t* partTextureSets);

private:
    // The version-7 text to an open stream; the caller checks the stream.
    void writeStream(std::FILE* file);
    // One LOD's arrays freed and its counts 0.
    void freeLOD(int32_t lod);
    // The part of a bone, with the skinned home pose of LOD 0 in points.
    int32_t partForBoneIn(int32_t bone, const CVector& bonePosition,
                          const int32_t (*points)[3]) const;
};

// Where renderPolygons sends its work: texture selection, the set's lit triangle route and the
// renderer's flat depth faces. The default route is the set's and the renderer's.
class CModelDrawRoute {
public:
    virtual ~CModelDrawRoute() = default;
    virtual void selectTexture(STextureRef* texture);
    virtual void drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t flags);
    // One face record (six header words, then pool index, u, v per corner) drawn flat in the
    // colour (red, green, blue 0..255) through the renderer's depth-face drawing.
    virtual void drawColouredFace(const int32_t* face, int red, int green, int blue);
};

// The model's skeleton file and its textures' files for an archive list ("DATA\<skeleton>", then
// per set and texture "ART\<name>.RAW" and "ART\<name>.ACT", the name up to its first dot).
void writeModelFileList(CDeformableModel* model, std::FILE* stream);
class CDeformableModelInstance;
// "MODELS\<model name>", then writeModelFileList of the instance's bound model (fatal when the
// instance was never bound).
void writeModelDependencies(CDeformableModelInstance* instance, std::FILE* stream);

// The instance comes with the model for everyone who poses one.
#include "skeletal/deformableinstance.h"
