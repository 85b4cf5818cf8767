// customkeys_test.cpp - the names of the input codes: every fixed name, the keyboard's name for
// the rest, and ten results valid at once from the rotating buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/input.h"
#include "game/customkeys.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

void useHeadlessHost() {
    setenv("GRIM_HEADLESS", "1", 1);
    ASSERT_TRUE(plat::isHeadless());
    plat::headless::reset();
}

} // namespace

TEST(DeviceName, FixedNamesAndTheKeyboardsNames) {
    useHeadlessHost();
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {599, "(none)"},        {597, "Mouse X-Axis"},  {598, "Mouse Y-Axis"},
        {512, "Mouse B1"},      {513, "Mouse B2"},      {524, "Mouse B3"},
        {514, "Button 1"},      {518, "Button 5"},      {523, "Button 10"},
        {593, "Gamepad left"},  {594, "Gamepad right"}, {595, "Gamepad forward"},
        {596, "Gamepad back"},  {57, "Space"},          {285, "RightCtrl"},
        {525, "(invalid key)"}, {592, "(invalid key)"}, {600, "(invalid key)"},
    };
    for (const auto& c : cases) EXPECT_STREQ(deviceName(c.code), c.name) << c.code;
}

TEST(DeviceName, TenResultsStayValidAtOnce) {
    useHeadlessHost();
    const int codes[DEVICE_NAME_BUFFERS] = {599, 597, 598, 512, 513, 524, 514, 523, 593, 57};
    const char* const expected[DEVICE_NAME_BUFFERS] = {
        "(none)",   "Mouse X-Axis", "Mouse Y-Axis", "Mouse B1",     "Mouse B2",
        "Mouse B3", "Button 1",     "Button 10",    "Gamepad left", "Space"};
    const char* names[DEVICE_NAME_BUFFERS];
    for (int i = 0; i < DEVICE_NAME_BUFFERS; ++i) names[i] = deviceName(codes[i]);
    for (int i = 0; i < DEVICE_NAME_BUFFERS; ++i) EXPECT_STREQ(names[i], expected[i]) << i;
    // The eleventh result takes the first one's buffer.
    EXPECT_EQ(deviceName(596), names[0]);
    EXPECT_STREQ(names[0], "Gamepad back");
}
