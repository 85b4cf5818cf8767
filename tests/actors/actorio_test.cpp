// actorio_test.cpp - the actor text format: a block of every value kind saved, loaded and saved
// again byte for byte; number forms; references; older base versions; the fatal texts of
// malformed blocks, values and lists; and blocks read alike through any stream buffer.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <functional>
#include <string>

#include "actors/mission.h"
#include "tests/actors/widget.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "tests/ui/edtools_testutil.h"

using testing::HasSubstr;
using testing::StartsWith;
using widgettest::CWidget;
using widgettest::loadText;
using widgettest::saveText;

namespace {

// The text with the first occurrence of `from` replaced by `to` (which must be there).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // EXPECT rather than ASSERT, since ASSERT needs a void function. When `from` is missing, the
    // text comes back unchanged and the calling test goes on with a failure already recorded.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A saved widget named w1, with the partner reference set to an actor in the mission.
class ActorText : public testing::Test {
protected:
    // The order matters. The mission is reset before the partner is added to it, and the widget
    // gets its name and partner before the save, because a save without a name stops the program.
    // The widget itself is not added to the mission: only the actor it refers to must be found by
    // name on loading.
    void SetUp() override {
        gSit->init();
        mOther.location.x = 4;
        copyString(mOther.name, sizeof mOther.name, "other");
        gSit->addActor(&mOther);
        copyString(mWidget.name, sizeof mWidget.name, "w1");
        mWidget.partner = &mOther;
        mText = saveText(mWidget);
    }
    // The mission was handed a pointer to mOther, which dies with the fixture, so it is reset
    // before that happens.
    void TearDown() override { gSit->init(); }

    CWidget mOther;
    CWidget mWidget;
    // The undamaged reference text. Tests derive their variants from it with replaced(), so a
    // change of spacing or field comments in the format breaks those searches.
    std::string mText;
};

} // namespace

// The round trip is checked in three steps: chosen lines of the saved text, chosen fields after
// loading it into a second widget, and the text of that second widget against the first.
TEST_F(ActorText, EveryKindSavesLoadsAndSavesAgainAlike) {
    EXPECT_THAT(mText, StartsWith("{ CWidget \"w1\"\n\t0,0,0,0    // location\n"));
    for (const char* line :
         {"\t0.5    // ratio\n", "\t1e-07    // tiny\n", "\t-7    // count\n",
          "\t1.5,-2,3.25    // offset\n", "\t1,0,0.5,0    // turn\n", "\t\"\"    // empty\n",
          "\t\"Welcome\"    // greeting !LOCALIZE!\n", "\t\"(none)\"\t\t// target\n",
          "\tff000001\t\t// marker\n", "\t\"other\"\t\t// partner\n", "\t{ // motion state\n",
          "\t{ // clothList\n\t\t1 // clothCount\n\t\t\"cape.cth\"\n\t}\n",
          "\t{ // rules\n\t\t1 // ruleCount\n\t\t\"hasKey\" => \"openDoor\"\n\t}\n",
          "\t\t30\n\t\t1 1 1 0 1 ", "\t\t0 0 0 0 2 0 "})
        EXPECT_THAT(mText, HasSubstr(line));
    EXPECT_THAT(mText, testing::EndsWith("} CWidget \"w1\"\n"));

    CWidget back;
    // These fields are moved away from the saved values before loading, so a loader that skipped
    // one would be noticed. ratio, for example, must go from 9 to 0.5, and partVisible[3] from 1
    // back to 0.
    back.ratio = 9;
    back.label[0] = 0;
    back.rules = CRuleList();
    back.cloths.clear();
    back.marker = nullptr;
    back.body.partVisible[3] = 1;
    loadText(back, mText);
    EXPECT_STREQ(back.name, "w1");
    EXPECT_EQ(back.ratio, 0.5f);
    EXPECT_EQ(back.tiny, 1e-07f);
    EXPECT_STREQ(back.label, "hello world");
    EXPECT_STREQ(back.empty, "");
    EXPECT_EQ(back.target, nullptr);
    EXPECT_EQ(back.partner, &mOther);
    // The marker is a tagged number stored in a pointer, not an address of an object. It is saved
    // as the hex digits ff000001 and must come back with the same bits.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(back.marker), 0xFF000001u);
    EXPECT_EQ(back.body.partVisible[3], 0);
    EXPECT_EQ(back.body.partTextureSet[4], 2);
    EXPECT_EQ(back.cloths.count, 1);
    EXPECT_EQ(back.rules.count, 1);
    // Comparing the whole text also covers the saved fields that have no expectation of their own
    // above.
    EXPECT_EQ(saveText(back), mText);
}

TEST_F(ActorText, NumbersReadInAnyDecimalFormAndCrlfLines) {
    // 5e-1 is 0.5 in exponent form. The count line below loses its trailing field comment and
    // keeps only spaces, so the reader may not depend on that comment being there.
    std::string text = replaced(mText, "\t0.5    // ratio\n", "\t5e-1    // ratio\n");
    text = replaced(text, "\t-7    // count\n", "\t+12  \n");
    // The line ends are converted last, because the searches above look for lines ending in a
    // plain newline.
    const std::string crlf = textdamage::withCrlf(text);
    CWidget back;
    loadText(back, crlf);
    EXPECT_EQ(back.ratio, 0.5f);
    EXPECT_EQ(back.count, 12);
    EXPECT_STREQ(back.greeting, "Welcome");
}

TEST_F(ActorText, SavingSetsCurrentVersionsAndLoadingLeavesThem) {
    // Saving is run for its side effect here. It must raise the version from 3 to the current 7,
    // since the text it writes is in the current layout.
    gVersionCMorvexActor = 3;
    saveText(mWidget);
    EXPECT_EQ(gVersionCMorvexActor, 7);
    gVersionCMorvexActor = 7;
    CWidget back;
    widgettest::gVersionCWidget = 1;
    loadText(back, mText);
    EXPECT_EQ(gVersionCMorvexActor, 7);
}

// The block starts straight with its fields and states no version, so the loader chooses the
// layout by gVersionCMorvexActor. The older texts are made from the current one: version 6 has an
// extra fov line after orient, and version 5 has that line too but lacks wasCreated, createProb
// and createEvent.
TEST_F(ActorText, OlderBaseVersionsReadWithoutTheirLaterFields) {
    const std::string v6 =
        replaced(mText, "\t0,0,0    // orient\n", "\t0,0,0    // orient\n\t1.25    // fov\n");
    std::string v5 = replaced(mText, "\t0    // wasCreated\n\t1    // createProb\n", "");
    v5 = replaced(v5, "\t\"none\"    // createEvent\n", "");
    v5 = replaced(v5, "\t0,0,0    // orient\n", "\t0,0,0    // orient\n\t1.25    // fov\n");
    for (const auto& [version, text] : {std::pair{6, v6}, std::pair{5, v5}}) {
        CWidget back;
        // The preset 2 tells the two versions apart. Version 6 reads the 0 in its text over it,
        // while version 5 has no such line and must leave the 2 alone.
        back.wasCreated = 2;
        back.ratio = 0;
        gVersionCMorvexActor = version;
        loadText(back, text);
        // The version is a global that outlives the loop, so it goes back to 7 before anything
        // else loads or saves.
        gVersionCMorvexActor = 7;
        // A base part that read one line too many or too few would leave the reader out of step,
        // and ratio would not come out as 0.5.
        EXPECT_EQ(back.ratio, 0.5f) << version;
        EXPECT_EQ(back.wasCreated, version == 6 ? 0 : 2) << version;
    }
}

// The warning box needs the toolkit's display and font.
class ActorTextBox : public edtest::CToolkitTest {};

TEST_F(ActorTextBox, MissingReferenceWarnsOnceAndReadsNull) {
    // The mission holds no actors after this, so the name ghost cannot be resolved.
    gSit->init();
    CWidget widget;
    copyString(widget.name, sizeof widget.name, "w1");
    const std::string text =
        replaced(saveText(widget), "\"(none)\"\t\t// target", "\"ghost\"\t\t// target");
    // The driver must know its answer before the load starts, because the warning box opens in the
    // middle of loadText and waits for a key.
    dialogs::CDialogDriver driver;
    driver.on("Can't find actor 'ghost'", "enter");
    CWidget back;
    // Starts as a real pointer, so the null afterwards shows that the load wrote it.
    back.target = &widget;
    loadText(back, text);
    EXPECT_EQ(back.target, nullptr);
    EXPECT_EQ(back.ratio, 0.5f); // the load went on
    // finished() shows that the expected box came up, and the empty unexpected() that no further
    // one followed.
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    EXPECT_STREQ(gEdToolsState.messages[eEdWarning],
                 "WARNING.  Can't find actor 'ghost' in w1 property target.  (Please note this in "
                 "a bug report...)");
}

TEST_F(ActorText, IntegersReadWhole) {
    // Both ends of the 32-bit range must be read exactly. Leading zeros do not count towards the
    // size, so the ten digits of 0000000012 are just 12.
    const struct {
        const char* text;
        int32_t value;
    } good[] = {{"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
                {"0000000012", 12},         {"-0", 0},
                {"+123456789", 123456789},  {"-987654321", -987654321}};
    for (const auto& c : good) {
        CWidget back;
        loadText(back, replaced(mText, "\t-7    // count\n", std::string("\t") + c.text + "\n"));
        EXPECT_EQ(back.count, c.value) << c.text;
    }
    // One past each end of the range, doubled or misplaced signs, and a sign without digits. Each
    // must stop the load instead of wrapping round or yielding the part that could be read.
    for (const char* bad : {"2147483648", "-2147483649", "+-5", "1-2", "--1", "12+", "-"}) {
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        CWidget back;
                        loadText(back, replaced(mText, "\t-7    // count\n",
                                                std::string("\t") + bad + "\n"));
                    }),
                    HasSubstr("Property description: count\nProperty type: Integer value\n"))
            << bad;
    }
}

TEST_F(ActorText, MalformedBlocksAndValuesStopWithTheirTexts) {
    struct SCase {
        std::string text;
        std::string fatal;
    };
    // Each entry damages one spot of the good text, so the fatal text it expects can only come
    // from that spot. The last one cuts the file right after "-7 ": the number is complete but its
    // line is not, and that must stop the load too.
    const SCase cases[] = {
        {replaced(mText, "} CWidget \"w1\"", "} CWidget \"w2\""),
         "End of actor file tag mismatch for class CWidget name \"w1\""},
        {replaced(mText, "{ CWidget \"w1\"", "{ CGadget \"w1\""),
         "Start of actor file tag mismatch for class CWidget"},
        {replaced(mText, "{ CWidget \"w1\"", "{ CWidget \"" + std::string(30, 'n') + "\""),
         "Start of actor file tag mismatch for class CWidget"},
        {replaced(mText, "\t0.5    // ratio", "\t0.5x    // ratio"),
         "Error loading actor property.\nActor name: w1\nActor type: CWidget\nProperty "
         "description: ratio\nProperty type: Floating point value\n"},
        {replaced(mText, "\t\"hello world\"", "\t\"" + std::string(40, 'h') + "\""),
         "Property description: label\nProperty type: String\n"},
        {replaced(mText, "\tff000001", "\t12345678"),
         "Error reading actor pointer.\nOwner: w1\nDescription: marker\n"},
        {replaced(mText, "\t\"other\"", "\t\"\""),
         "Error reading actor pointer.\nOwner: w1\nDescription: partner\n"},
        {replaced(
             mText, "\t\t1 // clothCount\n\t\t\"cape.cth\"\n",
             "\t\t11 // clothCount\n" +
                 [] {
                     // Eleven names are supplied to match the count of eleven, so the list does
                     // not run out early and the count itself is what gets refused.
                     std::string names;
                     for (int i = 0; i < 11; ++i) names += "\t\t\"c.cth\"\n";
                     return names;
                 }()),
         "Property description: clothList\nProperty type: cloth count\n"},
        {replaced(mText, "\t\t\"cape.cth\"", "\t\t\"" + std::string(40, 'c') + "\""),
         "Property type: cloth filename entry\n"},
        {replaced(
             mText, "\t\t1 // ruleCount\n\t\t\"hasKey\" => \"openDoor\"\n",
             "\t\t6 // ruleCount\n" +
                 [] {
                     // Again there are as many rules as the count says, so the error is about the
                     // count of six and not about a missing rule.
                     std::string rules;
                     for (int i = 0; i < 6; ++i) rules += "\t\t\"a\" => \"b\"\n";
                     return rules;
                 }()),
         "Property description: rules\nProperty type: rule count\n"},
        {replaced(mText, "\"hasKey\" => ", "\"hasKey\" -> "), "Property type: rule\n"},
        {replaced(mText, "\t\t30\n", "\t\t31\n"), "Property type: part status entry\n"},
        {mText.substr(0, mText.find("\t-7    // count") + 4),
         "Property description: count\nProperty type: Integer value\n"},
    };
    for (const SCase& c : cases) {
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        CWidget back;
                        loadText(back, c.text);
                    }),
                    HasSubstr(c.fatal))
            << c.text;
    }
}

TEST_F(ActorText, SavesThatCouldNotBeReadBackStop) {
    EXPECT_THAT(
        testhome::fatalTextOf([] {
            CWidget nameless;
            saveText(nameless);
        }),
        HasSubstr("CMorvexActor::save - tried to save actor of class CWidget with no name"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CWidget quoted;
                    // The name is set so that the save gets past the name check and reaches the
                    // label. Strings are written between double quotes, so a quote inside one
                    // would end it early when read back.
                    copyString(quoted.name, sizeof quoted.name, "q");
                    copyString(quoted.label, sizeof quoted.label, "say \"hi\"");
                    saveText(quoted);
                }),
                HasSubstr("Error saveing actor property.\nActor name: q\nActor type: "
                          "CWidget\nProperty description: label\nProperty type: String\n"));
}

TEST_F(ActorText, NestedBlocksRestoreTheOuterContext) {
    // An actor saved inside another's archive writes its block one level deeper and gives the
    // outer context back.
    gActorIo.mode = 0;
    std::FILE* stream = std::tmpfile();
    gActorIo.file = stream;
    setIndent(2);
    mWidget.save(stream);
    EXPECT_STREQ(gActorIo.indent, "\t\t");
    EXPECT_EQ(gActorIo.file, stream);
    EXPECT_EQ(gActorIo.mode, 0);
    // setIndent takes a change of depth, not a depth, so this undoes the 2 above. It has to follow
    // the check of the indent string.
    setIndent(-2);
    const std::string text = widgettest::streamText(stream);
    std::fclose(stream);
    // The outer depth of two tabs holds for the block's own braces, three for its fields and four
    // for the entries of a nested list.
    EXPECT_THAT(text, StartsWith("\t\t{ CWidget \"w1\"\n\t\t\t0,0,0,0    // location\n"));
    EXPECT_THAT(text, HasSubstr("\t\t\t{ // rules\n\t\t\t\t1 // ruleCount\n"));
    EXPECT_THAT(text, HasSubstr("\t\t\t}\n\t\t} CWidget \"w1\"\n"));
}

namespace {

// A widget whose archive reads and writes one line of the stream itself between two values,
// as a class's own records do (a body part's geometry, an inventory).
class CRawWidget : public CWidget {
public:
    // One function serves both directions, so the order of the calls is the order of the lines in
    // the file. The raw line uses stdio directly, which works only if the property readers leave
    // the stream exactly behind what they consumed.
    void archive() override {
        ioInt(&before, "before");
        if (gActorIo.mode == ACTOR_IO_WRITE)
            std::fprintf(gActorIo.file, "%sraw %d\n", gActorIo.indent, int(raw));
        else if (std::fscanf(gActorIo.file, " raw %d", &raw) != 1)
            propertyIoError("raw", "raw");
        CWidget::archive();
        ioInt(&after, "after");
    }
    int32_t before = 11;
    int raw = 22;
    int32_t after = 33;
};

} // namespace

TEST_F(ActorText, EveryStreamBufferReadsTheBlocksAlikeAndStopsAfterThem) {
    // Two blocks and a line after them, through streams whose buffers end anywhere in them (the
    // readers take what lies in the buffer in place, and what crosses its end otherwise).
    CRawWidget first;
    copyString(first.name, sizeof first.name, "w1");
    first.partner = &mOther;
    first.raw = -4567;
    // The second block has CRLF line ends, so both kinds of line end are met at every buffer size.
    const std::string text = saveText(first) + textdamage::withCrlf(mText) + "after the blocks\n";
    // The small sizes make a buffer end inside names, numbers and line ends; the largest leaves
    // far fewer such breaks.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(7),
                        size_t(13), size_t(64), size_t(4096)}) {
        textdamage::CBufferedStream buffered(text, size);
        std::FILE* stream = buffered.stream;
        ASSERT_NE(stream, nullptr);
        CRawWidget back;
        back.before = back.raw = back.after = 0;
        CWidget second;
        // Both loads share one stream without repositioning, so the second finds its opening tag
        // only if the first stopped exactly after its closing line.
        back.load(stream);
        second.load(stream);
        char rest[64] = {};
        // The next line must come whole. A leftover CR or newline from the closing tag would show
        // up in front of it, and reading ahead too far would cut off its start.
        ASSERT_NE(std::fgets(rest, sizeof rest, stream), nullptr) << size;
        EXPECT_STREQ(rest, "after the blocks\n") << size;
        EXPECT_EQ(back.before, 11) << size;
        EXPECT_EQ(back.raw, -4567) << size;
        EXPECT_EQ(back.after, 33) << size;
        EXPECT_EQ(back.partner, &mOther) << size;
        EXPECT_EQ(saveText(back), saveText(first)) << size;
        // The block read with CRLF line ends saves again with plain newlines.
        EXPECT_EQ(saveText(second), mText) << size;
    }
}
