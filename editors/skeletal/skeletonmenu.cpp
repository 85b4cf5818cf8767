// skeletonmenu.cpp - the skeleton system's menu and viewModel.
#include "editors/skeletal/skeletonmenu.h"

#include <memory>
#include <new>
#include <string>

#include "editors/skeletal/clotheditor.h"
#include "editors/skeletal/modelbuild.h"
#include "editors/skeletal/modelviewer.h"
#include "editors/skeletal/motionscript.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/screendevice.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "skeletal/modelmanager.h"
#include "skeletal/skeleton.h"
#include "editors/skeletal/skeleditsettings.h"
#include "ui/edtools.h"

// Runs the skeleton tools from a text menu and tests a chosen model before showing it. Each round
// of the menu loop draws the screen, frees the pooled skeletons and models, and hands the key to
// one tool. The viewer path first loads the model and its skeleton into private objects under
// tryReading, which turns a reader's refusal into an error box, and only then builds the instance
// to show. The remembered script path in lastMOTimported is shared with the settings file, so the
// settings are read before the loop and written after it.
bool deformableModelIsReadable(const char* name) {
    std::unique_ptr<CDeformableModel> model(new (std::nothrow) CDeformableModel);
    std::unique_ptr<CSkeleton> skeleton(new (std::nothrow) CSkeleton);
    if (!model || !skeleton) GTFO("viewModel - out of memory!");
    std::string failure;
    if (tryReading(
            [&] {
                // The model must load first, because its file supplies the name of the skeleton to
                // read.
                model->load(name);
                skeleton->load(model->skeletonFile);
                model->setSkeleton(skeleton.get());
            },
            &failure))
        return true;
    // The reason goes through "%s" so that a percent sign in a file name is not taken as a format.
    gEdTools->error("%s", failure.c_str());
    return false;
}

void viewModel(const char* name) {
    if (!deformableModelIsReadable(name)) return;
    CDeformableModelInstance* instance = new (std::nothrow) CDeformableModelInstance;
    if (!instance) GTFO("viewModel - out of memory!");
    instance->setModelName(name);
    instance->preCache();
    viewDeformableModel(instance);
    delete instance;
}

void compileMotionScriptFromMenu() {
    // The last argument is 1 only when the buffer already holds a remembered path, and 0 when it
    // is empty.
    if (!gEdTools->browseForFile("Select motion script to compile", nullptr, lastMOTimported,
                                 lastMOTimported[0] ? 1 : 0))
        return;
    char name[EDTOOLS_FILENAME_SIZE] = {};
    if (!gEdTools->inputFilename("Skeleton file to build", "data", "skl", name, 0)) return;
    CSkeleton* skeleton = new (std::nothrow) CSkeleton;
    if (!skeleton) GTFO("compileMotionScriptFromMenu - out of memory!");
    // A save that cannot be made is reported and leaves the old file.
    std::string failure;
    // The save is tried only after a successful compile, so a script that fails to compile leaves
    // an existing skeleton file untouched.
    if (compileMotionScript(skeleton, lastMOTimported) && !skeleton->trySave(name, &failure))
        gEdTools->error("%s", failure.c_str());
    delete skeleton;
}

void skeletonEditorMenu() {
    loadSkeletonEditorSettings();
    // The level-of-detail cache keeps its fixed folder "meshlod" of the program folder.
    for (;;) {
        clearFrameBuffer();
        drawStringAt(0, 0, "Grimholt(R) Skeleton system editor menu");
        drawStringAt(0, 44, "3.  View a deformable model in action!");
        drawStringAt(0, 55, "4.  Cloth editor");
        drawStringAt(0, 66, "5.  Compile a motion script");
        drawStringAt(0, 77, "6.  Build a deformable model");
        drawStringAt(0, 88, "7.  Run a batch build list");
        pagePresent();
        // Happens on every round, so no pointer to a pooled skeleton or model may be kept by a
        // tool across a return to the menu.
        freeAllSkeletons();
        freeAllDeformableModels();
        const int key = readMenuChoice();
        if (key == 0) break;
        // A key that matches none of the choices just goes round and redraws the screen.
        if (key == '3') {
            char name[MAX_PATH_SIZE] = {};
            if (gEdTools->chooseFile("Select model to view", "models", "*.dfm", name, 0))
                viewModel(name);
        }
        if (key == '4') {
            CCloth* cloth = new (std::nothrow) CCloth;
            if (!cloth) GTFO("skeletonEditorMenu - out of memory!");
            clothEditorMenu(cloth);
            delete cloth;
        }
        if (key == '5') compileMotionScriptFromMenu();
        if (key == '6') buildDeformableModelFromMenu();
        if (key == '7') runBatchBuildList();
    }
    clearKeyboard();
    // The menu writes the paths only on leaving, so a fatal stop inside a tool loses the ones
    // changed since it was entered.
    saveSkeletonEditorSettings();
}
