// editormenu_test.cpp - the debug/editor menu in process, its editors replaced by recorders in
// the editor entries: the pod.ini question declined opens nothing; each key reaches its editor
// (lower case as its capital), 1 opens the story's volume list, M the mission editor's entry
// (nothing while it is null), the memory report writes memdump.txt and shows the report; Escape
// leaves.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "foundation/editorentries.h"
#include "game/frontend.h"
#include "sets/course.h"
#include "sets/set.h"
#include "skeletal/morph.h"
#include "tests/support/testhome.h"

namespace {

using testing::HasSubstr;

std::vector<std::string> sCalls;
int sPodIniAnswer = 1;

int askPodIni() {
    sCalls.push_back("pod.ini");
    return sPodIniAnswer;
}
void fileManagerMenu() { sCalls.push_back("file manager"); }
void modelEditor(CKeyFramedModel* model) {
    sCalls.push_back(model ? "model editor" : "model editor without a model");
}
void courseMenu(CCourse* course) {
    sCalls.push_back(course && course->numFrames == 0 && course->loop == 1
                         ? "course menu"
                         : "course menu without an empty course");
}

void morphEditor(CMorph* morph) {
    sCalls.push_back(morph && morph->models[0].pointCount == 0 ? "morph editor"
                                                               : "morph editor without a morph");
}

void missionEditor() { sCalls.push_back("mission editor"); }

void setEditorMenu(CMorvexSet* set) {
    sCalls.push_back(set == &gSet ? "set editor" : "set editor without the set");
}

class EditorMenu : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        mSaved = gEditorEntries;
        gEditorEntries.ensurePodIni = askPodIni;
        gEditorEntries.fileManagerMenu = fileManagerMenu;
        gEditorEntries.keyFramedModelEditor = modelEditor;
        gEditorEntries.courseMenu = courseMenu;
        gEditorEntries.morphEditor = morphEditor;
        gEditorEntries.setEditorMenu = setEditorMenu;
        sCalls.clear();
        sPodIniAnswer = 1;
    }
    void TearDown() override {
        gEditorEntries = mSaved;
        CToolkitTest::TearDown();
    }
    SEditorEntries mSaved{};
};

TEST_F(EditorMenu, KeysReachTheirEditors) {
    script({{3, "char 7"},
            {8, "char a"},
            {13, "char 5"},
            {16, "char 4"},
            {18, "char 1"}, // the story's volume list, left with Escape
            {21, "key 1"},
            {24, "char 3"}, // never anything
            {26, "char m"}, // no mission editor: nothing
            {29, "char b"},
            {32, "char z"},
            {38, "key 28"}, // the report's box
            {48, "key 1"},
            {58, "char 7"}}); // after the menu: nothing
    editorMainMenu();
    EXPECT_EQ(sCalls,
              (std::vector<std::string>{"pod.ini", "course menu", "file manager", "model editor",
                                        "set editor", "morph editor"}));
    EXPECT_THAT(gEdToolsState.messages[eEdMessage], HasSubstr("\nAlso dumped memory usage to "
                                                              "memdump.txt"));
    EXPECT_FALSE(testhome::readFile("memdump.txt").empty());
    expectShown("editormenu", 0, 0, 320, 200);
}

TEST_F(EditorMenu, MissionEditorEntryOnceFilled) {
    gEditorEntries.missionEditor = missionEditor;
    script({{3, "char m"}, {6, "key 1"}});
    editorMainMenu();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"pod.ini", "mission editor"}));
}

TEST_F(EditorMenu, DecliningPodIniOpensNothing) {
    sPodIniAnswer = 0;
    script({{3, "char 7"}, {6, "key 1"}});
    editorMainMenu();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"pod.ini"}));
}

} // namespace
