// model_replay_test.cpp - replays damaged display-list model files (cut records, counts and
// indices out of range, names without a NUL, 0 and 17 frames, periods of 0, random edits)
// through everything that reads them: loadModel, loadModelBounds, the MRGLSize walk, the texture
// preloader, the plane refresh, the palette manager's name gathering, the executor and the fast
// walker. Each input runs in this process, as the fuzz target runs its inputs, and must end drawn
// or through the fatal report (which then ends only that input), never by a crash or a
// sanitizer report.
#include "tests/raster/model_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/displaylist.h"
#include "raster/model.h"
#include "raster/palettemanager.h"
#include "raster/texturecache.h"
#include "tests/support/rasterstate.h"
#include "tests/support/replay.h"

namespace {

using namespace modeltest;

// A model of nearly every record type the walkers step over.
Words richModel() {
    Words w = magnify(ONE);
    w << vertexList(0, {{-ONE, ONE, 4 * ONE},
                        {ONE, ONE, 4 * ONE},
                        {ONE, -ONE, 4 * ONE},
                        {-ONE, -ONE, 4 * ONE}})
      << Words{MRGL_POSITION, 0, 0, 0} << Words{MRGL_NORMALS, 0, 2, 0, 0, ONE, 0, ONE, 0}
      << Words{MRGL_UVS, 0, 1, 5, 6} << Words{MRGL_U_WORDS, 2, 2, 7, 8} << Words{MRGL_COLOUR, -3}
      << Words{MRGL_SHADE_LEVEL, 0x8000} << texture("t.raw") << texture72("u.raw")
      << animatedTexture({"t.raw", "u.raw"}, ONE) << Words{MRGL_LINES, 3, 0, 1, 2}
      << indexFace(7, {0, 1, 2}) << tripleFace(24, {{0, 0, 0}, {1, ONE, 0}, {2, 0, ONE}})
      << indexFace(25, {0, 2, 3}) << tripleFace(41, {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}})
      << tripleFace(17, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
      << tripleFace(66, {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}}) << indexFace(59, {1, 2, 3}) << Words{0};
    return w;
}

// A model for the fast walker, and the same with an index face that only the executor steps
// over.
Words fastModel(bool unsizable) {
    Words w = magnify(ONE);
    w << vertexList(0, {{-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}})
      << Words{MRGL_NORMALS, 0, 1, 0, 0, ONE} << texture("t.raw")
      << tripleFace(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
      << tripleFace(41, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    if (unsizable) w << indexFace(35, {0, 1, 2}) << indexFace(40, {0, 1, 2});
    w << tripleFace(65, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}) << Words{0};
    return w;
}

// Key-frame models: the record, its base model and a second frame.
Words baseModel(int32_t x) {
    Words w = magnify(ONE);
    w << vertexList(0, {{x, 0, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}})
      << Words{MRGL_BASE_MARKER, 0, 0} << tripleFace(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
      << indexFace(25, {0, 1, 2}) << Words{0};
    return w;
}

// A name field: its first word and its length in words.
struct SNameField {
    size_t word, words;
};

// Hand-made damage: two cuts, the word offsets given each overwritten with a few telling values,
// every name field filled without a NUL; then seeded random edits of bytes.
std::vector<std::string> mutate(const Words& good, const std::vector<size_t>& words,
                                const std::vector<SNameField>& names, uint32_t seed,
                                int randomEdits) {
    const std::string bytesOf = bytes(good);
    std::vector<std::string> inputs = {bytesOf.substr(0, bytesOf.size() / 2),
                                       bytesOf.substr(0, bytesOf.size() - 6)};
    for (const SNameField& n : names) {
        std::string s = bytesOf;
        std::memset(&s[n.word * 4], 'A', n.words * 4);
        inputs.push_back(s);
    }
    const uint32_t values[] = {0xFFFFFFFF, 0x7FFFFFFF, 20000, 17, 0};
    for (size_t at : words) {
        for (uint32_t v : values) {
            std::string s = bytesOf;
            std::memcpy(&s[at * 4], &v, 4);
            inputs.push_back(s);
        }
    }
    std::mt19937 rng(seed);
    for (int i = 0; i < randomEdits; ++i) {
        std::string s = bytesOf;
        const int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 3) {
            case 0:
                s[at] = char(rng());
                break;
            case 1:
                s[at] = char(s[at] ^ (1 << (rng() % 8)));
                break;
            case 2:
                s.resize(at & ~size_t(3));
                break;
            }
            if (s.empty()) break;
        }
        inputs.push_back(s);
    }
    return inputs;
}

// Word offsets of the records' counts, indices, names, frame counts and periods.
std::vector<size_t> fieldsOf(const Words& w) {
    std::vector<size_t> fields;
    for (size_t p = 0; p < w.size() && w[p] != 0; p += size_t(MRGLSize(&w[p]) / 4)) {
        const int32_t type = w[p];
        fields.push_back(p);
        if (type == MRGL_VERTICES || type == MRGL_NORMALS || type == MRGL_UVS ||
            type == MRGL_U_WORDS || type == MRGL_ANIMATED_TEXTURE)
            fields.insert(fields.end(), {p + 1, p + 2});
        if (type == MRGL_ANIMATED_TEXTURE) fields.push_back(p + 4);
        if (type == MRGL_LINES || isIndexFace(type) || isTripleFace(type))
            fields.insert(fields.end(), {p + 1, p + 6, p + 7});
        if (type == MRGL_KEY_FRAME) fields.insert(fields.end(), {p + 2, p + 3, p + 4});
    }
    return fields;
}

// The name fields of the texture, animated-texture and key-frame records.
std::vector<SNameField> namesOf(const Words& w) {
    std::vector<SNameField> names;
    for (size_t p = 0; p < w.size() && w[p] != 0; p += size_t(MRGLSize(&w[p]) / 4)) {
        if (w[p] == MRGL_TEXTURE) names.push_back({p + 2, 4});
        if (w[p] == MRGL_TEXTURE72) names.push_back({p + 2, 16});
        if (w[p] == MRGL_ANIMATED_TEXTURE)
            for (int i = 0; i < w[p + 2]; ++i) names.push_back({p + 7 + size_t(i) * 8, 8});
        if (w[p] == MRGL_KEY_FRAME)
            for (int i = 0; i < w[p + 2]; ++i) names.push_back({p + 6 + size_t(i) * 4, 4});
    }
    return names;
}

// The child's screen, view and textures.
// The raster state reset, a small screen with a depth buffer and the texture cache, for one
// input; what the input built goes with it (the cache also when a fatal stop ends the input).
struct SFreshRaster {
    SFreshRaster() { rastertest::resetRasterState(); }
};

class CModelStage {
public:
    CModelStage() {
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
        for (int y = 0; y < 48; ++y) std::memset(gScreen.zRowTable[y], 0, 64 * 4);
        allocTextureCache();
    }
    ~CModelStage() { freeTextureCache(); }
    CModelStage(const CModelStage&) = delete;
    CModelStage& operator=(const CModelStage&) = delete;

private:
    SFreshRaster mFresh; // first: the screen below is made in the fresh state
    screentest::CMappedScreen mScreen{64, 48, 32};
};

// The model an input is working on (null when none).
int32_t*& stagedModel() {
    static int32_t* sStaged = nullptr;
    return sStaged;
}

// What every reader does with a model that loaded.
void readAll(const char* name) {
    CModelStage stage;
    int32_t* model = stagedModel() = loadModel(name);
    SModelBounds bounds;
    loadModelBounds(&bounds, model);
    for (const int32_t* p = model; *p != 0; p += MRGLSize(p) / 4) {}
    preloadModelTextures(model);
    paletteManager manager(1024, 1000);
    manager.addModelTextures(model);
    if (model[0] != MRGL_KEY_FRAME) recomputeKeyFrameNormals(model);
    freeModel(std::exchange(stagedModel(), nullptr));
}

void execute(const char* name, bool fast) {
    CModelStage stage;
    int32_t* model = stagedModel() = loadModel(name);
    renderPrimList(model);
    if (fast) renderModel(model);
    renderPrimList(model);
    freeModel(std::exchange(stagedModel(), nullptr));
}

// Runs one input: 0 when every step ran, 1 when the fatal report stopped it. After a stop the
// staged model is freed through freeModel before its blocks are released, so that the loaded
// data of its key-frame records (kept by record address) goes with it: a later model loaded at
// the same address would otherwise meet base models and frames that are gone.
int runOne(const std::function<void()>& body) {
    return replay::runInProcess(body, [] { freeModel(std::exchange(stagedModel(), nullptr)); });
}

class ModelReplay : public testing::Test {
protected:
    void SetUp() override {
        testhome::writeFile("art/t.raw", std::vector<uint8_t>(1024, 1));
        testhome::writeFile("art/u.raw", std::vector<uint8_t>(4096, 2));
    }
    // Replays the inputs as models\<file> with the good `others` in place; counts the ends.
    void replay(const std::string& file, const std::vector<std::string>& inputs, const char* entry,
                bool fast) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            testhome::writeFile("models/" + file, inputs[i]);
            SCOPED_TRACE(file + " input " + std::to_string(i));
            (runOne([&] { readAll(entry); }) == 0 ? mLoaded : mStopped)++;
            (runOne([&] { execute(entry, fast); }) == 0 ? mLoaded : mStopped)++;
        }
    }
    int mLoaded = 0, mStopped = 0;
};

TEST_F(ModelReplay, DamagedPlainModels) {
    const Words rich = richModel();
    writeModel("rich.bin", rich);
    // The good model passes every reader.
    EXPECT_EQ(runOne([] { readAll("rich.bin"); }), 0);
    EXPECT_EQ(runOne([] { execute("rich.bin", false); }), 0);
    replay("rich.bin", mutate(rich, fieldsOf(rich), namesOf(rich), 17, 30), "rich.bin", false);

    const Words fast = fastModel(false);
    writeModel("fast.bin", fast);
    EXPECT_EQ(runOne([] { execute("fast.bin", true); }), 0);
    replay("fast.bin", mutate(fast, fieldsOf(fast), namesOf(fast), 23, 15), "fast.bin", true);
    const Words unsizable = fastModel(true);
    replay("odd.bin", mutate(unsizable, {27, 28, 33, 34, 38, 39}, {}, 29, 15), "odd.bin", false);
    EXPECT_GT(mLoaded, 20);
    EXPECT_GT(mStopped, 100);
}

TEST_F(ModelReplay, DamagedKeyFrameModels) {
    const Words record = keyFrame({"b0.bin", "b1.bin"}, ONE, ONE / 2);
    const Words base = baseModel(0), frame = baseModel(ONE);
    writeModel("kf.bin", record);
    writeModel("b0.bin", base);
    writeModel("b1.bin", frame);
    EXPECT_EQ(runOne([] { readAll("kf.bin"); }), 0);
    EXPECT_EQ(runOne([] { execute("kf.bin", false); }), 0);
    replay("kf.bin", mutate(record, fieldsOf(record), namesOf(record), 31, 10), "kf.bin", false);
    writeModel("kf.bin", record);
    replay("b0.bin", mutate(base, fieldsOf(base), {}, 37, 15), "kf.bin", false);
    writeModel("b0.bin", base);
    replay("b1.bin", mutate(frame, fieldsOf(frame), {}, 41, 15), "kf.bin", false);
    EXPECT_GT(mLoaded, 10);
    EXPECT_GT(mStopped, 50);
}

} // namespace
