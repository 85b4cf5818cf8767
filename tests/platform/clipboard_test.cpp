// clipboard_test.cpp - the headless backend's in-memory clipboard through the layer's
// Windows-1252 conversion.
#include "tests/platform/headlesstest.h"

#include <string>

namespace {

class Clipboard : public CHeadlessTest {};

TEST_F(Clipboard, RoundTripsWindows1252Text) {
    plat::HostString out = "junk";
    // The text starts as "junk" so the next check can tell that a failed get empties it, not
    // merely leaves it alone.
    EXPECT_FALSE(plat::getClipboardText(out)); // never set
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(plat::setClipboardText("caf\xE9\t\x80\nline"));
    ASSERT_TRUE(plat::getClipboardText(out));
    EXPECT_EQ(std::string(out.c_str()), "caf\xE9\t\x80\nline");

    // Null stores an empty text, which is not the same as never set: the get below succeeds and
    // gives nothing.
    ASSERT_TRUE(plat::setClipboardText(nullptr));
    ASSERT_TRUE(plat::getClipboardText(out));
    EXPECT_TRUE(out.empty());
}

TEST_F(Clipboard, ResetForgetsIt) {
    ASSERT_TRUE(plat::setClipboardText("x"));
    plat::headless::reset();
    plat::HostString out;
    EXPECT_FALSE(plat::getClipboardText(out));
}

} // namespace
