// frontend.cpp - the front-end loop: until the menus exist it presents frames (which pumps the
// messages) until Escape is pressed or the window is closed.
#include "game/frontend.h"

#include "foundation/screendevice.h"
#include "foundation/winproc.h"

namespace {
constexpr int KEY_ESCAPE = 1;
}

// STAND-IN: the front-end menus replace this loop.
int frontEndLoop() {
    while (!gKeyDown[KEY_ESCAPE] && !gQuitting) {
        pagePresent();
    }
    return 0;
}
