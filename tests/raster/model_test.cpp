// model_test.cpp - display-list model files: loading and its refusals, the record sizes, the
// bounding record, and freeing key-frame models without leaks.
#include "tests/raster/model_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "raster/displaylist.h"
#include "raster/model.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

using namespace modeltest;

// A small plain model: magnify, a vertex list, a face and the terminator.
Words plainModel(int32_t m = ONE) {
    // The list comes to 24 words: 2 for magnify, 12 for the vertex list (3 of header, then 3
    // points), 9 for the face and 1 for the terminator. Corners 0 to 2 match the three vertices,
    // so the loader's check finds nothing to refuse.
    Words w = magnify(m);
    w << vertexList(0, {{ONE, 0, 4 * ONE}, {0, ONE, 4 * ONE}, {0, 0, 4 * ONE}});
    w << indexFace(7, {0, 1, 2}) << Words{0};
    return w;
}

TEST(ModelLoad, APlainModelLoadsWholeWithAZeroWordAfterIt) {
    const Words w = plainModel();
    writeModel("plain.bin", w);
    int32_t* model = loadModel("plain.bin");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Words(model, model + w.size()), w);
    // The file's own terminator is the last of its 24 words, at index 23. This reads index 24, one
    // word past the file's data, where a walk that runs until a 0 type also stops if the file
    // lacks a terminator.
    EXPECT_EQ(model[w.size()], 0);
    freeModel(model);
    freeModel(nullptr); // nothing
    // A key-frame model loads too (its frames are only loaded when it is drawn).
    writeModel("kf.bin", keyFrame({"plain.bin"}, ONE, 0));
    freeModel(loadModel("kf.bin"));
}

// A refusal ends the process, so each call runs in the child process of EXPECT_EXIT, which checks
// exit code 1 and the message on stderr.
TEST(ModelLoadDeathTest, RefusedFilesNameThemselves) {
    Words w = plainModel();
    // Word 0 is the type of the first record; changing it alone gets an otherwise good file
    // refused.
    w[0] = 21;
    writeModel("bad.bin", w);
    EXPECT_EXIT(loadModel("bad.bin"), testing::ExitedWithCode(1), "Invalid model: bad.bin");
    // old.TXT holds a good model, so its refusal comes from the extension. old.tga is not written
    // here and still gets the same message, not the one about the file size, so the extension is
    // looked at before the file.
    writeModel("old.TXT", plainModel());
    EXPECT_EXIT(loadModel("old.TXT"), testing::ExitedWithCode(1), "modelStruct not supported");
    EXPECT_EXIT(loadModel("old.tga"), testing::ExitedWithCode(1), "modelStruct not supported");
    EXPECT_EXIT(loadModel("missing.bin"), testing::ExitedWithCode(1),
                "Unable to get file size: missing.bin");
    EXPECT_EXIT(loadModel("..\\plain.bin"), testing::ExitedWithCode(1), "Unable to get file size");
    // The text is cut to its 80 bytes.
    const std::string longName(120, 'n');
    // The prefix "Unable to get file size: " takes 25 characters, which leaves 54 for the name: 25
    // + 54 = 79, and the NUL makes 80. The rest of the name and its .bin are lost, and the newline
    // comes after the cut text.
    EXPECT_EXIT(loadModel((longName + ".bin").c_str()), testing::ExitedWithCode(1),
                "Unable to get file size: " + std::string(54, 'n') + "\n");
}

// Damaged lists that the check refuses, and lists it lets through.
TEST(ModelLoadDeathTest, TheCheckRefusesWhatWouldReadOutsideOrDivideByZero) {
    struct SCase {
        const char* what;
        Words words;
        bool loads;
    };
    // Puts one record behind a valid start of 8 words (2 of magnify, 6 of a one-point vertex
    // list), so the record under test begins at word 8. Without the terminator, the caller can
    // drop words from the record or append more behind it.
    auto withRecord = [](const Words& record, bool terminate = true) {
        Words w = magnify(ONE);
        w << vertexList(0, {{0, 0, ONE}}) << record;
        if (terminate) w.push_back(0);
        return w;
    };
    // The count still says 3 corners but the last one is gone, so the face's size reaches one word
    // past the end of the file.
    Words cut = withRecord(indexFace(7, {0, 0, 0}), false);
    cut.pop_back();
    // Sixteen characters fill the 16-byte field exactly, so name() leaves no room for a NUL.
    Words noNul = withRecord(texture("abcdefghijklmnop"));
    Words animatedNoNul = withRecord(animatedTexture({"a.raw"}, ONE));
    // The record starts at word 8 and its first name 7 words later, at 15; the name is 8 words
    // long, hence 15 to 22.
    for (size_t i = 15; i < 23; ++i) animatedNoNul[i] = 0x41414141; // the 32-byte name
    const Words key = keyFrame({"a.bin"}, ONE, 0);
    Words seventeen = key, none = key, still = key;
    // Each copy differs from the good record in one field, so its refusal can only come from that
    // field.
    seventeen[KEY_FRAME_COUNT] = 17;
    none[KEY_FRAME_COUNT] = 0;
    still[KEY_FRAME_PERIOD] = 0;
    // MRGLSize has no size for type 35, yet the check must step over this face by its count and go
    // on, since the executor does. The record behind it is a vertex list claiming 99999 points,
    // which is refused only if the check gets that far.
    Words unsizableThenGarbage = withRecord(indexFace(35, {0, 0, 0}), false);
    unsizableThenGarbage << Words{2, 0, 99999, 0};
    // The same bad vertex list behind type 40, which ends the list: nothing after it is read, so
    // the file loads.
    Words endingThenGarbage = withRecord(indexFace(40, {0, 0, 0}), false);
    endingThenGarbage << Words{2, 0, 99999, 0};
    // The pools hold 20000 entries, so 19999 is the last valid index: a list of 2 starting there
    // would need 20001. A count of 0 is allowed and -1 is not. An invalid type later in the list,
    // such as 19, ends the check without a refusal, so what follows it does no harm to loading.
    const SCase cases[] = {
        {"face cut by the end of the file", cut, false},
        {"a face without corners", withRecord(indexFace(7, {})), true},
        {"face count -1", withRecord(Words{7, -1, 0, 0, 0, 0}), false},
        {"vertex list beyond the pool", withRecord(vertexList(19999, {{0, 0, 1}, {0, 0, 1}})),
         false},
        {"normals from -1", withRecord(Words{3, -1, 1, 0, 0, ONE}), false},
        {"u words beyond the pool", withRecord(Words{31, 19999, 2, 1, 2}), false},
        {"face index 20000", withRecord(indexFace(7, {0, 1, 20000})), false},
        {"triple index -1", withRecord(tripleFace(24, {{0, 0, 0}, {-1, 0, 0}, {0, 0, 0}})), false},
        {"line to 20000", withRecord(Words{22, 2, 0, 20000}), false},
        {"texture name without NUL", noNul, false},
        {"animated name without NUL", animatedNoNul, false},
        {"animated texture without frames", withRecord(animatedTexture({}, ONE)), false},
        {"animated period 0", withRecord(animatedTexture({"a.raw"}, 0)), false},
        {"17 frames", seventeen, false},
        {"0 frames", none, false},
        {"key-frame period 0", still, false},
        {"garbage after a face the executor steps over", unsizableThenGarbage, false},
        {"garbage after a face that ends the list", endingThenGarbage, true},
        {"garbage after an invalid record", withRecord(Words{19, 2, 0, 99999, 0}, false), true},
    };
    for (const SCase& c : cases) {
        writeModel("case.bin", c.words);
        if (c.loads) {
            // This load runs in the test process itself, so a wrong refusal would end the whole
            // run instead of failing one expectation.
            freeModel(loadModel("case.bin"));
        } else {
            EXPECT_EXIT(loadModel("case.bin"), testing::ExitedWithCode(1),
                        "Invalid model: case.bin")
                << c.what;
        }
    }
}

TEST(ModelSize, RecordSizesFollowTheTable) {
    struct SCase {
        Words record;
        int size;
    };
    // Counted records are a fixed head plus count times the item size: type 29 with 2 frames is 28
    // + 2 * 32 = 92, type 25 with 4 corners is 24 + 4 * 4 = 40. Many entries hold just the type
    // and count, so MRGLSize must not read beyond those words.
    const SCase cases[] = {
        {{22, 3, 0, 0, 0}, 20}, {{29, 0, 2}, 92}, {{2, 0, 2}, 36},
        {{4, 0, 3}, 36},        {{31, 0, 5}, 32}, {{14, 2}, 48},
        {{25, 4}, 40},          {{32}, 344},      {{64}, 72},
        {{38}, 15712},          {{0}, 4},         {{13}, 24},
        {{66, 1}, 36},          {{59, 3}, 36},    {{23}, 12},
    };
    for (const SCase& c : cases) EXPECT_EQ(MRGLSize(c.record.data()), c.size) << c.record[0];
    // These are asked through isSizableType because MRGLSize itself would end the process on them.
    for (int32_t type : {19, 28, 35, 39, 40, 42, 48, 53, 58, 60, 63, 67, -1})
        EXPECT_FALSE(isSizableType(type)) << type;
}

TEST(ModelSizeDeathTest, UnsizableTypesStop) {
    const int32_t record[] = {35, 3};
    EXPECT_EXIT(MRGLSize(record), testing::ExitedWithCode(1), "MRGLSize: Bad type : 35");
}

TEST(ModelBounds, OneVertexAndAKeyFrameModelsFirstFrame) {
    // The scale is (0x7FFFFFFF / magnify) * 2 with whole division: for ONE that is 32767 * 2 =
    // 65534, so a coordinate of ONE becomes 65536 * 65534 >> 16 = 65534. With a single vertex, the
    // minimum, maximum, centre and extent on x are the same number.
    Words w = magnify(ONE);
    w << vertexList(0, {{ONE, 0, 0}}) << Words{0};
    SModelBounds b{};
    loadModelBounds(&b, w.data());
    EXPECT_EQ(b.minimum[0], 65534);
    EXPECT_EQ(b.maximum[0], 65534);
    EXPECT_EQ(b.centre[0], 65534);
    EXPECT_EQ(b.extent[0], 65534);
    EXPECT_EQ(b.radius, 65534);
    EXPECT_EQ(b.minimum[1], 0);

    // Two vertices: minima, maxima, the truncated mean and the radius of the extents.
    w = magnify(2 * ONE);
    w << vertexList(0, {{-3 * ONE, 4 * ONE, 0}, {ONE, -2 * ONE, 1}}) << Words{0};
    loadModelBounds(&b, w.data());
    // For 2 * ONE the scale is 16383 * 2 = 32766. The product needs 64 bits: 4 * ONE times 32766
    // is over 8 * 10^9 before the shift.
    const int64_t s = (0x7FFFFFFF / (2 * ONE)) * 2;
    auto world = [s](int64_t v) { return int32_t((v * s) >> 16); };
    EXPECT_EQ(b.minimum[0], world(-3 * ONE));
    EXPECT_EQ(b.maximum[1], world(4 * ONE));
    EXPECT_EQ(b.centre[0], world(-ONE));
    // The z values 0 and 1 have the mean 0.5, which is cut to 0 before scaling.
    EXPECT_EQ(b.centre[2], world(0));
    // The extent is the larger distance from the origin on that axis: x runs from -98298 to 32766,
    // so it is 98298.
    EXPECT_EQ(b.extent[0], -world(-3 * ONE));
    EXPECT_EQ(b.radius, int32_t(std::sqrt(double(b.extent[0]) * b.extent[0] +
                                          double(b.extent[1]) * b.extent[1] +
                                          double(b.extent[2]) * b.extent[2])));

    writeModel("frame.bin", w);
    const Words key = keyFrame({"frame.bin"}, ONE, 0);
    SModelBounds k{};
    const long before = liveBlocks();
    // The bounds come from the frame's file, which is loaded for this call and must be freed again
    // before it returns.
    loadModelBounds(&k, key.data());
    EXPECT_EQ(liveBlocks(), before);
    EXPECT_EQ(std::memcmp(&k, &b, sizeof b), 0);
}

TEST(ModelBoundsDeathTest, MagnifyAndVertexListAreRequired) {
    SModelBounds b{};
    Words noVertices = magnify(ONE);
    noVertices << indexFace(7, {0, 0, 0}) << Words{0};
    EXPECT_EXIT(loadModelBounds(&b, noVertices.data()), testing::ExitedWithCode(1),
                "Unable to read verticies in model!");
    // A list with a count of 0 is refused like a missing one; there would be no vertices to take a
    // mean of.
    Words empty = magnify(ONE);
    empty << vertexList(0, {}) << Words{0};
    EXPECT_EXIT(loadModelBounds(&b, empty.data()), testing::ExitedWithCode(1),
                "Unable to read verticies in model!");
    // The scale is a division by magnify, so 0 has to be stopped first.
    Words zero = magnify(0);
    zero << vertexList(0, {{1, 2, 3}}) << Words{0};
    EXPECT_EXIT(loadModelBounds(&b, zero.data()), testing::ExitedWithCode(1),
                "Unable to read magnify!");
    const Words structModel = {38, 0, 0};
    EXPECT_EXIT(loadModelBounds(&b, structModel.data()), testing::ExitedWithCode(1),
                "modelStruct not supported");
}

TEST(ModelFree, KeyFrameModelsLeakNothing) {
    rastertest::resetRasterState();
    screentest::CMappedScreen screen(64, 48, 32);
    // Drawing needs a view; the diagonal set to ONE makes the matrix the identity in 16.16 fixed
    // point.
    gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
    // Two frames; the base model is frame 0 with its marker and a face.
    Words f0 = magnify(ONE);
    f0 << vertexList(0, {{0, 0, 4 * ONE}, {ONE, 0, 4 * ONE}, {0, ONE, 4 * ONE}})
       << Words{MRGL_BASE_MARKER, 0, 0} << tripleFace(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
       << Words{0};
    Words f1 = f0;
    // Word 5 is the x of the first vertex, after 2 words of magnify and 3 of list header, so the
    // two frames differ in one coordinate.
    f1[5] = ONE / 2;
    writeModel("f0.bin", f0);
    writeModel("f1.bin", f1);
    writeModel("walk.bin", keyFrame({"f0.bin", "f1.bin"}, ONE, 0));
    // Counted after the screen is set up, so the difference is down to the model alone.
    const long before = liveBlocks();
    int32_t* model = loadModel("walk.bin");
    // Drawing is what loads the base model and the frames, which is why the block count must rise
    // by more than the model's own block.
    renderPrimList(model);
    EXPECT_NE(keyFrameLoaded(model).base, nullptr);
    EXPECT_GT(liveBlocks(), before + 2);
    // Freeing the model must also release the base and frames that drawing loaded for its
    // key-frame record.
    freeModel(model);
    EXPECT_EQ(liveBlocks(), before);
}

} // namespace
