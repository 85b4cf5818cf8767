// scriptpanel.cpp - the script editor panel on the screen: its layout in the Console font, its
// drawing (selection, comments, the blinking cursor, the status line) and one frame of keyboard
// and mouse input.
#include <algorithm>
#include <cstring>
#include <string>

#include "actors/script.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edcontrols.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace {

// Scan codes of the keys the panel reads (the key-code mask 127).
constexpr int KEY_CTRL = 29;
// Shift is held by either of two keys, so edit() tests both codes and folds them into one flag
// before any key is handled.
constexpr int KEY_LSHIFT = 42, KEY_RSHIFT = 54, KEY_ALT = 56;
constexpr int KEY_F = 33, KEY_G = 34, KEY_X = 45, KEY_C = 46, KEY_V = 47;
constexpr int KEY_F1 = 59, KEY_F3 = 61, KEY_F4 = 62, KEY_F6 = 64;
constexpr int KEY_HOME = 71, KEY_UP = 72, KEY_PGUP = 73, KEY_LEFT = 75, KEY_RIGHT = 77;
constexpr int KEY_END = 79, KEY_DOWN = 80, KEY_PGDN = 81, KEY_INSERT = 82, KEY_DELETE = 83;

// Colours of the panel (palette indices).
constexpr int COLOUR_BACK = 0, COLOUR_FRAME = 7, COLOUR_SELECTION = 4, COLOUR_COMMENT = 2;
constexpr int COLOUR_PUNCTUATION = 251, COLOUR_TEXT = 255, COLOUR_CURSOR = 255;

// The blink counter wraps at 0x100000, which is exactly 32 full periods of BLINK_BIT (2 * 16384
// units each), so the wrap causes no visible jump in the rhythm.
constexpr uint32_t BLINK_MASK = 0xfffff; // 20 bits
// The cursor shows while this bit of the counter is clear and hides while it is set, 16384 units
// of gFrameTime each way.
constexpr uint32_t BLINK_BIT = 1u << 14;

// Used for colouring only. An underscore or a minus counts as punctuation here, unlike in
// isScriptNameChar.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Rows above or below the text read as empty lines, because the view and the cursor may lie past
// the last line. The result is a copy, so it stays valid when the line is stored again.
std::string lineAt(const CScript& s, int y) {
    return y >= 0 && y < s.text.getCount() ? s.text.get(y) : "";
}

// The display column after each character of a line, tabs to multiples of 8.
int advance(int column, char c) { return c == '\t' ? (column / 8 + 1) * 8 : column + 1; }

// The selection runs between anchor and cursor in display columns, in whichever order they stand,
// and its later end is excluded. An anchor at column 5 and a cursor at column 3 of one line select
// columns 3 and 4. An anchorLine below zero means that there is no selection.
bool selected(const SScriptEditor& e, int line, int column) {
    if (e.anchorLine < 0) return false;
    int l1 = e.anchorLine, c1 = e.anchorColumn, l2 = e.cursorLine, c2 = e.cursorColumn;
    if (l2 < l1 || (l2 == l1 && c2 < c1)) {
        std::swap(l1, l2);
        std::swap(c1, c2);
    }
    if (line < l1 || line > l2) return false;
    if (line == l1 && column < c1) return false;
    if (line == l2 && column >= c2) return false;
    return true;
}

} // namespace

// Derives the whole layout from the panel's rectangle and the font, then tidies the text, measures
// it and drops the selection. The drawing, the pointer test and the mouse code all work from the
// fields set here, so this has to run before them.
void CScript::editorSetWindow(int left, int top, int right, int bottom) {
    SScriptEditor& e = editor;
    e.left = left;
    e.top = top;
    e.right = right;
    e.bottom = bottom;
    CBitFont* font = gConsoleFont;
    // Every character is drawn in a cell as wide as an 'M'. Without a font the width falls back to
    // 8, which keeps the divisions below valid.
    e.charWidth = font ? font->getCharWidth('M') + font->charSpacing : 8;
    // Starting at 1 keeps the height usable as a divisor without a font; with one, the lowest
    // glyph bottom decides, so no glyph reaches into the next row.
    e.lineHeight = 1;
    if (font)
        for (int c = 0; c < FONT_GLYPHS; ++c)
            e.lineHeight = std::max(e.lineHeight, font->getCharBottom(c));
    const int barWidth = scrollBarWidth();
    const int barHeight = scrollBarArrowLength();
    e.statusTop = bottom - e.lineHeight;
    e.textLeft = left;
    e.textTop = top + 2;
    e.textRight = right - barWidth;
    e.textBottom = e.statusTop - barHeight;
    e.visibleLines = std::max(1, (e.textBottom - e.textTop) / e.lineHeight);
    e.visibleColumns = std::max(1, (e.textRight - e.textLeft) / e.charWidth);
    // The vertical bar fills the strip to the right of the text, and the horizontal one lies
    // between the text and the status line, stopping at textRight so that the two don't overlap.
    e.vScroll.setPosition(e.textRight, e.textTop, right, e.textBottom);
    e.hScroll.setPosition(left, e.textBottom, e.textRight, e.statusTop);
    e.longestLine = 0;
    for (int y = 0; y < text.getCount(); ++y) {
        std::string line = text.get(y);
        // Trailing blanks are trimmed from the other lines but kept on the cursor's line, where
        // they may be part of what is being typed.
        if (y != e.cursorLine) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (line.size() != std::strlen(text.get(y))) text.set(y, line.c_str());
        }
        // Measured after the trimmed line is stored, and in display columns, so a tab counts with
        // its full width.
        e.longestLine = std::max(e.longestLine, editorIndex2X(static_cast<int>(line.size()), y));
    }
    e.anchorLine = -1;
    // Two rows more than the text has lines, which leaves room for a cursor standing just past the
    // last line.
    e.vScroll.total = text.getCount() + 2;
    e.vScroll.visible = e.visibleLines;
    e.hScroll.total = std::max(1, e.longestLine);
    e.hScroll.visible = e.visibleColumns;
    e.vScroll.clampPosition();
    e.hScroll.clampPosition();
}

// Paints from back to front: background, scroll bars, selection, characters, cursor, status line.
// Without a font it stops after the scroll bars.
void CScript::editorDraw() {
    SScriptEditor& e = editor;
    CBitFont* font = gConsoleFont;
    fillRect(e.left, e.top, e.right - 1, e.bottom - 1, COLOUR_BACK);
    {
        CColorScope colour(COLOUR_FRAME);
        hLine(e.left, e.top, e.right - 1);
    }
    e.vScroll.total = text.getCount() + 2;
    e.vScroll.visible = e.visibleLines;
    // The cursor may stand in the virtual blanks beyond the longest line, so its column widens the
    // horizontal range too.
    e.hScroll.total = std::max({1, e.longestLine, e.cursorColumn + 1});
    e.hScroll.visible = e.visibleColumns;
    e.vScroll.computeThumb();
    e.hScroll.computeThumb();
    e.vScroll.draw();
    e.hScroll.draw();
    if (!font) return;
    const int firstColumn = e.hScroll.position;
    for (int row = 0; row < e.visibleLines; ++row) {
        const int y = e.vScroll.position + row;
        const int py = e.textTop + row * e.lineHeight;
        const std::string line = lineAt(*this, y);
        // A comment starts at the first "//" wherever it stands, even inside a text argument,
        // which agrees with SCmdParse::parse.
        const size_t comment = line.find("//");
        int column = 0;
        // The selection's background also covers the virtual blanks past the line's end.
        const int lastColumn = firstColumn + e.visibleColumns;
        for (int c = firstColumn; c < lastColumn; ++c)
            if (selected(e, y, c)) {
                const int px = e.textLeft + (c - firstColumn) * e.charWidth;
                fillRect(px, py, px + e.charWidth - 1, py + e.lineHeight - 1, COLOUR_SELECTION);
            }
        for (size_t i = 0; i < line.size(); ++i) {
            // The column advances for blanks and for characters left of the view as well;
            // otherwise the visible ones behind them would land in the wrong cell.
            const int next = advance(column, line[i]);
            if (line[i] != '\t' && line[i] != ' ' && column >= firstColumn && column < lastColumn) {
                // The comment test compares character indices, while the clipping above compares
                // display columns; the two differ as soon as a line holds a tab.
                const int colour = comment != std::string::npos && i >= comment ? COLOUR_COMMENT
                                   : isWordChar(line[i])                        ? COLOUR_TEXT
                                                         : COLOUR_PUNCTUATION;
                font->drawChar(static_cast<unsigned char>(line[i]),
                               e.textLeft + (column - firstColumn) * e.charWidth, py, colour,
                               FONT_NO_SHADOW);
            }
            column = next;
        }
    }
    if ((e.blink & BLINK_BIT) == 0) {
        const int row = e.cursorLine - e.vScroll.position;
        const int col = e.cursorColumn - firstColumn;
        // One column past the last visible cell is allowed, so a cursor behind the last character
        // of a full row still shows.
        if (row >= 0 && row < e.visibleLines && col >= 0 && col <= e.visibleColumns) {
            const int px = e.textLeft + col * e.charWidth;
            const int py = e.textTop + row * e.lineHeight;
            // Insert mode shows a bar one pixel wide before the cell, overwrite mode an underline
            // below it.
            if (e.insertMode)
                fillRect(px, py, px, py + e.lineHeight - 1, COLOUR_CURSOR);
            else
                fillRect(px, py + e.lineHeight - 1, px + e.charWidth - 1, py + e.lineHeight - 1,
                         COLOUR_CURSOR);
        }
    }
    font->drawText(e.status.c_str(), e.left + 2, e.statusTop, COLOUR_TEXT, FONT_NO_SHADOW);
    // Line and column are counted from 0 internally and shown from 1.
    font->printRight(e.right - 2, e.statusTop, COLOUR_TEXT, FONT_NO_SHADOW, "Ln %d, Col %d",
                     e.cursorLine + 1, e.cursorColumn + 1);
}

void CScript::editorUpdatePointer() {
    const SScriptEditor& e = editor;
    if (gMouseX >= e.textLeft && gMouseX < e.textRight && gMouseY >= e.textTop &&
        gMouseY < e.textBottom)
        gEdTools->setMousePointerType(1, 0, 0);
}

namespace {

// The cell under a screen point (columns at the nearer cell boundary).
void cellAt(const SScriptEditor& e, int x, int y, int& line, int& column) {
    // Adding half a cell rounds to the nearer boundary: with cells 8 wide, an offset of 3 gives
    // column 0 and an offset of 4 gives column 1. A click on the right half of a character thus
    // puts the cursor behind it. Neither result has an upper limit here.
    column = e.hScroll.position + (x - e.textLeft + e.charWidth / 2) / e.charWidth;
    line = e.vScroll.position + (y - e.textTop) / e.lineHeight;
    column = std::max(column, 0);
    line = std::max(line, 0);
}

// Releases every key and empties the typed-character queue.
void clearKeyState() {
    for (int code = 0; code < KEY_CODE_COUNT; ++code) gKeyboard->releaseKey(code);
    flushKeyQueue();
}

// Asks for the search text: 1 when given.
int askFind(SScriptEditor& e) {
    // The box edits a copy, so cancelling it keeps the previous search text.
    char buffer[SCRIPT_SEARCH_SIZE];
    copyString(buffer, sizeof buffer, e.searchText);
    if (!gEdTools->inputString("Find", buffer, sizeof buffer, 1)) return 0;
    copyString(e.searchText, sizeof e.searchText, buffer);
    // An accepted empty text still replaces the stored one, so no search follows and the next F3
    // asks again.
    return buffer[0] != '\0';
}

} // namespace

// Handles one frame in a fixed order: cursor keys, editing keys and shortcuts, typed characters,
// then the mouse. The modifiers are read once at the start and hold for the whole frame, even when
// a dialog box runs in between.
void CScript::edit() {
    SScriptEditor& e = editor;
    CKeyboard& k = *gKeyboard;
    e.blink = (e.blink + static_cast<uint32_t>(gFrameTime)) & BLINK_MASK;
    const int shift = k.isDown(KEY_LSHIFT) || k.isDown(KEY_RSHIFT);
    const int ctrl = k.isDown(KEY_CTRL);
    const int alt = k.isDown(KEY_ALT);

    if (k.wasPressed(KEY_LEFT)) editorAction(0, shift);
    if (k.wasPressed(KEY_RIGHT)) editorAction(1, shift);
    if (k.wasPressed(KEY_UP)) editorAction(2, shift);
    if (k.wasPressed(KEY_DOWN)) editorAction(3, shift);
    if (k.wasPressed(KEY_PGUP)) editorAction(4, shift);
    if (k.wasPressed(KEY_PGDN)) editorAction(5, shift);
    if (k.wasPressed(KEY_HOME)) editorAction(ctrl ? 8 : 6, shift);
    if (k.wasPressed(KEY_END)) editorAction(ctrl ? 9 : 7, shift);
    // Computed after the cursor keys, so Delete sees the cursor where this frame left it. An
    // anchor at the cursor itself selects nothing.
    const bool selection =
        e.anchorLine >= 0 && (e.anchorLine != e.cursorLine || e.anchorColumn != e.cursorColumn);
    // With a selection, Shift+Delete runs the same action as Ctrl+X, and plain Delete the one that
    // also precedes each typed character. Without a selection action 17 is used.
    if (k.wasPressed(KEY_DELETE)) editorAction(selection ? (shift ? 12 : 15) : 17, 0);
    // Ctrl+Insert and Shift+Insert run the same actions as Ctrl+C and Ctrl+V; alone the key
    // toggles between inserting and overwriting.
    if (k.wasPressed(KEY_INSERT)) {
        if (ctrl)
            editorAction(13, 0);
        else if (shift)
            editorAction(14, 0);
        else
            e.insertMode = !e.insertMode;
    }
    // The queue is emptied after each shortcut so that the key press does not also reach the
    // typed-character loop below.
    if (ctrl && k.wasPressed(KEY_X)) {
        editorAction(12, 0);
        flushKeyQueue();
    }
    if (ctrl && k.wasPressed(KEY_C)) {
        editorAction(13, 0);
        flushKeyQueue();
    }
    if (ctrl && k.wasPressed(KEY_V)) {
        editorAction(14, 0);
        flushKeyQueue();
    }
    if (ctrl && k.wasPressed(KEY_G)) {
        flushKeyQueue();
        // The box counts lines from 1 and admits one more than the text has: with 10 lines, 11
        // puts the cursor on the empty line behind them.
        int number = e.cursorLine + 1;
        if (gEdTools->inputInt("Enter line number", &number, 1, 1, text.getCount() + 1, 1)) {
            e.cursorLine = number - 1;
            e.cursorColumn = 0;
            e.anchorLine = -1;
            // Action 10 follows wherever this method sets the cursor itself, apart from the scroll
            // bar case. Its second argument is 1 only during a drag, which has to keep its anchor.
            editorAction(10, 0);
        }
        clearKeyState();
    }
    if (ctrl && k.wasPressed(KEY_F)) {
        flushKeyQueue();
        const int backwards = shift;
        if (askFind(e)) editorSearch(e.cursorColumn, e.cursorLine, backwards);
        k.flush();
    }
    if (k.wasPressed(KEY_F3)) {
        const int backwards = shift;
        // Repeating a search starts one column past the cursor, or one before it when going
        // backwards, so that it doesn't stop at the same match again. Ctrl+F starts at the cursor
        // itself.
        if (e.searchText[0] || askFind(e))
            editorSearch(e.cursorColumn + (backwards ? -1 : 1), e.cursorLine, backwards);
        k.flush();
    }
    if (k.wasPressed(KEY_F1)) editorShowUsage(e.cursorColumn, e.cursorLine);
    if (k.wasPressed(KEY_F4)) {
        editorEnterParm(e.cursorColumn, e.cursorLine);
        k.flush();
    }
    if (k.wasPressed(KEY_F6)) editorJump(e.cursorColumn, e.cursorLine);

    // The typed characters.
    while (keyWaiting()) {
        const int c = getKey();
        if (c == '\r' || c == '\n') {
            editorAction(18, 0);
        } else if (c == '\b') {
            editorAction(16, 0);
        } else if (c == '\t' || (c >= 32 && c < 127)) {
            // This action may move the cursor and change the line, so line and index are read only
            // afterwards.
            editorAction(15, 0);
            const std::string line = lineAt(*this, e.cursorLine);
            const size_t index = static_cast<size_t>(editorX2Index(e.cursorColumn, e.cursorLine));
            std::string changed = line;
            // A cursor in the virtual blanks turns them into real ones: with "ab" and index 5,
            // three blanks are added before the character goes in.
            if (changed.size() < index) changed.append(index - changed.size(), ' ');
            // The test uses the length before padding. At or past the old end there is no
            // character to overwrite, so overwrite mode inserts there as well.
            if (e.insertMode || index >= line.size())
                changed.insert(index, 1, static_cast<char>(c));
            else
                changed[index] = static_cast<char>(c);
            // A character that would make the line too long is dropped and the stored line stays
            // as it was; the loop goes on with the next one.
            if (changed.size() > static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) continue;
            e.lineBuffer = changed;
            editorPutLine(e.cursorLine);
            // Converted back from the index after the line is stored, so that a typed tab moves
            // the cursor by its display width.
            e.cursorColumn = editorIndex2X(static_cast<int>(index) + 1, e.cursorLine);
            editorAction(10, 0);
        }
    }

    // The mouse.
    const bool left = (gMouseButtons & 1) != 0;
    const bool right = (gMouseButtons & 2) != 0;
    const bool inText = gMouseX >= e.textLeft && gMouseX < e.textRight && gMouseY >= e.textTop &&
                        gMouseY < e.textBottom;
    // Once begun inside the text, a drag goes on wherever the pointer moves until the left button
    // is released, and the scroll bars are not tracked meanwhile.
    if (e.dragging) {
        if (!left) {
            e.dragging = 0;
        } else {
            int line = 0, column = 0;
            cellAt(e, std::clamp(gMouseX, e.textLeft, e.textRight - 1),
                   std::clamp(gMouseY, e.textTop, e.textBottom - 1), line, column);
            // Above the panel the cursor climbs no higher than the first line.
            if (gMouseY < e.textTop) line = std::max(e.cursorLine - 1, 0);
            // Outside the text the cursor moves one line or column per frame from where it stands,
            // so holding the pointer there keeps extending the selection.
            if (gMouseY >= e.textBottom) line = e.cursorLine + 1;
            if (gMouseX < e.textLeft) column = e.cursorColumn - 1;
            if (gMouseX >= e.textRight) column = e.cursorColumn + 1;
            e.cursorLine = line;
            e.cursorColumn = std::max(column, 0);
            // The click that began the drag cleared the anchor, so it is set again from the
            // starting cell in each frame of the drag.
            e.anchorLine = e.dragStartLine;
            e.anchorColumn = e.dragStartColumn;
            editorAction(10, 1);
        }
    } else if (left && !(e.mouseButtonsBefore & 1) && inText) {
        // Only a fresh press arrives here, as mouseButtonsBefore still holds the buttons of the
        // previous frame.
        int line = 0, column = 0;
        cellAt(e, gMouseX, gMouseY, line, column);
        // Alt+click enters a parameter at the clicked cell; no drag begins and the cursor is not
        // set here.
        if (alt) {
            editorEnterParm(column, line);
        } else {
            e.cursorLine = e.dragStartLine = line;
            e.cursorColumn = e.dragStartColumn = column;
            e.anchorLine = -1;
            e.dragging = 1;
            editorAction(10, 0);
        }
    } else if (right && !(e.mouseButtonsBefore & 2) && inText) {
        int line = 0, column = 0;
        cellAt(e, gMouseX, gMouseY, line, column);
        e.cursorLine = line;
        e.cursorColumn = column;
        editorAction(10, 0);
    } else if (!inText) {
        const int vBefore = e.vScroll.position, hBefore = e.hScroll.position;
        e.vScroll.track();
        e.hScroll.track();
        // When a bar has moved the view, the cursor is pulled along into it.
        if (vBefore != e.vScroll.position || hBefore != e.hScroll.position) {
            e.cursorLine = e.vScroll.clampIndexToView(e.cursorLine);
            e.cursorColumn = e.hScroll.clampIndexToView(e.cursorColumn);
        }
    }
    e.mouseButtonsBefore = gMouseButtons;
}
