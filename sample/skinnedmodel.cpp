// skinnedmodel.cpp - the sample's skinned model: skeleton, deformable model and textures.
#include "sample/skinnedmodel.h"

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
    add(t, "// motion 0: \"name\",fps,state,frameStart,frameCount\n");
    add(t, "\"wave\",%g,0,0,%d\n", double(FPS), FRAMES);
    add(t, "// motion 0: exitForwardFromFrameNumber,exitForwardToMotionNumber,"
           "exitForwardToFrameNumber\n");
    add(t, "%d,0,0\n", FRAMES - 1);
    add(t, "// motion 0: exitForwardCmd,exitForwardTweenTime,exitForwardsetNewStateAsDesired\n");
    add(t, "1,0,0\n");
    add(t, "// motion 0: exitBackwardToMotionNumber,exitBackwardToFrameNumber\n0,0\n");
    add(t, "// motion 0 transition count, list: desiredState, cmd, toMotionNumber, "
           "toFrameNumber, tweenTime, setNewStateAsDesired\n0\n");
    add(t, "// motion 0 signal count, list: frameNumber, value\n0\n");
    add(t, "// motion 0 marker count, list\n0\n");
    add(t, "// reference bone org list: x,y,z\n0,0,0\n0.5,1.6,0\n");
    return t;
}

std::string modelText() {
    // Body: a post 1 wide and 2 high on the root; Arm: a bar 1.5 long from the arm bone.
    const std::vector<SVec> body = boxCorners({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
    const std::vector<SVec> arm = boxCorners({0.0f, -0.2f, -0.2f}, {1.5f, 0.2f, 0.2f});
    std::string t;
    add(t, "// version\n7\n");
    add(t, "// lodCount,textureSetCount,textureCount,boneCount,partCount\n1,1,2,2,2\n");
    add(t, "// Lod list: VertexCount,triCount,capTriCount,pixelHeight,shadowOnlyFlag\n");
    add(t, "16,24,0,1,0\n");
    add(t, "// skeleton file\nwave.skl\n");
    add(t, "// partList: \"name\", dominantBone, adjPartCount, adjpartList, lods(triCount, "
           "capTriCount)\n");
    add(t, "\"Body\", 0, 1\n\t1\n\t12, 0\n");
    add(t, "\"Arm\", 1, 1\n\t0\n\t12, 0\n");
    add(t, "// vertexList: boneCount, boneInfo(index, weight, x,y,z)\n");
    for (const SVec& v : body) add(t, "1\n0, 1, %g,%g,%g\n", double(v.x), double(v.y), double(v.z));
    for (const SVec& v : arm) add(t, "1\n1, 1, %g,%g,%g\n", double(v.x), double(v.y), double(v.z));
    add(t, "// triList: textureIndex, verts(index, u, v)\n");
    // Each side's quad as two triangles over the whole texture (texels 0..31, 8 fraction bits).
    const int hi = (TEXTURE_SIDE - 1) << 8;
    const int uv[4][2] = {{0, 0}, {hi, 0}, {hi, hi}, {0, hi}};
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int part = 0; part < 2; ++part)
        for (const auto& q : BOX_QUADS)
            for (const auto& corners : halves) {
                add(t, "%d", part);
                for (int c = 0; c < 3; ++c)
                    add(t, ",%d,%d,%d", q[corners[c]] + 8 * part, uv[corners[c]][0],
                        uv[corners[c]][1]);
                add(t, "\n");
            }
    add(t, "// capTriList: matching part\n");
    add(t, "// texture list\nwavebody.raw\nwavearm.raw\n");
    add(t, "// bone origin list\n0,0,0\n0.5,1.6,0\n");
    add(t, "// defaultRootOffsetScale\n1,1,1\n");
    add(t, "// biasUsed\n0,0,0\n");
    add(t, "// partForBoneList\n0\n1\n");
    return t;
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
