// stats_test.cpp - the statistics screens and the credits in-process with the sample folder: the
// time format, the credits reader (colours, "end", 1024 lines at most, long lines, CR LF), the
// level statistics joining the totals, "To be continued..." for 5 s before the credits, and the
// credits scrolling without music until Escape, never drawn in the masked rows of the right-hand
// column (golden frames at two scroll positions).
#include "tests/game/titlerig.h"

#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/stats.h"
#include "sound/sfx.h"

namespace {

constexpr golden::SRect COLUMN = {414, 0, 639, 479};

class StatsScreens : public titlerig::CTitleTest {
protected:
    void SetUp() override {
        CTitleTest::SetUp();
        mMusic = isSfxChannelEnabled(1);
        enableSfxChannel(1, 0);
    }
    void TearDown() override {
        enableSfxChannel(1, mMusic);
        gGame->missionTime = gGame->levelTime = 0.0f;
        gGame->levelBodyCount = gGame->totalBodyCount = 0;
        gGame->missionEndKind = 0;
        CTitleTest::TearDown();
    }
    // Rows of the right-hand column, top .. bottom, that hold anything but black.
    static bool columnRowsBlack(const std::vector<uint32_t>& column, int top, int bottom) {
        const int width = COLUMN.right - COLUMN.left + 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < width; ++x)
                if (column[size_t(y) * size_t(width) + size_t(x)] != 0) return false;
        return true;
    }
    int mMusic = 0;
};

TEST(StatsTime, FormatsHoursMinutesSecondsAndHundredths) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{3725.5f, "01:02:05.50\n\n"},
                 {0.0f, "00:00:00.00\n\n"},
                 {59.25f, "00:00:59.25\n\n"},
                 {36000.0f, "10:00:00.00\n\n"}};
    for (const auto& c : cases) {
        char text[64];
        formatStatsTime(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST_F(StatsScreens, CreditsReaderTakesColoursEndAndAtMost1024Lines) {
    std::string text = "\\bHeading\r\n\\xPlain after its pair\nplain\n" +
                       std::string(300, 'w') + "\n";
    for (int i = 0; i < 1100; ++i) text += "line " + std::to_string(i) + "\n";
    testhome::writeFile("data/credits.txt", text);
    CreditLines lines;
    ASSERT_EQ(readCreditLines(lines), 1);
    ASSERT_EQ(lines.size(), size_t(MAX_CREDIT_LINES));
    EXPECT_STREQ(lines[0]->text, "Heading");
    EXPECT_EQ(lines[0]->colour, CREDIT_BOLD_COLOUR);
    EXPECT_STREQ(lines[1]->text, "Plain after its pair");
    EXPECT_EQ(lines[1]->colour, CREDIT_COLOUR);
    EXPECT_STREQ(lines[2]->text, "plain");
    EXPECT_EQ(std::string(lines[3]->text), std::string(255, 'w'));
    EXPECT_STREQ(lines[4]->text, "line 0");
    EXPECT_STREQ(lines[1023]->text, "line 1019");

    testhome::writeFile("data/credits.txt", std::string("one\nend\ntwo\n"));
    ASSERT_EQ(readCreditLines(lines), 1);
    ASSERT_EQ(lines.size(), size_t(1));
    std::remove(testhome::hostFile("data/credits.txt").c_str());
    EXPECT_EQ(readCreditLines(lines), 0);
}

TEST_F(StatsScreens, LevelStatisticsJoinTheTotals) {
    gGame->levelTime = 3725.5f;
    gGame->missionTime = 10.0f;
    gGame->levelBodyCount = 7;
    gGame->totalBodyCount = 3;
    gGame->showLevelStats();
    EXPECT_FLOAT_EQ(gGame->missionTime, 3735.5f);
    EXPECT_EQ(gGame->totalBodyCount, 10);
    EXPECT_EQ(gGame->levelTime, 0.0f);
    pagePresent();
    golden::expectImage("game/levelstats", 226, 200, shown({414, 230, 639, 429}));
}

TEST_F(StatsScreens, CreditsWithoutMusicScrollUntilEscapeInsideTheMask) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += (i % 5 ? "Credit line " : "\\bHeading ") +
                                         std::to_string(i) + "\n";
    testhome::writeFile("data/credits.txt", text);
    script({{120, "shot " + shotPath("early")},
            {420, "shot " + shotPath("late")},
            {430, "key 1"}});
    gGame->rollCredits();
    EXPECT_GE(int(plat::frameCount() - mBase), 430); // no music: only Escape ends them
    for (const char* name : {"early", "late"}) {
        const std::vector<uint32_t> column = shot(name, COLUMN);
        ASSERT_FALSE(column.empty()) << name;
        EXPECT_TRUE(columnRowsBlack(column, 0, 30)) << name;
        EXPECT_TRUE(columnRowsBlack(column, 439, 479)) << name;
        golden::expectImage(std::string("game/credits") + name, 226, 480, column);
    }
}

TEST_F(StatsScreens, ToBeContinuedForFiveSecondsThenTheCredits) {
    gGame->missionEndKind = 2;
    script({{100, "shot " + shotPath("continued")}, {200, "key 1"}});
    gGame->showMissionStats();
    // 5 s at 30 frames a second, then the credits until the Escape of frame 200.
    EXPECT_GE(int(plat::frameCount() - mBase), 200);
    const std::vector<uint32_t> middle = shot("continued", {0, 200, 639, 279});
    bool drawn = false;
    for (uint32_t pixel : middle) drawn |= pixel != 0;
    EXPECT_TRUE(drawn);
}

} // namespace
