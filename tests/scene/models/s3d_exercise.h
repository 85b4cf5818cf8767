// s3d_exercise.h - runs one S3D scene through the keyframed model's import and what the editor
// does with an imported model: the export and its import again to the same counts, the model
// tools, a save as a keyframed model and the shape editor's hand-over. Shared by the replay test
// over damaged scenes and the libFuzzer target. Expects a program folder of its own
// (GRIM_TEST_PROGRAM_FOLDER() of tests/support/testhome.h) and the editor toolkit at work on the
// headless display, with pressEnter as its frame hook.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless.h"
#include "scene/models/keyframedmodel.h"

namespace s3dexercise {

// Two frames of a quad as two triangles and a third triangle of a material beyond the list, two
// textures with opacities, a light and a camera line, and a section the import skips.
inline std::string goodScene() {
    return "// .S3D version\n103\n"
           "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n"
           "2,3,5,2,2,1,1\n"
           "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n"
           "0,4,0,2,\"quad\"\n4,1,2,1,\"tip\"\n"
           "// texture list: name\nC:\\maps\\brick.tga\nstone.bmp\n"
           "// triList: materialIndex,vertices(index, texX, texY)\n"
           "0, 0,0,0, 1,1,0, 2,1,1\n0, 0,0,0, 2,1,1, 3,0,1\n7, 2,0.5,0.25, 3,1e-3,2, 4,-1,0.75\n"
           "// vertList: x,y,z\n"
           "0,0,0\n1,0,0\n1,1,0\n0,1,0\n0.5,0.5,1.5\n"
           "0,0,0.1\n1.25,0,0\n1,1.5,0\n0,1,-0.25\n0.5,0.5,2\n"
           "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n"
           "\"sun\", 0, 1,2,3, 1,1,1\n"
           "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n"
           "\"cam\", 0,0,-5, 0,0,0, 0.8\n"
           " notes 2\nfirst\nsecond\n"
           " matProp 9\nh\nh\nh\n0.9, 0.5, 0.5\nx\nx\n0.1, 0.5, 0.5\nx\nx\n";
}

// The import's question about the textures gets Enter (the first choice: the textures are not
// copied), as does every other frame shown: a frame hook of the headless display.
inline void pressEnter(uint32_t, void*) {
    constexpr int ENTER_KEY = 28;
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

// Imports models\<name> and puts a model that imported through the editor's work. Returns a
// description of the first broken invariant, or "" when everything held; a refused scene stops
// with its fatal report.
inline std::string importAndExercise(const char* name) {
    CKeyFramedModel m;
    m.importS3D(name);
    m.exportS3D("models\\out.s3d");
    if (m.frameCount < 1) return "";
    CKeyFramedModel back;
    back.importS3D("out.s3d");
    if (back.frameCount != m.frameCount || back.vertexCount != m.vertexCount ||
        back.polyCount != m.polyCount)
        return "the exported scene imports to other counts";
    m.removeDegeneratePolys();
    m.removeDuplicatePolys();
    m.reduce(0.01f, 0.07f);
    m.recenter(m.frameCount - 1);
    m.groundBias(0);
    m.reorient(CVector(1.0f, -2.0f, 4.0f));
    m.sortPolysByTexture();
    m.buildCollisionTriList();
    m.saveText("out.kfm");
    if (m.frameCount == 1 && m.exportToZSE()) m.importFromZSE();
    return "";
}

} // namespace s3dexercise
