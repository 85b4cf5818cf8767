// fog_test.cpp - the backdrops' fog: ray marching, the fog file written from a camera view and
// read back (one frame and sixteen, compressed and raw, with any marker), its refusals, an
// existing file kept, the recorded frame size (384 lines, old files, rebuilds), the record's
// text form, the animation, the object fog and the fog stamp.
#include "tests/sets/setrig.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "tests/scene/fogtestwriter.h"

using setrig::CRig;
using scenerig::CScreen;
using testing::HasSubstr;

namespace {

fogtest::Frames currentFrames(int count) {
    fogtest::Frames frames;
    for (int f = 0; f < count; ++f)
        frames.emplace_back(gFogImages.frames[f], gFogImages.frames[f] + FOG_FRAME_BYTES);
    return frames;
}

SFogParams fogRecord(float density, float vx = 0.0f) {
    SFogParams record;
    record.colorIndex[0] = 200;
    record.colorIndex[1] = 190;
    record.colorIndex[2] = 180;
    record.velocity[0] = vx;
    record.density = density;
    return record;
}

// A camera of 320 x 240 whose pixel geometry is made by hand: rows that go from nothing (fog
// 255) to a point one unit in front (no fog), and a ramp of depths.
void handGeometry(CMorvexCamera& camera) {
    camera.init(240);
    copyString(camera.name, sizeof camera.name, "hand");
    for (int r = 0; r < 240; ++r) {
        for (int c = 0; c < 320; ++c) {
            SPixelGeometry& g = gPixelGeometry[r * 320 + c];
            g.seen[0] = c * 64;
            g.seen[1] = 0;
            g.seen[2] = 256 + r * 64;
            g.depth = (c / 16) % 2 == 0 && r % 3 == 0 ? DEPTH_NOTHING : 256 + ((c + r) % 24) * 64;
        }
    }
}

// The rig's first view of its backdrop with a light fog, in an empty program folder (so the
// view writes the camera's fog file).
void firstView(CRig& rig) {
    testhome::clearProgramFolder();
    scenerig::writeBackdrop("rigcam");
    rig.fog = fogRecord(0.05f);
    rig.initScene();
    rig.setCameraView();
}

TEST(Fog, RaysShorterThanOneUnitHaveNoFog) {
    grimSrand(7);
    makeFogVolume();
    setFog(fogRecord(1.0f));
    const int32_t from[3] = {0, 0, 0}, to[3] = {0, 0, 255}, far[3] = {0, 0, 25600};
    EXPECT_EQ(rayFog(from, to, 255), 0);
    EXPECT_GT(rayFog(from, far, 25600), 0);
    EXPECT_LE(rayFog(from, far, 25600 * 100), FOG_RAY_LIMIT);
    setFog(fogRecord(0.0f));
    EXPECT_EQ(rayFog(from, far, 25600), 0);
    // A ceiling: nothing above it.
    SFogParams high = fogRecord(1.0f);
    high.ceiling = 2.0f;
    setFog(high);
    const int32_t above[3] = {0, 1024, 0}, aboveFar[3] = {0, 1024, 25600};
    EXPECT_EQ(rayFog(above, aboveFar, 25600), 0);
    // The drift follows the velocity and the frame.
    setFog(fogRecord(1.0f, 2.0f));
    EXPECT_EQ(gFogImages.frameCount, FOG_MAX_FRAMES);
    setFogOffset(1, 0);
    EXPECT_EQ(gFogVolume.offset[0], -512);
    SFogParams wild = fogRecord(1e30f, -1e30f);
    setFog(wild); // saturates
    EXPECT_EQ(gFogVolume.density, INT32_MAX);
    EXPECT_EQ(gFogVolume.velocity[0], INT32_MIN);
    setFogOffset(15, 65535);
}

TEST(FogFile, WrittenFramesReadBackAsTheirReconstruction) {
    CScreen screen(320, 240, 32);
    for (float velocity : {0.0f, 1.5f}) {
        SCOPED_TRACE(velocity);
        testhome::clearProgramFolder();
        makeFogVolume();
        setFog(fogRecord(0.2f, velocity));
        CMorvexCamera camera;
        handGeometry(camera);
        camera.writeFogFile();
        const int frames = velocity == 0.0f ? 1 : 16;
        const fogtest::Frames written = currentFrames(frames);
        const std::string file = testhome::readFile("backdrop/hand.fog");
        ASSERT_GT(file.size(), 4099u);
        EXPECT_EQ(file.substr(4096, 3), "EFS"); // with the size of the frames: 320 x 240
        EXPECT_EQ(file.substr(4099, 8), std::string("\x40\x01\0\0\xf0\0\0\0", 8));
        // Rows fall from 255 to 0 and rise again.
        EXPECT_EQ(written[0][3 * 320 + 5], 255);
        EXPECT_LT(written[0][3 * 320 + 20], 8);
        const fogtest::Frames expected = fogtest::encode(written).reconstruction;
        std::memset(gFogImages.frames, 0x5A, sizeof gFogImages.frames);
        ASSERT_EQ(loadFogFile("hand.fog"), 1);
        EXPECT_EQ(gFogImages.frameCount, frames);
        for (int f = 0; f < frames; ++f)
            ASSERT_TRUE(std::equal(expected[size_t(f)].begin(), expected[size_t(f)].end(),
                                   gFogImages.frames[f]))
                << "frame " << f;
        // Row 0 and column 0 repeat row and column 1.
        EXPECT_EQ(written[0][7], written[0][320 + 7]);
        EXPECT_EQ(written[0][9 * 320], written[0][9 * 320 + 1]);
    }
}

TEST(FogFile, DensityZeroWritesTheVolumeOnlyAndReadsClearFrames) {
    CScreen screen(320, 240, 32);
    testhome::clearProgramFolder();
    makeFogVolume();
    setFog(fogRecord(0.0f));
    CMorvexCamera camera;
    handGeometry(camera);
    camera.writeFogFile();
    EXPECT_EQ(testhome::readFile("backdrop/hand.fog").size(), 4096u);
    EXPECT_FALSE(testhome::exists("backdrop/hand.fog.tmp"));
    std::memset(gFogImages.frames, 9, sizeof gFogImages.frames);
    ASSERT_EQ(loadFogFile("hand.fog"), 1);
    EXPECT_EQ(gFogImages.frames[5][100], 0);
    // The same file read while the set has fog now: the frames are clear as well.
    setFog(fogRecord(0.3f));
    std::memset(gFogImages.frames, 9, sizeof gFogImages.frames);
    ASSERT_EQ(loadFogFile("hand.fog"), 1);
    EXPECT_EQ(gFogImages.frames[0][100], 0);
    EXPECT_EQ(loadFogFile("absent.fog"), 0);
}

TEST(FogFile, TestWrittenFilesLoadWithEitherMarkerOrRaw) {
    const std::vector<uint8_t> volume(4096, 3);
    fogtest::Frames frames(16, std::vector<uint8_t>(FOG_FRAME_BYTES));
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t i = 0; i < FOG_FRAME_BYTES; ++i)
            frames[f][i] = (i / 320) % 5 == 0 && (i % 320) < 100
                               ? 255
                               : uint8_t((i % 320) / 3 + (i / 320) / 2 + f * 9);
    for (int count : {1, 16}) {
        setFog(fogRecord(0.5f, count == 1 ? 0.0f : 1.0f));
        const fogtest::Frames used(frames.begin(), frames.begin() + count);
        for (const char* marker : {"LZW", "EFD", "EFS", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(marker ? marker : "raw");
            testhome::writeFile("backdrop/made.fog", fogtest::fogFile(volume, used, marker));
            ASSERT_EQ(loadFogFile("made.fog"), 1);
            const fogtest::Frames expected = marker ? fogtest::encode(used).reconstruction : used;
            for (int f = 0; f < count; ++f)
                ASSERT_TRUE(std::equal(expected[size_t(f)].begin(), expected[size_t(f)].end(),
                                       gFogImages.frames[f]))
                    << "frame " << f;
            EXPECT_EQ(gFogVolume.noise[100], 3);
        }
    }
}

TEST(FogFileDeathTest, DamagedFilesStop) {
    setFog(fogRecord(0.5f));
    const std::string volume(4096, 'v');
    struct {
        std::string bytes;
        const char* message;
    } const cases[] = {
        {volume.substr(0, 4000), "Hell froze loading cut.fog"},
        {volume + "LZW", "Hell froze loading cut.fog"},
        {volume + "LZW" + std::string(500001, '\x01'),
         "cut.fog too big to fit in decompress buffer"},
        {volume + "EFD" + std::string(100, '\x01'), "Error decompressing cut.fog"},
        {volume + std::string(FOG_FRAME_BYTES - 1, 'r'), "Hell froze loading cut.fog"},
        {volume + "EFS" + std::string("\x40\x01\0\0", 4), "size after the marker is cut short"},
        {volume + "EFS" + std::string(8, '\0'), "frame size 0 x 0 is outside 1..320 x 1..240"},
        {volume + "EFS" + std::string("\x41\x01\0\0\xf0\0\0\0", 8),
         "frame size 321 x 240 is outside"},
        {volume + "EFS" + std::string("\x40\x01\0\0\xf0\0\0\0", 8), "Hell froze loading cut.fog"},
    };
    for (const auto& c : cases) {
        testhome::writeFile("backdrop/cut.fog", c.bytes);
        EXPECT_EXIT(loadFogFile("cut.fog"), testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.message;
    }
}

TEST(FogFile, AnExistingFileIsKeptWhenTheSetsFogChanges) {
    CScreen screen(640, 480, 32);
    CRig rig;
    firstView(rig);
    const std::string first = testhome::readFile("backdrop/rigcam.fog");
    const fogtest::Frames loaded = currentFrames(1);
    ASSERT_GT(first.size(), 4099u);
    rig.fog = fogRecord(0.4f);
    rig.fog.colorIndex[0] = 3;
    rig.fog.ceiling = 1.0f;
    rig.setCameraView();
    EXPECT_EQ(testhome::readFile("backdrop/rigcam.fog"), first);
    EXPECT_TRUE(std::equal(loaded[0].begin(), loaded[0].end(), gFogImages.frames[0]));
}

// At 384 lines the view's light buffer is 256 x 192: the fog pass writes frames of that size
// and says so, and loading them (on this visit and later ones) never squeezes them again.
TEST(FogFile, At384LinesTheLoadedFogIsTheFogPass) {
    CScreen screen(512, 384, 32);
    CRig rig;
    firstView(rig);
    ASSERT_EQ(rig.camera.lightWidth, 256);
    ASSERT_EQ(rig.camera.lightHeight, 192);
    const std::string file = testhome::readFile("backdrop/rigcam.fog");
    EXPECT_EQ(file.substr(4096, 11), std::string("EFS\0\x01\0\0\xc0\0\0\0", 11));
    const fogtest::Frames firstVisit = currentFrames(1);
    // The pass again from the same pixel geometry.
    std::filesystem::remove(testhome::hostFile("backdrop/rigcam.fog"));
    rig.camera.writeFogFile();
    const fogtest::Frames pass = currentFrames(1);
    const fogtest::Frames coded = fogtest::encode(pass).reconstruction;
    rig.setCameraView(); // a later visit reads the file
    const fogtest::Frames laterVisit = currentFrames(1);
    int foggy = 0, foggyLowRight = 0, far = 0;
    for (int r = 0; r < 192; ++r)
        for (int c = 0; c < 256; ++c) {
            const size_t at = size_t(r) * 320 + size_t(c);
            ASSERT_EQ(firstVisit[0][at], coded[0][at]) << r << ", " << c;
            ASSERT_EQ(laterVisit[0][at], coded[0][at]) << r << ", " << c;
            // The file's coding follows the pass within 8 except right after a jump (the deltas
            // move at most 128 down or 252 up per pixel).
            far += std::abs(int(coded[0][at]) - int(pass[0][at])) > 8;
            foggy += pass[0][at] != 0;
            foggyLowRight += pass[0][at] != 0 && (r >= 154 || c >= 205);
        }
    EXPECT_GT(foggy, 10000);
    EXPECT_GT(foggyLowRight, 2000); // the fifth a squeeze used to lose
    EXPECT_LT(far, foggy / 50);
    std::printf("384 lines: %d foggy pixels, %d in the bottom and right fifth, %d past 8\n", foggy,
                foggyLowRight, far);
}

// Files that record no size (written before it was recorded) are read as the format always
// read them: 320 x 240 frames, squeezed at 384 lines. A file of 320 x 240 also serves 384 lines;
// one whose size serves neither is computed again for the view.
TEST(FogFile, SizesOldFilesAndRebuilds) {
    const std::vector<uint8_t> volume(4096, 3);
    fogtest::Frames frames(1, std::vector<uint8_t>(FOG_FRAME_BYTES));
    for (size_t i = 0; i < FOG_FRAME_BYTES; ++i)
        frames[0][i] = uint8_t((i % 320) / 2 + (i / 320) / 3);
    const fogtest::Frames coded = fogtest::encode(frames).reconstruction;
    {
        CScreen screen(512, 384, 32);
        testhome::clearProgramFolder();
        scenerig::writeBackdrop("old");
        CMorvexCamera camera;
        camera.init(384);
        setFog(fogRecord(0.5f));
        for (const char* marker : {"EFD", "EFS"}) {
            SCOPED_TRACE(marker);
            testhome::writeFile("backdrop/old.fog", fogtest::fogFile(volume, frames, marker));
            ASSERT_EQ(camera.loadImage("old.raw"), 1);
            for (int r = 0; r < 192; ++r)
                for (int c = 0; c < 256; ++c)
                    ASSERT_EQ(gFogImages.frames[0][r * 320 + c],
                              coded[0][size_t(r * 240 / 192) * 320 + size_t(c * 320 / 256)])
                        << r << ", " << c;
            EXPECT_EQ(gFogImages.width, 256);
        }
        // 256 x 192 frames at 384 lines: as they are.
        testhome::writeFile("backdrop/old.fog", fogtest::fogFile(volume, frames, "EFS", 256, 192));
        ASSERT_EQ(camera.loadImage("old.raw"), 1);
        EXPECT_TRUE(std::equal(coded[0].begin(), coded[0].end(), gFogImages.frames[0]));
    }
    // A 640 x 480 view (light 320 x 240) keeps an old file and a 320 x 240 one, and computes a
    // file of 256 x 192 again.
    CScreen screen(640, 480, 32);
    setFog(fogRecord(0.2f));
    CMorvexCamera camera;
    handGeometry(camera);
    const struct {
        const char* marker;
        int32_t w, h;
        bool kept;
    } cases[] = {{"EFD", 320, 240, true}, {"EFS", 320, 240, true}, {"EFS", 256, 192, false}};
    for (const auto& c : cases) {
        const std::string old = fogtest::fogFile(volume, frames, c.marker, c.w, c.h);
        testhome::writeFile("backdrop/hand.fog", old);
        camera.writeFogFile();
        const std::string now = testhome::readFile("backdrop/hand.fog");
        EXPECT_EQ(now == old, c.kept) << c.marker << " " << c.w;
        if (!c.kept) {
            EXPECT_EQ(now.substr(4096, 11), std::string("EFS\x40\x01\0\0\xf0\0\0\0", 11));
            EXPECT_EQ(gFogImages.frames[0][3 * 320 + 5], 255); // the hand geometry's fog
        }
    }
}

TEST(FogRecord, WrittenThenReadGivesTheRecordBack) {
    SFogParams record = fogRecord(0.25f, -1.5f);
    record.velocity[2] = 3.125f;
    record.ceiling = 12.5f;
    record.temperature = 71.0f;
    std::FILE* f = std::tmpfile();
    writeFogParams(record, f);
    std::rewind(f);
    SFogParams back;
    ASSERT_EQ(CMorvexCamera::readCameraParams(back, f, 26), 1);
    std::fclose(f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.colorIndex[i], record.colorIndex[i]);
        EXPECT_FLOAT_EQ(back.velocity[i], record.velocity[i]);
    }
    EXPECT_FLOAT_EQ(back.ceiling, record.ceiling);
    EXPECT_FLOAT_EQ(back.density, record.density);
    EXPECT_FLOAT_EQ(back.temperature, record.temperature);
}

TEST(FogAnimation, PhaseAdvancesByFourTimesTheFrameTimeAndFramesBlend) {
    setFog(fogRecord(0.5f, 1.0f));
    gFogImages.frame = 15;
    gFogImages.phase = 60000;
    gFrameTime = 0x1000; // phase + 0x4000
    advanceFog();
    EXPECT_EQ(gFogImages.frame, 0);
    EXPECT_EQ(gFogImages.phase, 60000 + 0x4000 - 65536);
    std::memset(gFogImages.frames[3], 200, FOG_FRAME_BYTES);
    std::memset(gFogImages.frames[4], 100, FOG_FRAME_BYTES);
    blendFogFrames(3, 0);
    EXPECT_EQ(gFogImages.current[500], 199);
    blendFogFrames(3, 70000); // limited to 65535
    EXPECT_EQ(gFogImages.current[500], 99);
    blendFogFrames(3, 32768);
    EXPECT_NEAR(gFogImages.current[500], 149, 1);
    gFrameTime = 0;
}

TEST(FogObjects, FogLevelAndTheStamp) {
    CScreen screen(320, 240, 32);
    grimSrand(3);
    makeFogVolume();
    setFog(fogRecord(2.0f));
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 1, 0), CVector(0, 0, 0));
    const int32_t near[3] = {0, 256, 200}, far[3] = {0, 256, 256 * 400};
    EXPECT_EQ(camera.getFogLevel(near), 0);
    EXPECT_EQ(camera.getFogLevel(far), 255 << 8); // rayFog's limit x 255 stays below 0x400000
    const CVector at(0, 1, 3);
    camera.beginScene(0);
    camera.setObjectFog(&at, nullptr);
    EXPECT_GT(gObjectFogLevel, 0);
    EXPECT_EQ(gScreen.fogColor.red, int(gGammaTable[200] & 255));
    camera.setObjectFog(nullptr, nullptr);
    EXPECT_EQ(gObjectFogLevel, 0);
    camera.beginBackgroundScene();
    camera.setObjectFog(&at, nullptr);
    EXPECT_EQ(gObjectFogLevel, 0);
    camera.endBackgroundScene();
    // The stamp: a span nearer than the master depth writes stamp / 256.
    gFogStamp = 0x8000;
    setFog(fogRecord(0.5f));
    std::memset(gFogImages.current, 0, FOG_FRAME_BYTES);
    gScreen.zRowTable[10][20] = 1000;
    gScreen.zRowTable[10][21] = 5000;
    SEdge left{}, right{};
    left.x = 20 << 16;
    right.x = 22 << 16;
    left.depth = right.depth = 3000 << 8;
    fogStampSpan(10, &left, &right);
    EXPECT_EQ(gFogImages.current[10 * 320 + 20], 128);
    EXPECT_EQ(gFogImages.current[10 * 320 + 21], 0);
    camera.endScene();
}

} // namespace
