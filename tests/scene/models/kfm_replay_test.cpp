// kfm_replay_test.cpp - replays corpora of damaged keyframed model files, text (versions 6 to 8)
// and binary (versions 3 and 4), through the model loader. Each input runs in this process, as
// the fuzz targets run theirs, and must either load (and then draw, collide, list its files and
// save without fault) or stop through the fatal report (which then ends only that input), never
// crash and never trip a sanitizer.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raster/renderer.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/cylinderquery.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/rasterstate.h"
#include "tests/support/replay.h"
#include "tests/support/textdamage.h"

namespace {

// A loaded model must draw every frame, answer every collision query, list its files and save.
void exercise(CKeyFramedModel& m) {
    // Runs one step past each end: a model with 2 frames is asked for frames -1, 0, 1 and 2, so
    // frame numbers outside the model are tried as well.
    for (int32_t frame = -1; frame <= m.frameCount; ++frame) {
        m.draw(frame, nullptr, -1);
        (void)m.intersectSegment(frame, m.bounds.minimum, m.bounds.maximum, nullptr);
    }
    // The list must be built before the queries below. Where the build leaves no list, the
    // cylinder and floor queries are skipped.
    m.buildCollisionTriList();
    if (m.collisionTriangles) {
        const CVector angles(0.1f, 0.2f, 0.3f);
        for (int32_t frame = -1; frame <= m.frameCount; ++frame) {
            SIntersectXZCylinder q{};
            // The query is built from the model's own bounds, so it follows the geometry wherever
            // damaged positions have put it.
            CMorvexRaytrace::setupCylinderQuery(q, m.bounds.minimum.x, m.bounds.minimum.z, 3.0f,
                                                2.0f, 0.5f, m.bounds.minimum.y, m.bounds.maximum.y);
            m.intersectCylinderXZ(frame, q, angles);
            float height = -1e30f;
            (void)m.getFloorHeight(frame, m.bounds.maximum, 1.0f, height, CVector(0, 0, 0));
            CVector normal;
            (void)m.intersectSegment(frame, m.bounds.maximum, m.bounds.minimum, &normal);
        }
    }
    std::FILE* list = std::tmpfile();
    m.writeTextureRefs(list, 0);
    std::fclose(list);
    // Reloading the saved text checks that the loader accepts what the save wrote; a fatal report
    // here counts the input as stopped. The two models are not compared.
    m.saveText("out.kfm");
    CKeyFramedModel back;
    back.load("out.kfm");
}

class KfmReplay : public testing::Test {
protected:
    // Drawing needs a mapped screen and a renderer, so both are set up here once per test and
    // shared by all inputs of its corpora.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(64, 48, 32);
        screentest::resetRenderer();
        gRenderer->setCameraPosition(CVector(2.0f, 1.0f, -8.0f));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
    }
    void TearDown() override { mScreen.reset(); }

    void replayCorpus(const std::vector<std::string>& inputs, const char* what) {
        // Each input gets a fresh model, so nothing loaded from one damaged file carries over to
        // the next.
        const replay::SOutcomes outcomes = replay::replayFiles(what, "models/case.kfm", inputs, [] {
            CKeyFramedModel m;
            m.load("case.kfm");
            exercise(m);
        });
        std::printf("%s: %d inputs loaded, %d stopped\n", what, outcomes.finished,
                    outcomes.stopped);
        // Both outcomes are required: a corpus that never loads would leave exercise() unrun, and
        // one with 20 stops or fewer would barely reach the loader's checks.
        EXPECT_GT(outcomes.finished, 0) << what;
        EXPECT_GT(outcomes.stopped, 20) << what;
    }

    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

} // namespace

TEST_F(KfmReplay, DamagedTextFiles) {
    // Digits, separators and line ends keep damaged text close to the format, so it can get past
    // the first fields.
    const std::string digits = "0123456789,-/ \n\r\t.x";
    const textdamage::SDamage how{digits, 4, 12, 40, '9', true};
    for (int version : {6, 7, 8}) {
        const std::string good = kfmtest::text(kfmtest::flaggedModel(), version);
        std::vector<std::string> inputs = {good, good.substr(0, good.size() / 2), "/",
                                           good.substr(0, 40)};
        for (const std::string& s :
             textdamage::damagedCopies(good, how, 70, 100 + uint32_t(version)))
            inputs.push_back(s);
        replayCorpus(inputs, ("text version " + std::to_string(version)).c_str());
    }
}

TEST_F(KfmReplay, DamagedBinaryFiles) {
    const kfmtest::SModel model = kfmtest::flaggedModel();
    for (int version : {3, 4}) {
        const std::string good = kfmtest::binary(model, version);
        // Offsets follow the file layout: header, 12 bytes per vertex per frame, 72 bytes per
        // polygon, then the indices. With 2 frames of 10 vertices, version 4 polygons start at 28
        // + 240 = 268. The part table is found from the end, at 8 bytes per part.
        const size_t header = version == 4 ? 28 : 24;
        const size_t polys = header + size_t(model.frames) * size_t(model.vertices) * 12;
        const size_t indices = polys + model.polys.size() * 72;
        const size_t parts = good.size() - model.parts.size() * 8;
        // Offset 24 is the last header field in version 4 but the first position in version 3. The
        // offsets polys + 76 and parts + 12 fall in the second polygon and second part, so the
        // model needs two of each.
        const std::vector<size_t> fields = {
            0,       4,           8,          12,         16,         20,
            24,      polys + 4,   polys + 24, polys + 36, polys + 60, polys + 72 + 4,
            indices, indices + 4, parts,      parts + 4,  parts + 12};
        // Three bytes cannot fill even one 32-bit field.
        std::vector<std::string> inputs = {"", good.substr(0, 3), good.substr(0, good.size() / 2)};
        // As signed 32-bit counts, 0xFFFFFFFF is -1, and 0x10000 times itself wraps to 0.
        for (const std::string& s :
             replay::damagedCopies(good, fields, {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x10000, 5, 40},
                                   200 + uint32_t(version), 60))
            inputs.push_back(s);
        replayCorpus(inputs, ("binary version " + std::to_string(version)).c_str());
    }
}
