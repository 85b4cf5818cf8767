// bon_testutil.h - shared by the bone-structure, import and motion-script tests, their fuzz
// targets and benchmarks: .BON file text made from bones and frames.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vecmath.h"

namespace bontest {

struct SBonBone {
    std::string name;
    int parent; // in file order, -1 for a root
};
// One bone in one frame: X, Y and Z axes and position in model space.
struct SBonPose {
    CVector x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, position{0, 0, 0};
};
using SBonFrame = std::vector<SBonPose>; // per bone in file order

inline std::string vectorLine(const CVector& v) {
    char line[96];
    std::snprintf(line, sizeof line, "%g,%g,%g\n", double(v.x), double(v.y), double(v.z));
    return line;
}

// The exporter's text: version 1, the counts, the bone list and the frames.
inline std::string bonText(const std::vector<SBonBone>& bones,
                           const std::vector<SBonFrame>& frames) {
    std::string text = "// bones\n1\n// bone count, frame count\n" +
                       std::to_string(bones.size()) + "," + std::to_string(frames.size()) +
                       "\n// bones\n";
    for (const SBonBone& b : bones)
        text += "\"" + b.name + "\", " + std::to_string(b.parent) + "\n";
    text += "// frames\n";
    for (const SBonFrame& f : frames)
        for (const SBonPose& p : f)
            text += vectorLine(p.x) + vectorLine(p.y) + vectorLine(p.z) + vectorLine(p.position);
    return text;
}

// The three-bone chain root <- spine <- head with identity axes, bone b at height b, and the
// root moving by zStep along z in each of `count` frames.
inline std::vector<SBonBone> chainBones() { return {{"root", -1}, {"spine", 0}, {"head", 1}}; }
inline std::vector<SBonFrame> chainFrames(int count, float zStep) {
    std::vector<SBonFrame> frames;
    for (int f = 0; f < count; ++f) {
        SBonFrame frame(3);
        for (int b = 0; b < 3; ++b) frame[size_t(b)].position = CVector(0, float(b), zStep * f);
        frames.push_back(frame);
    }
    return frames;
}

} // namespace bontest
