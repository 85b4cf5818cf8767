// propertyedit_test.cpp - editing one property sheet entry with typed answers: one table of the
// kinds' prompts, lists, checks, refusals, Escape and the owner's setup; the fatal text of an
// unknown kind; and the attack-type list against a golden image.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/widget.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

// A widget that counts its setups, with a field for each kind the widget lacks.
class CEdited : public widgettest::CWidget {
public:
    // Replaces the inherited setup with a counter, so each test can tell exactly how often an edit
    // set the owner up again.
    void setup() override { ++setups; }
    int setups = 0;
    int32_t flag = 1;
    // Starts on "on". The list TWO has just two rows, so one edit switches straight to the other
    // value, 0, with no dialog.
    int32_t two = 1;
    // The value 0 matches rows 0 and 2 of THREE and the list opens on row 2, so one Up reaches row
    // 1 and stores 5.
    int32_t three = 0;
    int32_t ground = 0;
    // Each row flips one bit. From 0, Enter on the first row gives 1, and Down then Enter adds the
    // second row's 2, making the 3 the table expects.
    int32_t attacks = 0;
    float speed = 2.0f;
    char condition[100] = "a";
    char events[100] = "e";
    char sound[40] = "step";
    // Six bytes hold five characters and the terminator, so typing "footsteps" leaves "foots": the
    // prompt stops at the field's size and shows no error.
    char shortSound[6] = "";
    // Room for 19 characters and the terminator. "averyveryverylongname.bmp" has 25 and is
    // refused, while "pic.bmp" with 7 fits.
    char picture[20] = "";
};

// Each row pairs the shown text with the stored value, so the value written need not equal the row
// number, as the 5 in the next list shows.
const SPropertyChoice TWO[] = {{"off", 0}, {"on", 1}};
// The current value 0 appears twice: the last such row is preselected.
const SPropertyChoice THREE[] = {{"zero", 0}, {"five", 5}, {"zero again", 0}};

// Gets a pointer to the candidate value, not the value itself. It refuses without a message, so
// after a refusal the prompt simply comes back.
int evenOnly(CMorvexActor*, const void* value) { return *static_cast<const int*>(value) % 2 == 0; }
// The candidate is an actor pointer, so the argument points to a pointer and needs this cast. Null
// passes, which keeps an empty reference acceptable to the check.
int notOther(CMorvexActor*, const void* value) {
    const CMorvexActor* actor = *static_cast<CMorvexActor* const*>(value);
    return actor == nullptr || std::string(actor->name) != "other";
}
// Reports a change without making one, so a setup that follows can only come from the return
// value.
int editAlways(CMorvexActor*, CActorProperty*) { return 1; }
void showNothing(CMorvexActor*, CActorProperty*, char* buffer) { buffer[0] = 0; }

using SSteps = std::vector<std::pair<std::string, std::string>>;

class PropertyEditing : public edtest::CToolkitTest {
protected:
    // The owner is added to the mission before the other widget; the actor lists then show "ed1"
    // on the first row and "other" on the second, which the key sequences count on.
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        widgettest::widgetType();
        gSit->init();
        gEventList.init();
        copyString(mOwner.name, sizeof mOwner.name, "ed1");
        copyString(mOther.name, sizeof mOther.name, "other");
        gSit->addActor(&mOwner);
        gSit->addActor(&mOther);
        // The b model is written before the a model, so a list that opens with A.KFM must have
        // been sorted.
        for (const char* file : {"models/b.kfm", "models/a.kfm", "models/robe.cth",
                                 "art/averyveryverylongname.bmp", "art/pic.bmp"})
            testhome::writeFile(file, "x");
    }
    // The mission holds the addresses of both member widgets, so it is reset before they are
    // destroyed.
    void TearDown() override {
        gSit->init();
        edtest::CToolkitTest::TearDown();
    }

    // Also named "ed1", like the separate owner each table case creates, but only this one is in
    // the mission. An actor list that yields "ed1" therefore yields this object.
    CEdited mOwner;
    widgettest::CWidget mOther;
};

} // namespace

TEST_F(PropertyEditing, EveryKindWithTypedAnswers) {
    // One row of the table: add builds the entry and returns the one to edit, steps pairs each
    // expected dialog text with the keys that answer it, check looks at the owner afterwards, and
    // setups is the exact number of setup calls.
    struct SCase {
        const char* what;
        std::function<CActorProperty*(CActorPropertyList&, CEdited&)> add; // the entry edited
        SSteps steps;
        std::function<void(CEdited&)> check;
        int setups;
    };
    const std::string prompt = "Enter ";
    // A condition field of 100 bytes holds 99 characters and the terminator, so 100 characters is
    // the shortest text that must be refused.
    const std::string long100(100, 'c');
    const SCase cases[] = {
        {"a bool flips without a prompt",
         [](CActorPropertyList& l, CEdited& o) { return l.addBool("Flag", &o.flag); },
         {},
         [](CEdited& o) { EXPECT_EQ(o.flag, 0); },
         0},
        {"a read-only entry does nothing",
         [](CActorPropertyList& l, CEdited& o) {
             CActorProperty* e = l.addBool("Flag", &o.flag);
             // Cleared after the entry is made. The same bool flips in the case above, so the
             // unchanged 1 comes from this flag alone.
             e->editable = 0;
             return e;
         },
         {},
         [](CEdited& o) { EXPECT_EQ(o.flag, 1); },
         0},
        {"an integer the range and then the validator refuse comes back",
         [](CActorPropertyList& l, CEdited& o) {
             // The range is tested first: 12 is even but above 10, so it gets the range box. 3 is
             // in range but odd and only brings the prompt back; 4 passes both checks.
             return l.addIntRange("Count", &o.count, 0, 10, evenOnly);
         },
         {{"Enter Count for ed1", "type:12|enter"},
          {"Error: Please enter a valid integer between 0 and 10.", "enter"},
          {"Enter Count for ed1", "type:3|enter"},
          {"Enter Count for ed1", "type:4|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.count, 4); },
         0},
        {"a float",
         [](CActorPropertyList& l, CEdited& o) { return l.addFloat("Speed", &o.speed, nullptr); },
         {{"Enter Speed for ed1", "type:0.25|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.speed, 0.25f); },
         0},
        {"a vector",
         [](CActorPropertyList& l, CEdited& o) {
             return l.addVector("Offset", &o.offset, nullptr);
         },
         {{"Enter Offset for ed1", "type:1, 2, 3|enter"}},
         [](CEdited& o) {
             EXPECT_EQ(o.offset.x, 1.0f);
             EXPECT_EQ(o.offset.z, 3.0f);
         },
         0},
        {"Escape keeps a string",
         [](CActorPropertyList& l, CEdited& o) {
             // The text is typed before Escape, so the case shows that the typed characters go to
             // the prompt's own copy and reach the label only on Enter.
             return l.addString("Label", o.label, 30, nullptr);
         },
         {{"Enter Label for ed1", "type:zzz|esc"}},
         [](CEdited& o) { EXPECT_STREQ(o.label, "hello world"); },
         0},
        {"a typed double quote is refused and the prompt returns",
         [](CActorPropertyList& l, CEdited& o) {
             return l.addString("Label", o.label, 30, nullptr);
         },
         {{"Enter Label for ed1", "type:say \"hi\"|enter"},
          {"Error: Label can't hold a double quote", "enter"},
          {"Enter Label for ed1", "type:bye|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.label, "bye"); },
         0},
        {"a condition with an error shows its text and the prompt returns",
         [](CActorPropertyList& l, CEdited& o) { return l.addCondition("Test", o.condition); },
         {{"Enter Test for ed1", "type:(a|enter"},
          {"Error: Matching ')' is missing", "enter"},
          {"Enter Test for ed1", "type:a & b|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.condition, "a & b"); },
         0},
        {"an event list is checked by the event list",
         [](CActorPropertyList& l, CEdited& o) { return l.addRaiseEvent("On", o.events); },
         {{"Enter On for ed1", "type:do(x)|enter"},
          {"Error: Unknown meta-function starting at do(x)", "enter"},
          {"Enter On for ed1", "type:open|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.events, "open"); },
         0},
        {"a sound name",
         [](CActorPropertyList& l, CEdited& o) { return l.addSound("Sound", o.sound); },
         {{"Enter Sound for ed1", "type:door*|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.sound, "door*"); },
         0},
        {"a prompt takes at most what its field holds",
         [](CActorPropertyList& l, CEdited& o) { return l.addSound("Short", o.shortSound); },
         {{"Enter Short for ed1", "type:footsteps|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.shortSound, "foots"); },
         0},
        {"\"(none)\" for a keyframed model empties its name and runs setup",
         [](CActorPropertyList& l, CEdited& o) {
             // With 1 as the last argument the list ends in a "(none)" row, which End reaches.
             // Choosing it empties the name, and that counts as a change that needs setup.
             return l.addKeyframedModel("Model", &o.model, 1);
         },
         {{"Select model for actor ed1. Current model is crate.kfm.", "end|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.model.modelName, ""); },
         1},
        {"a keyframed model's list is sorted and joins name and extension",
         [](CActorPropertyList& l, CEdited& o) {
             return l.addKeyframedModel("Model", &o.model, 0);
         },
         {{"Select model for actor ed1.", "enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.model.modelName, "A.KFM"); },
         1},
        {"a picked file that does not fit its field is refused and the list returns",
         [](CActorPropertyList& l, CEdited& o) {
             // The long name sorts first, so plain Enter picks the file that does not fit. After
             // the box the list returns and Down reaches PIC.BMP; setup runs once, for the
             // accepted choice only.
             return l.addFile("Picture", o.picture, "art", "*.bmp", 1);
         },
         {{"Enter Picture for ed1", "enter"},
          {"Error: Picture is too long: at most 19 characters.", "enter"},
          {"Enter Picture for ed1", "down|enter"}},
         [](CEdited& o) { EXPECT_STREQ(o.picture, "PIC.BMP"); },
         1},
        {"a ground type is the chosen row",
         [](CActorPropertyList& l, CEdited& o) { return l.addGroundType("Ground", &o.ground); },
         {{"Enter Ground for ed1", "down|down|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.ground, 2); },
         0},
        {"an actor from the mission's list",
         [](CActorPropertyList& l, CEdited& o) {
             return l.addActor("Target", &o.target, 1, "CWidget", nullptr);
         },
         {{"Enter Target for ed1", "home|down|enter"}},
         [](CEdited& o) {
             // ASSERT returns only from this lambda, so it guards the dereference below while the
             // remaining cases of the table still run.
             ASSERT_NE(o.target, nullptr);
             EXPECT_STREQ(o.target->name, "other");
         },
         0},
        {"an actor the validator refuses brings the list back",
         [](CActorPropertyList& l, CEdited& o) {
             // "other" is refused by notOther with no box: the same list title comes up again at
             // once, and the second answer selects "ed1".
             return l.addActor("Target", &o.target, 0, "CWidget", notOther);
         },
         {{"Enter Target for ed1", "home|down|enter"}, {"Enter Target for ed1", "up|enter"}},
         [](CEdited& o) {
             ASSERT_NE(o.target, nullptr);
             EXPECT_STREQ(o.target->name, "ed1");
         },
         0},
        {"an actor reference set to \"(none)\"",
         [](CActorPropertyList& l, CEdited& o) {
             // The reference is filled first, so that the null expected afterwards is a real
             // change made by the "(none)" row.
             o.target = &o;
             return l.addActor("Target", &o.target, 1, "", nullptr);
         },
         {{"Enter Target for ed1", "end|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.target, nullptr); },
         0},
        {"a motion state starts its motion at frame 0",
         [](CActorPropertyList& l, CEdited& o) { return l.addState("State", &o.body); },
         {{"Enter State for ed1", "down|down|enter"}},
         [](CEdited& o) {
             // Two steps down the list select motion 2. The frame number must be 0 as well, since
             // a frame kept from the former motion would start the new one partway through.
             EXPECT_EQ(o.body.currentMotion, 2);
             EXPECT_EQ(o.body.curFrameNumber, 0.0f);
         },
         1},
        {"\"(remove cloth)\" removes the cloth",
         [](CActorPropertyList& l, CEdited& o) { return l.addClothList("Cloth", &o.cloths, -1); },
         {{"Select Cloth 1 for actor ed1. Current is cape.cth.", "end|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.cloths.count, 0); },
         1},
        {"the adding row adds a cloth",
         [](CActorPropertyList& l, CEdited& o) {
             // The call returns the first of several adjacent entries, one for each cloth and then
             // the adding row. The widget starts with one cloth, so + 1 is the adding row.
             return l.addClothList("Cloth", &o.cloths, -1) + 1;
         },
         {{"Add Cloth 2 for actor ed1.", "enter"}},
         [](CEdited& o) {
             ASSERT_EQ(o.cloths.count, 2);
             EXPECT_STREQ(o.cloths.names[1], "ROBE.CTH");
         },
         1},
        {"a two-value choice switches without a list",
         [](CActorPropertyList& l, CEdited& o) { return l.addEnum("Two", 2, TWO, &o.two); },
         {},
         [](CEdited& o) { EXPECT_EQ(o.two, 0); },
         0},
        {"a three-value choice shows the list from the last matching row",
         [](CActorPropertyList& l, CEdited& o) { return l.addEnum("Three", 3, THREE, &o.three); },
         {{"Enter Three for ed1", "up|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.three, 5); },
         0},
        {"a rule is stored as its bare condition and event",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1); },
         {{"Enter Rule 1 for ed1", "type: a  =>  b |enter"}},
         [](CEdited& o) {
             // The typed text has spaces around the arrow and at both ends; the stored halves are
             // "a" and "b" without them. The widget's existing rule is replaced, so the count
             // stays 1.
             ASSERT_EQ(o.rules.count, 1);
             EXPECT_STREQ(o.rules.conditions[0], "a");
             EXPECT_STREQ(o.rules.events[0], "b");
         },
         0},
        {"a rule without an arrow shows the rule error box",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1); },
         {{"Enter Rule 1 for ed1", "type:a b|enter"},
          {"Error: Please input rule as \"<condition> => <event>\"", "enter"},
          {"Enter Rule 1 for ed1", "esc"}},
         [](CEdited& o) { EXPECT_STREQ(o.rules.conditions[0], "hasKey"); },
         0},
        {"a rule's condition of 100 characters is refused",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1); },
         {{"Enter Rule 1 for ed1", "type:" + long100 + " => b|enter"},
          {"Error: The rule's condition is too long: at most 99 characters.", "enter"},
          {"Enter Rule 1 for ed1", "esc"}},
         [](CEdited& o) { EXPECT_STREQ(o.rules.conditions[0], "hasKey"); },
         0},
        {"a rule's event list with an error shows its text",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1); },
         {{"Enter Rule 1 for ed1", "type:a => do(x)|enter"},
          {"Error: Unknown meta-function starting at do(x)", "enter"},
          {"Enter Rule 1 for ed1", "esc"}},
         [](CEdited& o) { EXPECT_STREQ(o.rules.events[0], "openDoor"); },
         0},
        {"an empty answer removes the rule",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1); },
         {{"Enter Rule 1 for ed1", "key:83|enter"}},
         [](CEdited& o) { EXPECT_EQ(o.rules.count, 0); },
         0},
        {"the adding row appends a rule",
         [](CActorPropertyList& l, CEdited& o) { return l.addRuleList("Rule", &o.rules, -1) + 1; },
         {{"Enter Rule 2 for ed1", "type:c=>d|enter"}},
         [](CEdited& o) {
             // The widget starts with one rule, so the entry one past the first is the adding row
             // and the new rule lands at index 1. No spaces are needed around the arrow.
             ASSERT_EQ(o.rules.count, 2);
             EXPECT_STREQ(o.rules.conditions[1], "c");
             EXPECT_STREQ(o.rules.events[1], "d");
         },
         0},
        {"a custom entry runs setup when its callback reports a change",
         [](CActorPropertyList& l, CEdited&) {
             CActorProperty* e = l.addCustom("Custom", showNothing, editAlways);
             // Setup needs both this flag and a nonzero result from the edit callback; editAlways
             // supplies the second, hence the one setup expected.
             e->resetOwner = 1;
             return e;
         },
         {},
         [](CEdited&) {},
         1},
        {"attack types flip until Escape",
         [](CActorPropertyList& l, CEdited& o) { return l.addAttackTypes("Attacks", &o.attacks); },
         {{"Enter Attacks for ed1", "enter"},
          {"Enter Attacks for ed1", "down|enter"},
          {"Enter Attacks for ed1", "esc"}},
         [](CEdited& o) { EXPECT_EQ(o.attacks, 3); },
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new owner and list for every row, so no case sees values or setup counts left by an
        // earlier one.
        CEdited owner;
        // The prompts in the table end in "for ed1", so the name must be set before the entry is
        // edited.
        copyString(owner.name, sizeof owner.name, "ed1");
        CActorPropertyList list;
        list.owner = &owner;
        CActorProperty* entry = c.add(list, owner);
        dialogs::CDialogDriver driver;
        // All answers are queued before edit() is called, because it returns only after its
        // dialogs have closed.
        for (const auto& step : c.steps) driver.on(step.first, step.second);
        entry->edit(&owner);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        // Rows without steps must not open any dialog. The front() call is evaluated only when the
        // check fails, that is, when at least one text was shown.
        if (c.steps.empty()) {
            EXPECT_TRUE(driver.shown().empty()) << driver.shown().front();
        }
        c.check(owner);
        // An exact count, so a needless setup fails just as a missing one does: values such as
        // numbers and strings expect 0, while model, cloth and motion changes expect 1.
        EXPECT_EQ(owner.setups, c.setups);
    }
}

// The base list's Pos and PHB take only finite numbers, and Pos only a place the actor check
// takes; a refusal shows a box and brings the prompt back (Escape then keeps the value).
TEST_F(PropertyEditing, PosAndPhbTakeOnlyFiniteValuesInsideTheWorld) {
    struct SCase {
        const char* entry;
        const char* typed;
        const char* error; // nullptr: taken
    };
    // The limit applies to each side of zero: 100000 is over by one and -99999.5 is under by half.
    // The not-a-number and infinity rows get the general vector message instead of the one about
    // distance.
    const SCase cases[] = {
        {"Pos", "nan, 0, 0", "Error: Please enter a valid vector."},
        {"Pos", "inf, 0, 0", "Error: Please enter a valid vector."},
        {"Pos", "100000, 0, 0", "Error: Pos must lie within 99999 of the origin."},
        {"Pos", "0, -99999.5, 0", "Error: Pos must lie within 99999 of the origin."},
        {"PHB", "0, nan, 0", "Error: Please enter a valid vector."},
        {"Pos", "1, 2, 3", nullptr},
        {"PHB", "1, 2, 3", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.typed);
        CEdited owner;
        copyString(owner.name, sizeof owner.name, "ed1");
        // Position and orientation start with six different values, so a write to the wrong field
        // or a partly stored vector shows up.
        owner.location = SLocation4D{7.0f, 8.0f, 9.0f, 0};
        owner.orient = CVector(0.5f, 0.25f, 0.125f);
        CActorPropertyList list;
        // The qualified name calls the base class version directly and bypasses overrides, so the
        // list holds the base entries this test is about.
        owner.CMorvexActor::buildPropertyList(&list);
        CActorProperty* entry = nullptr;
        for (int i = 0; i < list.count; ++i)
            if (std::string(list.entries[i].name) == c.entry) entry = &list.entries[i];
        // Here ASSERT stands in the test body itself, so a missing entry ends the whole test
        // rather than one row.
        ASSERT_NE(entry, nullptr);
        const std::string prompt = std::string("Enter ") + c.entry + " for ed1";
        dialogs::CDialogDriver driver;
        driver.on(prompt, std::string("type:") + c.typed + "|enter");
        // A refused value takes three dialogs in all: the prompt, the error box and the prompt
        // again, which Escape closes without storing anything.
        if (c.error) driver.on(c.error, "enter").on(prompt, "esc");
        entry->edit(&owner);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        const bool isPos = std::string(c.entry) == "Pos";
        using SFloats = std::vector<float>;
        const SFloats taken = {1.0f, 2.0f, 3.0f}, pos = {7.0f, 8.0f, 9.0f},
                      phb = {0.5f, 0.25f, 0.125f};
        // Only an accepted Pos row changes the location; refused rows and PHB rows must leave 7,
        // 8, 9. The outer parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ((SFloats{owner.location.x, owner.location.y, owner.location.z}),
                  !c.error && isPos ? taken : pos);
        // The accepted PHB row expects exactly 1, 2, 3 in the orientation, so the typed numbers
        // are stored as they are, with no change of unit.
        EXPECT_EQ((SFloats{owner.orient.x, owner.orient.y, owner.orient.z}),
                  !c.error && !isPos ? taken : phb);
    }
}

TEST_F(PropertyEditing, UnknownKindStops) {
    // The edit is expected to end in a fatal error, so it runs inside this helper, which hands
    // back the error text for the check below.
    const std::string err = testhome::fatalTextOf([&] {
        CActorPropertyList list;
        CActorProperty* entry = list.addBool("Flag", &mOwner.flag);
        // The entry is made as a normal bool and only its kind is overwritten, so the number 19 is
        // the sole cause of the stop and must appear in the message.
        entry->kind = 19;
        entry->edit(&mOwner);
    });
    EXPECT_NE(err.find("Unknown CActorProperty type: 19"), std::string::npos) << err;
}

TEST_F(PropertyEditing, AttackTypeListShowsEachFlag) {
    // One flag on and the others off, so the image shows both states of a row.
    mOwner.attacks = 1;
    CActorPropertyList list;
    CActorProperty* entry = list.addAttackTypes("Attacks", &mOwner.attacks);
    std::vector<uint32_t> shown;
    int left = 0, top = 0, right = 0, bottom = 0;
    dialogs::CDialogDriver driver;
    // The pixels are copied while the list is open, and Escape then closes it without a flip,
    // which is why the value is still 1 afterwards.
    driver.on("Enter Attacks for ed1", "esc", [&] {
        const SEdWindow& w = gEdToolsState.windows[gEdToolsState.windowCount - 1];
        left = w.left, top = w.top, right = w.right + 2, bottom = w.bottom + 2;
        shown = shownRect(left, top, right, bottom);
    });
    entry->edit(&mOwner);
    ASSERT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(mOwner.attacks, 1);
    // The right and bottom edges are inclusive, hence the + 1 on each side: edges 10 and 19 would
    // make a width of 10 pixels.
    golden::expectImage("actors/attacktypes", right - left + 1, bottom - top + 1, shown);
}
