// edtools_headless.h - shared by the tests and benchmarks whose code under test opens the editor
// toolkit's windows (progress windows, questions) on the way: the test font as gEdFont and, when
// no screen is set, a small headless display for the windows to draw into; the toolkit's copy of
// the clipboard text freed at a test's end. Free of GoogleTest,
// so that a benchmark may include it. The toolkit's own tests use CToolkitTest
// (tests/ui/edtools_testutil.h), which sets up the display, the clock and the font per test.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "foundation/debugmem.h"
#include "foundation/screendevice.h"
#include "raster/screen.h"
#include "tests/support/testend.h"
#include "tests/ui/testfont.h"
#include "ui/bitfont.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace edtest {

// The font every toolkit test uses as gEdFont: the blended test font, loaded from
// art/edfont.raw of the program folder.
inline CBitFont* loadTestEdFont() {
    auto* font = new CBitFont;
    font->load("edfont.raw", 180, 90, 0);
    font->enableBlending();
    font->glyphWidth[' '] = 4;
    font->shadowY = 1;
    font->setPartialClip(1);
    return font;
}

// Makes the toolkit's windows work: without a screen, the headless display at 320 x 240 at 8
// bits per pixel (the windows' presents cost little there); without gEdFont, the test font
// (written into the program folder and loaded once per process). A screen or a font that is
// already set stays. Call it again after anything that freed the screen or cleared gEdFont.
// What it set up lasts for the test: when the test ends (testend::dropAfterThisTest), the
// display it made is freed and gEdFont no longer names the test font, so that no later test of
// the program meets the font over a screen that another test has reset. In a benchmark, both
// last until the process exits, where they are freed before the debug allocator's leak check.
inline void useHeadlessToolkit() {
    static struct SMade {
        CBitFont* font = nullptr;
        bool screen = false;
        ~SMade() {
            if (gEdFont == font) gEdFont = nullptr;
            delete font;
            if (screen) freeScreenBuffers();
        }
    } sMade;
    if (gScreen.width <= 0 || gScreen.rowTable[0] == nullptr) {
        if (!setScreenResolution(320, 240, 8)) {
            std::fprintf(stderr, "useHeadlessToolkit: the headless display refused 320 x 240\n");
            std::abort();
        }
        if (!sMade.screen)
            testend::dropAfterThisTest([] {
                if (sMade.screen) freeScreenBuffers();
                sMade.screen = false;
            });
        sMade.screen = true;
    }
    if (gEdFont) return;
    if (!sMade.font) {
        uitest::writeFont("edfont.raw", uitest::blendedTestFont());
        sMade.font = loadTestEdFont();
    }
    gEdFont = sMade.font;
    testend::dropAfterThisTest([] {
        if (gEdFont == sMade.font) gEdFont = nullptr;
    });
}

// Frees the toolkit's copy of the clipboard text (gEdToolsState.clipboardCopy, on the debug
// heap), which a clipboard call leaves behind: a test ends with it freed.
inline void freeClipboardCopy() {
    if (gEdToolsState.clipboardCopy) DEBUG_FREE(gEdToolsState.clipboardCopy);
    gEdToolsState.clipboardCopy = nullptr;
}

} // namespace edtest
