// sfxlisting_test.cpp - the debug texts: an options record's fields by mask (by value and
// tracked, cut at the buffer's end) and one line per live sound, on the software test device and
// on the hardware one, whose position comes from the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sfxlisting.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

using namespace soundtest;

namespace {

// Checks the two debug texts, one for an options record and one for the table of live sounds, by
// comparing whole strings. The option tests need no device, since they format a record built on
// the spot. The listing tests first write sounds and start a device, because the positions shown
// come from the mixing on the software device and from the device itself on the hardware one. Both
// texts are also cut by short buffers, with filler bytes behind the end to reveal a write beyond
// it.
class SfxListingTest : public CSoundTest {};

// The spelling of %p depends on the platform, so the expected text is made by the same conversion
// instead of being written out.
std::string pointerText(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::string format(const char* prefix, const SfxOptions& options, int32_t mask) {
    char text[512];
    formatSfxOptions(text, sizeof text, prefix, options, mask);
    return text;
}

TEST_F(SfxListingTest, OptionFieldsByMask) {
    SfxOptions o;
    o.channel = 1;
    o.pos[0] = 1, o.pos[1] = 2, o.pos[2] = 3;
    o.vel[0] = 4, o.vel[1] = 5, o.vel[2] = 6;
    o.vol = 0.5f;
    o.freq = 2.0f;
    o.delay = 0.25;
    EXPECT_EQ(format("opts:", o, 63),
              "opts: channel=1 pos=1,2,3 vel=4,5,6 vol=0.5 freq=2 delay=0.25");
    // Bits 8 and 32 select volume and delay. Each field brings its own leading space, which stays
    // when there is no prefix.
    EXPECT_EQ(format(nullptr, o, 8 | 32), " vol=0.5 delay=0.25");
    EXPECT_EQ(format("x", o, 0), "x");
    // 63 covers all six fields, so 64 selects none.
    EXPECT_EQ(format(nullptr, o, 64), "");
    // Tracked positions and velocities show their pointers.
    const float floats[3] = {7, 8, 9};
    const double doubles[3] = {7, 8, 9};
    o.posPtr = floats;
    o.posMode = SFX_TRACK_FLOATS;
    o.velPtr = doubles;
    o.velMode = SFX_TRACK_DOUBLES;
    EXPECT_EQ(format(nullptr, o, 2 | 4),
              " posPtrFloat=" + pointerText(floats) + " velPtrDouble=" + pointerText(doubles));
    // Mode and pointer have to change together, since the mode says which type the pointer leads
    // to.
    std::swap(o.posMode, o.velMode);
    std::swap(o.posPtr, o.velPtr);
    EXPECT_EQ(format(nullptr, o, 2 | 4),
              " posPtrDouble=" + pointerText(doubles) + " velPtrFloat=" + pointerText(floats));
    // A short buffer is cut at its end; the bytes after it stay.
    char small[24];
    std::memset(small, '#', sizeof small);
    // The 15 characters of the expected text and the terminator fill the 16 bytes exactly.
    formatSfxOptions(small, 16, "opts:", o, 63);
    EXPECT_STREQ(small, "opts: channel=1");
    EXPECT_EQ(std::string(small + 16, 8), "########");
    // With a size of 0 not even a terminator is written, so the first byte remains from the call
    // before.
    formatSfxOptions(small, 0, "opts:", o, 63);
    EXPECT_EQ(small[0], 'o');
}

TEST_F(SfxListingTest, OneLinePerLiveSound) {
    writeSound("a.wav", makeWav(16, 2, 22050, rampPcm(16, 2, 5000)));
    writeSound("bb.wav", makeWav(8, 1, 11025, rampPcm(8, 1, 3000)));
    startSoftware();
    char text[1024];
    listSfxSlots(text, sizeof text);
    EXPECT_STREQ(text, "");
    const SfxHandle a = startSfxNonSpatial("a.wav");
    const SfxHandle b = startSfxNonSpatial("bb.wav");
    const SfxHandle c = startSfxNonSpatial("a.wav");
    ASSERT_TRUE(a && b && c);
    // Leaves a gap between two live sounds, which the listing has to skip.
    killSfx(b);
    // The device mixes nothing while this is 0; the next poll pulls 300 frames and so moves the
    // positions.
    mSoftware.pullFrames = 300;
    soundThreadPoll();
    listSfxSlots(text, sizeof text);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "sfx slot %d: a.wav, pos %7.1f/%7.1f\nsfx slot %d: a.wav, pos %7.1f/%7.1f\n",
                  int(a & 63), getSfxPlaybackPos(a, SFX_POS_FRAMES), 5000.0, int(c & 63),
                  getSfxPlaybackPos(c, SFX_POS_FRAMES), 5000.0);
    EXPECT_STREQ(text, expected);
    EXPECT_THAT(text, testing::HasSubstr("pos   384.0/ 5000.0"));
    // Cut at a short buffer.
    char small[20];
    std::memset(small, '#', sizeof small);
    listSfxSlots(small, 12);
    // A size of 12 leaves room for 11 characters and the terminator, so byte 12 keeps its filler.
    EXPECT_EQ(std::string(small), std::string(expected).substr(0, 11));
    EXPECT_EQ(small[12], '#');
}

TEST_F(SfxListingTest, AHardwareSoundShowsThePositionTheDeviceReports) {
    writeSound("a.wav", makeWav(16, 2, 22050, rampPcm(16, 2, 1000)));
    startHardware();
    const SfxHandle h = startSfxNonSpatial("a.wav");
    ASSERT_NE(h, 0u);
    // The sound is never mixed here, so 250 can only have come from the device's own record.
    hw().setPlayPos(gSfxSlots[h & 63].hwSfx, 250.0);
    char text[256];
    listSfxSlots(text, sizeof text);
    EXPECT_EQ(std::string(text),
              "sfx slot " + std::to_string(h & 63) + ": a.wav, pos   250.0/ 1000.0\n");
}

} // namespace
