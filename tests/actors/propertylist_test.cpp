// propertylist_test.cpp - the property sheet: the entries the adders make, the values' texts,
// the fatal texts, the layout and hit test, the base class's list, and the sheet drawn at 32 bits
// per pixel against golden images.
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/rulelist.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "skeletal/cloth.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/widget.h"

using testing::HasSubstr;
using widgettest::CWidget;

namespace {

// Formats one row as text through the list's own owner, so a test that relies on a row's owner
// must set list.owner first. The result is copied into a std::string before the local buffer goes
// away. The row is not checked here and must be below list.count.
std::string valueOf(CActorPropertyList& list, int row) {
    char buffer[PROPERTY_VALUE_SIZE];
    list.entries[row].formatValue(list.owner, buffer);
    return buffer;
}

// Names run c0.cth, c1.cth and so on, so that a row's text shows which cloth it came from.
CClothList clothsOf(int count) {
    CClothList list;
    for (int i = 0; i < count; ++i) list.add(("c" + std::to_string(i) + ".cth").c_str());
    return list;
}

// Rule i is inserted at index i, at the end of what is there so far, which keeps cond0, cond1 and
// the rest in counting order.
CRuleList rulesOf(int count) {
    CRuleList list;
    for (int i = 0; i < count; ++i)
        list.insert(i, ("cond" + std::to_string(i)).c_str(), ("event" + std::to_string(i)).c_str());
    return list;
}

// The values 1 and 5 differ from the positions 0 and 1, so a lookup that took the value for an
// index would be caught.
const SPropertyChoice CHOICES[] = {{"low", 1}, {"high", 5}};

// Prints the entry's option; the "custom 0" expected below thus also checks that addCustom leaves
// option at 0.
void showWidth(CMorvexActor*, CActorProperty* entry, char* buffer) {
    std::snprintf(buffer, PROPERTY_VALUE_SIZE, "custom %d", entry->option);
}
int editNothing(CMorvexActor*, CActorProperty*) { return 0; }

// The editor's colours, easy to tell apart by eye: 0 black outline, 7 light grey, 30 pale blue
// background, 248 near-black text, 250 yellow.
void useEditorColours() {
    const struct {
        int index;
        uint8_t r, g, b;
    } named[] = {{0, 0, 0, 0},
                 {7, 190, 190, 190},
                 {30, 150, 170, 200},
                 {248, 30, 30, 30},
                 {250, 255, 255, 80}};
    for (const auto& n : named) {
        gScreen.screenPalette[n.index * 3] = n.r;
        gScreen.screenPalette[n.index * 3 + 1] = n.g;
        gScreen.screenPalette[n.index * 3 + 2] = n.b;
    }
    buildPixelTables16();
}

} // namespace

// One list is cleared and refilled for each case, then every row's label and value text are
// compared. With room left, the cloth and rule lists end in an adding row. Ten cloths give ten
// rows and no adding row, and a limit of 2 on four rules shows the first two and no adding row
// either.
TEST(PropertyList, ListRowsAndValueTexts) {
    CWidget owner;
    CClothList three = clothsOf(3), ten = clothsOf(10);
    CRuleList four = rulesOf(4), two = rulesOf(2);
    int32_t choice = 3, attack3 = 3, attack0 = 0, attack2 = 2, flag = 1, number = -4;
    float ratio = 0.25f;
    char file[20] = "", sound[32] = "door?.wav";
    CMorvexActor* none = nullptr;
    CVector v(1, -2.5f, 1e-07f);

    CActorPropertyList list;
    list.owner = &owner;
    // The adders run later, through lambdas that capture the locals by reference, so those locals
    // must stay alive for the whole loop.
    const struct {
        std::function<void()> add;
        std::vector<std::string> labels, values;
    } cases[] = {
        {[&] { list.addClothList("Cloth", &three, -1); },
         {"Cloth 1", "Cloth 2", "Cloth 3", "Cloth 4"},
         {"c0.cth", "c1.cth", "c2.cth", "(add a new cloth)"}},
        {[&] { list.addClothList("Cloth", &ten, -1); },
         {"Cloth 1", "Cloth 2", "Cloth 3", "Cloth 4", "Cloth 5", "Cloth 6", "Cloth 7", "Cloth 8",
          "Cloth 9", "Cloth 10"},
         {"c0.cth", "c1.cth", "c2.cth", "c3.cth", "c4.cth", "c5.cth", "c6.cth", "c7.cth", "c8.cth",
          "c9.cth"}},
        {[&] { list.addRuleList("Rule", &four, 2); },
         {"Rule 1", "Rule 2"},
         {"cond0 => event0", "cond1 => event1"}},
        {[&] { list.addRuleList("Rule", &two, -1); },
         {"Rule 1", "Rule 2", "Rule 3"},
         {"cond0 => event0", "cond1 => event1", "(add a rule)"}},
        {[&] { list.addEnum("Choice", 2, CHOICES, &choice); }, {"Choice"}, {"??????"}},
        {[&] { list.addEnum("Empty", 0, CHOICES, &choice); }, {"Empty"}, {"??????"}},
        {[&] {
             list.addAttackTypes("Attack", &attack3);
             list.addAttackTypes("Attack", &attack0);
             list.addAttackTypes("Attack", &attack2);
         },
         {"Attack", "Attack", "Attack"},
         {"thrust, swing", "(none)", "swing"}},
        {[&] {
             list.addBool("Flag", &flag);
             list.addInt("Number", &number, nullptr);
             list.addFloat("Ratio", &ratio, nullptr);
             list.addVector("Vector", &v, nullptr);
             list.addFile("File", file, "art", "*.raw", 1);
             list.addSound("Sound", sound);
             list.addActor("Actor", &none, 1, "CDoor", nullptr);
             list.addCustom("Custom", showWidth, editNothing);
         },
         {"Flag", "Number", "Ratio", "Vector", "File", "Sound", "Actor", "Custom"},
         {"TRUE", "-4", "0.25", "1,-2.5,1e-07", "(none)", "door?.wav", "(none)", "custom 0"}},
    };
    for (const auto& c : cases) {
        list.clear();
        c.add();
        // Asserted rather than expected: the loop below indexes labels and values by row and would
        // run past their ends if the list had made more rows than foreseen.
        ASSERT_EQ(list.count, int(c.labels.size()));
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.entries[i].name, c.labels[size_t(i)]);
            EXPECT_EQ(valueOf(list, i), c.values[size_t(i)]);
        }
    }
    // 5 is the value of the second choice, not its position, so "high" can only come from matching
    // the value.
    choice = 5;
    list.clear();
    list.addEnum("Choice", 2, CHOICES, &choice);
    EXPECT_EQ(valueOf(list, 0), "high");
}

// The rows in order are 0 the string, 1 the file, 2 the range, 3 and 4 the cloth list, 5 the
// model. One cloth makes two rows, so row 4 is the adding row and the model moves on to 5.
TEST(PropertyList, AddersFillTheirFields) {
    CWidget owner;
    CActorPropertyList list;
    char name[32] = "";
    CClothList cloths = clothsOf(1);
    list.addString("Label", name, 100, nullptr);
    list.addFile("File", name, "sounds", "*.wav", 1);
    list.addIntRange("Range", &owner.count, -3, 9, nullptr);
    list.addClothList("Cloth", &cloths, -1);
    list.addKeyframedModel("Model", &owner.model, 0);
    // A length of 100 was asked for, but name holds 32 bytes, which leaves 31 characters and the
    // terminator.
    EXPECT_EQ(list.entries[0].maximum.i, 31); // cut to the array
    EXPECT_EQ(list.entries[0].dataSize, 32u);
    EXPECT_STREQ(list.entries[1].folder, "sounds");
    EXPECT_STREQ(list.entries[1].text, "*.wav");
    EXPECT_EQ(list.entries[1].resetOwner, 1);
    EXPECT_EQ(list.entries[2].option, 1);
    EXPECT_EQ(list.entries[2].maximum.i, 9);
    EXPECT_EQ(list.entries[2].step.i, 1);
    EXPECT_EQ(list.entries[4].option, 1);
    EXPECT_EQ(list.entries[4].resetOwner, 1);
    EXPECT_EQ(list.entries[5].resetOwner, 1);
    EXPECT_EQ(list.entries[5].editable, 1);
}

// Each body stops the program, so it runs inside fatalTextOf, which hands back the fatal text for
// comparison.
TEST(PropertyList, OverflowsAndUnknownKindsStop) {
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static CActorPropertyList list;
                    int32_t value = 0;
                    // The table has to refuse at the latest on the 41st entry.
                    for (int i = 0; i < 41; ++i) list.addInt("n", &value, nullptr);
                }),
                HasSubstr("CActorPropertyList::snag - Too many actor properties!"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static CActorPropertyList list;
                    int32_t value = 0;
                    // The adder returns the entry it made, so its kind can be overwritten with one
                    // that no adder gives. The add itself succeeds; it is formatValue that stops.
                    list.addInt("n", &value, nullptr)->kind = 19;
                    char buffer[PROPERTY_VALUE_SIZE];
                    list.entries[0].formatValue(nullptr, buffer);
                }),
                HasSubstr("Unknown CActorProperty type: 19"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static CActorPropertyList list;
                    int32_t value = 0;
                    list.addInt(std::string(80, 'l').c_str(), &value, nullptr);
                }),
                HasSubstr("CActorPropertyList::snag - property label too long"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static CActorPropertyList list;
                    static char file[20];
                    list.addFile("File", file, "abcdefghijklmnopqrst", "*", 0);
                }),
                HasSubstr("CActorPropertyList::addFile - folder too long"));
}

// The calls name CMorvexActor explicitly, which bypasses any override in CWidget and leaves just
// the base rows. The test never sets list.owner, so the owner check shows that buildPropertyList
// fills it in.
TEST(PropertyList, BaseListOffersProbabilityOnlyWithACreationEvent) {
    CWidget owner;
    CActorPropertyList list;
    owner.CMorvexActor::buildPropertyList(&list);
    EXPECT_EQ(list.owner, &owner);
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.entries[0].name, "Name");
    EXPECT_EQ(list.entries[0].maximum.i, 30);
    EXPECT_EQ(list.entries[0].validate, &CMorvexMission::checkActorName);
    EXPECT_EQ(list.entries[1].data, &owner.location.x);
    EXPECT_EQ(list.entries[2].data, &owner.orient);
    EXPECT_EQ(list.entries[3].kind, ePropCondition);
    // The word "none" counts as no event as well, so the Probability row stays away.
    for (const char* event : {"", "none"}) {
        copyString(owner.createEvent, sizeof owner.createEvent, event);
        // The list is emptied before each rebuild so that the count is that of a single build.
        list.clear();
        owner.CMorvexActor::buildPropertyList(&list);
        EXPECT_EQ(list.count, 4) << event;
    }
    copyString(owner.createEvent, sizeof owner.createEvent, "doorOpen");
    list.clear();
    owner.CMorvexActor::buildPropertyList(&list);
    ASSERT_EQ(list.count, 5);
    EXPECT_STREQ(list.entries[4].name, "Probability");
    // Option 1 marks an entry with limits, as it does for addIntRange; here the limits are the
    // floats 0 and 1.
    EXPECT_EQ(list.entries[4].option, 1);
    EXPECT_EQ(list.entries[4].minimum.f, 0.0f);
    EXPECT_EQ(list.entries[4].maximum.f, 1.0f);
}

// Widths are measured with textWidth instead of being written as numbers, so the test follows the
// font. "Creation event" is the widest label and "0,0,0" the widest value, and these two set the
// column positions and the total width. The first row starts 3 below the given top: 20 becomes 23.
TEST(PropertyList, MeasureAndRowUnderAPoint) {
    CWidget owner;
    CActorPropertyList list;
    owner.CMorvexActor::buildPropertyList(&list);
    list.measure(10, 20, 200);
    const int colonWidth = textWidth(": ");
    const int labelWidth = textWidth("Creation event");
    EXPECT_EQ(list.layout.colonX, 10 + labelWidth + colonWidth + 2);
    EXPECT_EQ(list.layout.valueX, list.layout.colonX + colonWidth);
    EXPECT_EQ(list.layout.topY, 23);
    EXPECT_EQ(list.layout.leftX, 10);
    EXPECT_EQ(list.layout.rightX, 200);
    EXPECT_EQ(list.layout.totalHeight, 4 * 14 + 6);
    EXPECT_EQ(list.layout.totalWidth, textWidth("0,0,0") + labelWidth + colonWidth);
    // Rows are 14 high from y 23, so 36 is still row 0, 37 is row 1, 78 is row 3 and 79 is below
    // the last row. A point 5 above the top still gives row 0, as -5 / 14 does when truncated,
    // while 14 above gives -1. Both side edges, 10 and 200, belong to the sheet.
    const struct {
        int x, y, row;
    } points[] = {{50, 23 - 5, 0},  {50, 23, 0},       {50, 23 + 13, 0},  {50, 23 + 14, 1},
                  {50, 23 + 55, 3}, {50, 23 + 56, -1}, {50, 23 - 14, -1}, {9, 30, -1},
                  {10, 30, 0},      {200, 30, 0},      {201, 30, -1}};
    for (const auto& p : points) EXPECT_EQ(list.rowAt(p.x, p.y), p.row) << p.x << "," << p.y;
}

// The two passes differ only in whether row 1, the location, is editable, so any difference
// between the golden images comes from that flag. The order matters: the palette and background
// are set on the fresh screen, and measure fills the layout before draw uses it.
TEST(PropertyList, SheetMatchesGoldenImages) {
    for (const bool readOnly : {false, true}) {
        screentest::CMappedScreen screen(200, 80, 32);
        useEditorColours();
        fillRect(0, 0, 199, 79, 30);
        CWidget owner;
        copyString(owner.name, sizeof owner.name, "door1");
        // A value other than zero makes the location row differ from a default actor's.
        owner.location.x = 1.5f;
        CActorPropertyList list;
        owner.CMorvexActor::buildPropertyList(&list);
        list.entries[1].editable = readOnly ? 0 : 1;
        list.measure(4, 2, 195);
        list.draw(1);
        EXPECT_EQ(getTextOpaque(), 1); // restored
        golden::expectImage(readOnly ? "actors/sheet_readonly" : "actors/sheet_editable", 200, 80,
                            screen.rgb());
    }
}

// Text is drawn first without and then with its cell background at the same place, on a screen
// filled with colour 30.
TEST(PropertyList, TransparentTextLeavesTheBackground) {
    screentest::CMappedScreen screen(40, 20, 32);
    fillRect(0, 0, 39, 19, 30);
    setTextOpaque(0);
    drawString("ii", 2, 2);
    // The opaque flag is shared by all text drawing and outlives this test, so it goes back to 1
    // at once; the opaque half below needs it too.
    setTextOpaque(1);
    int background = 0;
    // The area is 8 by 11, or 88 pixels. More than 40 must still show colour 30, which a filled
    // cell would not allow.
    for (int y = 2; y < 13; ++y)
        for (int x = 2; x < 10; ++x) background += screen.is(x, y, 30);
    EXPECT_GT(background, 40);
    drawString("ii", 2, 2);
    EXPECT_TRUE(screen.is(2 + textWidth("ii") - 1, 2, 0)); // opaque: the cell is filled
}
