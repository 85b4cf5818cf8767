// scriptdraw.cpp - what the script draws over the scene: the letterbox bars, the current message
// and the debug listing of the script text.
#include <algorithm>
#include <cstring>

#include "actors/script.h"
#include "foundation/msgtable.h"
#include "game/game.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

namespace {

constexpr int MESSAGE_LINES = 10;
constexpr int MESSAGE_COLOUR = 248; // white, grey level 0xffff

// The screen height picks the font, and below 384 rows gOsFontFlag decides. The result may be
// null, which drawMessages tests before it uses it.
CBitFont* messageFont() {
    if (gScreen.height >= 480) return gMediumFont;
    if (gScreen.height >= 384) return gTinyFont;
    return gOsFontFlag ? gDebugFont : gMicroFont;
}

} // namespace

// The full bar leaves a picture of 1.85 to 1. At 640x480 the picture is 345 rows, so a bar is (480
// - 345) / 2 = 67 rows, or 33 when the position is 0.5. On a screen wider than 1.85 to 1 the
// result can be negative, so callers must test for more than zero before filling.
int CScript::letterboxHeight() const {
    const int full = (gScreen.height - gScreen.width * 100 / 185) / 2;
    return static_cast<int>(static_cast<float>(full) * gScriptShared.letterboxPosition);
}

void CScript::drawMessages() {
    // The bars slide fully in or out once the frame times add up to 0.35.
    const float change = gGame->getFrameTime() / 0.35f;
    float& position = gScriptShared.letterboxPosition;
    if (gGame->letterboxMode != 0) {
        // Keeps the last mode that was not 0. While the bars slide out the mode is already 0, and
        // the test for the top bar below still needs to know which kind they were.
        gScriptShared.letterboxModeSeen = gGame->letterboxMode;
        position += change;
    } else {
        position -= change;
    }
    position = std::clamp(position, 0.0f, 1.0f);
    const int width = gScreen.width, height = gScreen.height;
    const int bar = letterboxHeight();
    if (bar > 0) {
        fillRect(0, height - bar, width - 1, height - 1, 0);
        if (gScriptShared.letterboxModeSeen != 2) fillRect(0, 0, width - 1, bar - 1, 0);
    }
    if (!currentMessage[0] || !gGame->subtitleMode) return;
    CBitFont* font = messageFont();
    if (!font) return;
    static char lines[MESSAGE_LINES][FONT_WRAP_LINE];
    const int count =
        font->wrapText(currentMessage, &lines[0][0], MESSAGE_LINES, FONT_WRAP_LINE, width * 9 / 10);
    const int lineHeight = font->getTextHeight("X");
    const int block = count * lineHeight;
    // Centres the block in the bottom bar, but never lets it run off the screen. With height 480
    // and bar 67, a block of 20 starts at row 436; a block of 100 would centre at 396 and is moved
    // up to 380.
    const int top = std::min((height - bar + height - block) / 2, height - block);
    for (int i = 0; i < count; ++i)
        font->drawTextCentered(width / 2, top + i * lineHeight, MESSAGE_COLOUR, FONT_NO_SHADOW,
                               lines[i]);
}

void CScript::drawListing(int left, int top, int right, int bottom) {
    fillRectFramed(left, top, right, bottom, 0, 255);
    constexpr int ROW = 11;
    if (statements.empty()) {
        const char* none = "(No script loaded.)";
        drawStringInColor(none, (left + right - textWidth(none)) / 2, (top + bottom - ROW) / 2,
                          249);
        return;
    }
    // Statements carry line numbers from 1, the text is indexed from 0.
    const int current = lineOf(nextCmd) - 1;
    const int rows = std::max(1, (bottom - top) / ROW);
    // Keeps the current line in the middle, except near the start: with 20 rows, line index 50
    // starts the listing at 40 and index 5 starts it at 0.
    const int first = std::max(0, current - rows / 2);
    const int colour = runState == SCRIPT_RUNNING       ? 250
                       : runState == SCRIPT_SINGLE_STEP ? 251
                                                        : 249;
    for (int row = 0; row < rows && first + row < text.getCount(); ++row) {
        const int line = first + row;
        const int y = top + row * ROW;
        // rows is at least 1 even when the box is lower than one row, so this test keeps such a
        // row from being drawn past the bottom.
        if (y + ROW > bottom) break;
        const int c = line == current ? colour : 255;
        char number[16];
        std::snprintf(number, sizeof number, "%d", line + 1);
        drawStringInColor(number, left + 2, y, c);
        drawStringInColor(text.get(line), left + 30, y, c);
    }
}
