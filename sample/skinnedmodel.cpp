// skinnedmodel.cpp - the sample's skinned model: skeleton, deformable model and textures.
#include "sample/skinnedmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 30;
constexpr float FPS = 15.0f;
constexpr float SWING = 0.6f;    // radians up and down from level
constexpr int TEXTURE_SIDE = 32; // the model's textures; the ground's is 64
constexpr int GROUND_SIDE = 64;
constexpr float PI = 3.14159265f;

// printf into a string.
void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

struct SVec {
    float x, y, z;
};

// The eight corners of a box and its twelve triangles (outward, two per side); corner i takes
// the maximum x for bit 0, y for bit 1, z for bit 2.
std::vector<SVec> boxCorners(SVec lo, SVec hi) {
    std::vector<SVec> c;
    for (int i = 0; i < 8; ++i)
        c.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    return c;
}
const int BOX_QUADS[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// The arm's rotation about z in a frame of the motion.
float armAngle(int frame) { return SWING * std::sin(2.0f * PI * float(frame) / float(FRAMES)); }

// One motion's block of a motion list: a loop over its own frames, skips to the given states
// (each to the frame 0 of the motion of the same index), no signals or markers.
void addMotionBlock(std::string& t, int index, const char* name, int state, int start, int frames,
                    const std::vector<int>& skipTo) {
    add(t, "// motion %d: \"name\",fps,state,frameStart,frameCount\n", index);
    add(t, "\"%s\",%g,%d,%d,%d\n", name, double(FPS), state, start, frames);
    add(t,
        "// motion %d: exitForwardFromFrameNumber,exitForwardToMotionNumber,"
        "exitForwardToFrameNumber\n",
        index);
    add(t, "%d,%d,0\n", frames - 1, index);
    add(t, "// motion %d: exitForwardCmd,exitForwardTweenTime,exitForwardsetNewStateAsDesired\n",
        index);
    add(t, "1,0,0\n");
    add(t, "// motion %d: exitBackwardToMotionNumber,exitBackwardToFrameNumber\n%d,0\n", index,
        index);
    add(t,
        "// motion %d transition count, list: desiredState, cmd, toMotionNumber, "
        "toFrameNumber, tweenTime, setNewStateAsDesired\n%d\n",
        index, int(skipTo.size()));
    for (int target : skipTo) add(t, "%d,1,%d,0,0,0\n", target, target);
    add(t, "// motion %d signal count, list: frameNumber, value\n0\n", index);
    add(t, "// motion %d marker count, list\n0\n", index);
}

std::string skeletonText() {
    std::string t;
    add(t, "// skeleton version\n3\n");
    add(t, "// bonecount, frameCount\n2,%d\n", FRAMES);
    add(t, "// boneList\n\"root\", -1\n\"arm\", 0\n");
    add(t, "// angle list: w,x,y,z\n");
    for (int f = 0; f < FRAMES; ++f) {
        add(t, "1,0,0,0\n");
        const float a = armAngle(f);
        add(t, "%g,0,0,%g\n", double(std::cos(a / 2.0f)), double(std::sin(a / 2.0f)));
    }
    add(t, "// root offset list: x,y,z\n");
    for (int f = 0; f < FRAMES; ++f) add(t, "0,0,0\n");
    add(t, "// canceled movement list: x,y,z\n");
    for (int f = 0; f < FRAMES; ++f) add(t, "0,0,0\n");
    add(t, "// motion list version\n2\n");
    add(t, "// state list\n1\nwave\n");
    add(t, "// motion count\n1\n");
    addMotionBlock(t, 0, "wave", 0, 0, FRAMES, {});
    add(t, "// reference bone org list: x,y,z\n0,0,0\n0.5,1.6,0\n");
    return t;
}

// One part of a model: a box on its bone (bone-relative corners) in one texture, with the part
// it adjoins.
struct SBoxPart {
    const char* name;
    int bone;
    SVec lo, hi;
    int adjacent;
};

// The deformable model text of boxes on a skeleton: part p uses texture p; every bone's origin
// and the part that holds it.
std::string boxModelText(const char* skeleton, const std::vector<SBoxPart>& parts,
                         const std::vector<const char*>& textures,
                         const std::vector<SVec>& boneOrigins, const std::vector<int>& boneParts) {
    const int partCount = int(parts.size());
    std::string t;
    add(t, "// version\n7\n");
    add(t, "// lodCount,textureSetCount,textureCount,boneCount,partCount\n1,1,%d,%d,%d\n",
        int(textures.size()), int(boneOrigins.size()), partCount);
    add(t, "// Lod list: VertexCount,triCount,capTriCount,pixelHeight,shadowOnlyFlag\n");
    add(t, "%d,%d,0,1,0\n", 8 * partCount, 12 * partCount);
    add(t, "// skeleton file\n%s\n", skeleton);
    add(t, "// partList: \"name\", dominantBone, adjPartCount, adjpartList, lods(triCount, "
           "capTriCount)\n");
    for (const SBoxPart& part : parts)
        add(t, "\"%s\", %d, 1\n\t%d\n\t12, 0\n", part.name, part.bone, part.adjacent);
    add(t, "// vertexList: boneCount, boneInfo(index, weight, x,y,z)\n");
    for (const SBoxPart& part : parts)
        for (const SVec& v : boxCorners(part.lo, part.hi))
            add(t, "1\n%d, 1, %g,%g,%g\n", part.bone, double(v.x), double(v.y), double(v.z));
    add(t, "// triList: textureIndex, verts(index, u, v)\n");
    // Each side's quad as two triangles over the whole texture (texels 0..31, 8 fraction bits).
    const int hi = (TEXTURE_SIDE - 1) << 8;
    const int uv[4][2] = {{0, 0}, {hi, 0}, {hi, hi}, {0, hi}};
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int part = 0; part < partCount; ++part)
        for (const auto& q : BOX_QUADS)
            for (const auto& corners : halves) {
                add(t, "%d", part);
                for (int c = 0; c < 3; ++c)
                    add(t, ",%d,%d,%d", q[corners[c]] + 8 * part, uv[corners[c]][0],
                        uv[corners[c]][1]);
                add(t, "\n");
            }
    add(t, "// capTriList: matching part\n");
    add(t, "// texture list\n");
    for (const char* texture : textures) add(t, "%s\n", texture);
    add(t, "// bone origin list\n");
    for (const SVec& o : boneOrigins) add(t, "%g,%g,%g\n", double(o.x), double(o.y), double(o.z));
    add(t, "// defaultRootOffsetScale\n1,1,1\n");
    add(t, "// biasUsed\n0,0,0\n");
    add(t, "// partForBoneList\n");
    for (int part : boneParts) add(t, "%d\n", part);
    return t;
}

std::string modelText() {
    // Body: a post 1 wide and 2 high on the root; Arm: a bar 1.5 long from the arm bone.
    return boxModelText("wave.skl",
                        {{"Body", 0, {-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f}, 1},
                         {"Arm", 1, {0.0f, -0.2f, -0.2f}, {1.5f, 0.2f, 0.2f}, 0}},
                        {"wavebody.raw", "wavearm.raw"}, {{0, 0, 0}, {0.5f, 1.6f, 0}}, {0, 1});
}

// --- The player character's stand-in ------------------------------------------------------------
// The content contract of the player class: the 20 named bones under "Bip01", the states 0 to 46
// by index with "STAND", "pickup", "GETGRABBED", the "DIE..." states, "DEAD" and "sitting" where
// the class looks for them, then the draw motions and the turn starts. Every motion holds the
// reference pose; the player states skip to each other.

const char* const PLAYER_BONES[] = {
    "Bip01 head",       "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L ForeArm",  "Bip01 R ForeArm",  "Bip01 L Foot",
    "Bip01 R Foot",     "Bip01 L Thigh",    "Bip01 R Thigh",    "Bip01 L Calf",
    "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",     "Bip01 Neck",
    "Bip01 Spine2",     "Bip01 Spine1",     "Bip01 Spine",      "Bip01 Pelvis"};
constexpr int PLAYER_BONE_COUNT = 21; // with the root
constexpr int PLAYER_STATES = 47;
constexpr int PLAYER_MOTION_FRAMES = 4;
constexpr int PLAYER_PICKUP_FRAMES = 30;
constexpr int PLAYER_PICKUP_STATE = 19;
const char* const PLAYER_EXTRA_MOTIONS[] = {"draw_stand2holsters",
                                            "draw_holsters2aimPistols",
                                            "draw_stand2coatPocket",
                                            "draw_coatPocket2aimShotgun",
                                            "draw_coatPocket2aimFlameThrower",
                                            "draw_holsters2CoatPocket",
                                            "draw_stand2TossAim",
                                            "draw_tossAim2Stand",
                                            "draw_shotGunRecoil",
                                            "draw_coatPocket2aimTommy",
                                            "draw_tommyRecoil",
                                            "draw_stand2spearhold",
                                            "draw_spearStab",
                                            "draw_spearOverheadswing",
                                            "draw_holdCrate",
                                            "draw_coatPocket2GasMask",
                                            "draw_gasMask2Stand",
                                            "turnlstart",
                                            "turnrstart"};

std::vector<std::string> playerStateNames() {
    std::vector<std::string> names;
    for (int i = 0; i < PLAYER_STATES; ++i) names.push_back("state" + std::to_string(i));
    names[0] = "STAND";
    names[PLAYER_PICKUP_STATE] = "pickup";
    names[34] = "GETGRABBED";
    names[37] = "DIE_A";
    names[38] = "DIE_B";
    names[39] = "DIE_FALL";
    names[44] = "DEAD";
    names[46] = "sitting";
    return names;
}

SVec playerBoneOrigin(int bone) {
    if (bone == 0) return {0, 0, 0};
    if (bone == 1) return {0, 5.2f, 0}; // the head
    const float side = bone % 2 ? -0.6f : 0.6f;
    return {side, 0.25f * float(bone), 0};
}

std::string playerSkeletonText() {
    // The draw motions and turn starts share one state of their own, "layer" (state names are
    // shorter than motion names).
    std::vector<std::string> states = playerStateNames();
    std::vector<std::string> names = states;
    for (const char* extra : PLAYER_EXTRA_MOTIONS) names.push_back(extra);
    states.push_back("layer");
    const int motions = int(names.size());
    const int frames = (motions - 1) * PLAYER_MOTION_FRAMES + PLAYER_PICKUP_FRAMES;
    std::string t;
    add(t, "// skeleton version\n3\n");
    add(t, "// bonecount, frameCount\n%d,%d\n", PLAYER_BONE_COUNT, frames);
    add(t, "// boneList\n\"Bip01\", -1\n");
    for (const char* bone : PLAYER_BONES) add(t, "\"%s\", 0\n", bone);
    add(t, "// angle list: w,x,y,z\n");
    for (int f = 0; f < frames * PLAYER_BONE_COUNT; ++f) add(t, "1,0,0,0\n");
    add(t, "// root offset list: x,y,z\n");
    for (int f = 0; f < frames; ++f) add(t, "0,0,0\n");
    add(t, "// canceled movement list: x,y,z\n");
    for (int f = 0; f < frames; ++f) add(t, "0,0,0\n");
    add(t, "// motion list version\n2\n");
    add(t, "// state list\n%d\n", int(states.size()));
    for (const std::string& name : states) add(t, "%s\n", name.c_str());
    add(t, "// motion count\n%d\n", motions);
    int start = 0;
    for (int i = 0; i < motions; ++i) {
        const int length = i == PLAYER_PICKUP_STATE ? PLAYER_PICKUP_FRAMES : PLAYER_MOTION_FRAMES;
        std::vector<int> skips;
        // A motion list allows 45 transitions a motion: the last player state is left out of
        // the others' lists.
        constexpr size_t MAX_SKIPS = 45;
        for (int j = 0; i < PLAYER_STATES && j < PLAYER_STATES && skips.size() < MAX_SKIPS; ++j)
            if (j != i) skips.push_back(j);
        addMotionBlock(t, i, names[size_t(i)].c_str(), std::min(i, PLAYER_STATES), start, length,
                       skips);
        start += length;
    }
    add(t, "// reference bone org list: x,y,z\n");
    for (int b = 0; b < PLAYER_BONE_COUNT; ++b) {
        const SVec o = playerBoneOrigin(b);
        add(t, "%g,%g,%g\n", double(o.x), double(o.y), double(o.z));
    }
    return t;
}

std::string playerModelText() {
    std::vector<SVec> origins;
    std::vector<int> boneParts;
    for (int b = 0; b < PLAYER_BONE_COUNT; ++b) {
        origins.push_back(playerBoneOrigin(b));
        boneParts.push_back(b == 1 ? 0 : 1);
    }
    return boxModelText("stranger.skl",
                        {{"head01", 1, {-0.4f, 0.0f, -0.4f}, {0.4f, 0.9f, 0.4f}, 1},
                         {"body", 0, {-0.7f, 0.0f, -0.35f}, {0.7f, 5.2f, 0.35f}, 0}},
                        {"wavearm.raw", "wavebody.raw"}, origins, boneParts);
}

// A texture of side x side indices: a checker of 8-texel squares in indices 0 and 1, with a
// palette of the two colours (the rest black).
void addChecker(SampleFiles& files, const std::string& name, int side, int cell,
                const unsigned char (&colours)[2][3]) {
    std::string pixels(size_t(side) * size_t(side), '\0');
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[size_t(y) * size_t(side) + size_t(x)] = char(((x / cell) + (y / cell)) & 1);
    std::string palette(768, '\0');
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c) palette[size_t(i) * 3 + size_t(c)] = char(colours[i][c]);
    addSampleFile(files, "art/" + name + ".raw", pixels);
    addSampleFile(files, "art/" + name + ".act", palette);
}

} // namespace

void addPlayerModel(SampleFiles& files) {
    addSampleFile(files, "data/stranger.skl", playerSkeletonText());
    addSampleFile(files, "models/stranger.dfm", playerModelText());
    // The coat hangs the cloth editor's cape from its top row.
    addSampleFile(files, "models/strcoat.cth",
                  "version\n2\nmodel\ncape.kfm\n"
                  "weight,gravity,dampen,spring,bodyFriction,floorFriction,windArea,momInert\n"
                  "0.25,16,0.8,0.01,0.4,0.6,0.1,0.2\ntransparency\n0.75\ndoubleSided\n1\n"
                  "lockedVertexCount\n5\nlockedVertexList\n0\n1\n2\n3\n4\n"
                  "collideBoneCount\n0\n");
}

void addSkinnedModel(SampleFiles& files) {
    addSampleFile(files, "data/wave.skl", skeletonText());
    addSampleFile(files, "models/wave.dfm", modelText());
    const unsigned char body[2][3] = {{170, 120, 70}, {120, 80, 40}};
    const unsigned char arm[2][3] = {{90, 140, 200}, {50, 90, 150}};
    const unsigned char ground[2][3] = {{90, 110, 90}, {60, 80, 60}};
    addChecker(files, "wavebody", TEXTURE_SIDE, 8, body);
    addChecker(files, "wavearm", TEXTURE_SIDE, 8, arm);
    addChecker(files, "MENUCLD2", GROUND_SIDE, 8, ground);
}
