// frontend.cpp - the front-end loop: until the menus exist it presents frames (which pumps the
// messages) until Escape is pressed or the window is closed, and opens the debug/editor menu on
// Ctrl+D or Ctrl+L.
#include "game/frontend.h"

#include "foundation/editorentries.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"

namespace {
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_CTRL = 29;
constexpr int KEY_D = 32;
constexpr int KEY_L = 38;
} // namespace

// STAND-IN: the front-end menus replace this loop.
int frontEndLoop() {
    while (!gKeyDown[KEY_ESCAPE] && !gQuitting) {
        if (gKeyboard->isDown(KEY_CTRL) &&
            (gKeyboard->wasPressed(KEY_D) | gKeyboard->wasPressed(KEY_L)))
            editorMainMenu();
        pagePresent();
    }
    return 0;
}

// STAND-IN: the debug/editor menu of the front end replaces this, which offers only the file
// manager.
void editorMainMenu() {
    if (gEditorEntries.fileManager) gEditorEntries.fileManager();
}
