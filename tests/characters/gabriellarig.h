// gabriellarig.h - shared by the companion heroine's tests and the class fuzz target: her
// content contract as a test rig written into the program folder: "gabriela.dfm" on a skeleton
// with her 17 named bones, a motion list numbering the states 0 to 22 as her class uses them,
// then "gab draw", "gab shoot" and "gab crossbow shoot"; the coat "gabcoat.cth" on a small grid
// and the gun's "gabgun.kfm". Built with the monsters' rig builder.
#pragma once

#include <string>
#include <vector>

#include "characters/gabriella.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/support/monsterrig.h"

namespace gabriellarig {

constexpr int32_t GAB_STATES = 23; // states 0 to 22

inline monsterrig::SRig rig() {
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < GAB_STATES; ++i) names.push_back("gab state" + std::to_string(i));
    monsterrig::SRig r;
    for (int i = 0; i < eGabBoneCount; ++i) r.bones.push_back(GAB_BONE_NAMES[i]);
    for (int i = 0; i < GAB_STATES; ++i) r.states.push_back({names[size_t(i)].c_str(), 8});
    r.states.push_back({"gab draw", 8});
    r.states.push_back({"gab shoot", 8});
    r.states.push_back({"gab crossbow shoot", 8});
    r.parts = {{"head01", "Bip01 head"}, {"body", ""}};
    return r;
}

// Writes every file her construction and set-up read.
inline void write() {
    const monsterrig::SRig r = rig();
    CSkeleton s;
    monsterrig::fillSkeleton(r, s);
    // A state's name is one word in the file; the motions keep theirs.
    for (int32_t i = 0; i < s.motionList.stateCount; ++i)
        for (char* c = s.motionList.stateNames[i]; *c; ++c)
            if (*c == ' ') *c = '_';
    testhome::writeFile("data/gabriela.skl", skeltest::skeletonText(s));
    CDeformableModel m;
    monsterrig::fillModel(r, m, "gabriela.skl");
    m.skeleton = &s;
    testhome::writeFile("models/gabriela.dfm", dfmtest::modelText(m));
    m.skeleton = nullptr;
    clothtest::saveGrid("models\\gabcoatmesh.kfm", 3);
    testhome::writeFile("models/gabcoat.cth",
                        clothtest::cthText(2, "gabcoatmesh.kfm", clothtest::topRow(3)));
    CKeyFramedModel empty;
    empty.saveText("models\\gabgun.kfm");
}

} // namespace gabriellarig
