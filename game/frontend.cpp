// frontend.cpp - the front-end loop: until the menus exist it presents frames and pumps
// messages until Escape is pressed or the window is closed.
#include "game/frontend.h"

#include "foundation/winproc.h"
#include "platform/platform.h"

namespace {
constexpr int KEY_ESCAPE = 1;
}

int frontEndLoop() {
    while (!gKeyDown[KEY_ESCAPE] && !gQuitting) {
        plat::present();
        pumpMessages();
    }
    return 0;
}

void calibrateMonitor() {}
