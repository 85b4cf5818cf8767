// picklist.cpp - CPickList: layout, keys, type-ahead, mouse and double click, scrolling and
// drawing of the toolkit's modal list.
#include "ui/picklist.h"

#include <algorithm>
#include <cstring>

#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/keyboardclear.h"
#include "ui/bitfont.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"

// Runs a modal list over the items held by CStrList. run goes through start and layout, which
// measure the items and open the window, then alternates step and draw until step gives an item
// index or -1; -2 means carry on. Each step takes keys, scroll bar, buttons and mouse in turn, and
// they meet in selection, top and focus. Confirming an item sets chosen, which the next step acts
// on, so the row is drawn once in its chosen colour before the window closes. gPickListClicks
// keeps the last click between steps for the double click test.
SPickListClicks gPickListClicks = {-1, 0};

namespace {

// Rounds up: 100 items in rows of 33 need 4 columns. A divisor of 0 or less gives 0.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// A flag array grown to `count` entries, the new ones set to `fill`; fatal when it cannot be.
int32_t* growFlags(int32_t* flags, int32_t oldCount, int32_t count, int32_t fill) {
    auto* grown = static_cast<int32_t*>(DEBUG_REALLOC(flags, size_t(count) * sizeof(int32_t)));
    if (!grown) GTFO("Out of memory");
    for (int32_t i = oldCount; i < count; ++i) grown[i] = fill;
    return grown;
}

// Calls visit(column, text) for every tab-separated column of an item, column 0 first.
template <typename Visit>
void forEachColumn(const char* item, Visit visit) {
    int column = 0;
    for (const char* p = item; p; ++column) {
        const char* tab = std::strchr(p, '\t');
        char text[EDTOOLS_MESSAGE_SIZE];
        copyStringN(text, sizeof text, p, tab ? size_t(tab - p) : std::strlen(p));
        visit(column, text);
        p = tab ? tab + 1 : nullptr;
    }
}

void setButtonText(char (&out)[PICKLIST_TEXT_SIZE], const char* text, const char* tooLong) {
    if (!text) text = "";
    if (std::strlen(text) >= PICKLIST_TEXT_SIZE) GTFO("%s", tooLong);
    copyString(out, sizeof out, text);
}

} // namespace

CPickList::CPickList() {
    copyString(okText, sizeof okText, translate("OK"));
    copyString(cancelText, sizeof cancelText, translate("Cancel"));
}

CPickList::~CPickList() {
    CPickList::freeAll();
    scrollBar.releaseCapture();
    okButton.releaseCapture();
    cancelButton.releaseCapture();
}

void CPickList::setOkButtonText(const char* text) {
    setButtonText(okText, text, "CPickList::setOkButtonText - too long!");
}

void CPickList::setCancelButtonText(const char* text) {
    setButtonText(cancelText, text, "CPickList::setCancelButtonText - too long!");
}

// Sets how many columns of items stand side by side, not the tab-separated fields inside an item.
// A value of 0 or below leaves the choice to layout.
void CPickList::setColumnCount(int n) { forcedItemColumns = n; }

void CPickList::enableItem(int index, int enabled) {
    if (index < 0 || index >= mCount) GTFO("CPickList::enableItem - invalid index");
    // The array appears with the first call; items past its end count as enabled, so later
    // additions need no entry. Once it exists, remove, sort, insert and swap are refused.
    if (index >= mEnableCount) {
        mEnabled = growFlags(mEnabled, mEnableCount, mCount, 1);
        mEnableCount = mCount;
    }
    mEnabled[index] = enabled != 0 ? 1 : 0;
}

int CPickList::isItemEnabled(int index) const {
    if (index < 0 || index >= mCount) GTFO("CPickList::isItemEnabled - invalid index");
    return index >= mEnableCount ? 1 : mEnabled[index];
}

void CPickList::setItemHotKey(int index, int key) {
    if (index < 0 || index >= mCount) GTFO("CPickList::setItemHotKey - invalid index");
    if (index >= mHotKeyCount) {
        mHotKeys = growFlags(mHotKeys, mHotKeyCount, mCount, -1);
        mHotKeyCount = mCount;
    }
    mHotKeys[index] = key;
}

int CPickList::getItemHotKey(int index) const {
    if (index < 0 || index >= mCount) GTFO("CPickList::getItemHotKey - invalid index");
    return index >= mHotKeyCount ? -1 : mHotKeys[index];
}

// Flags and hot keys are matched to items by index alone, so moving an item would leave them on
// its neighbour. freeAll sets both counts to 0 and lifts the bar.
void CPickList::refuseAfterFlags(const char* enabledText, const char* hotKeyText) const {
    if (mEnableCount) GTFO("%s", enabledText);
    if (mHotKeyCount) GTFO("%s", hotKeyText);
}

void CPickList::remove(int first, int last) {
    refuseAfterFlags("CPickList::remove - can't do this after enableing/disabling items (yet)",
                     "CPickList::removeRange - can't do this after setting hotkeys (yet)");
    CStrList::remove(first, last);
}

void CPickList::sort(int first, int last) {
    refuseAfterFlags("CPickList::sort - can't do this after enableing/disabling items (yet)",
                     "CPickList::sort - can't do this after setting hotkeys (yet)");
    CStrList::sort(first, last);
}

void CPickList::insert(int index, const char* text) {
    refuseAfterFlags("CPickList::insert - can't do this after enableing/disabling items (yet)",
                     "CPickList::insert - can't do this after setting hotkeys (yet)");
    CStrList::insert(index, text);
}

void CPickList::swap(int i, int j) {
    refuseAfterFlags("CPickList::swap - can't do this after enableing/disabling items (yet)",
                     "CPickList::swap - can't do this after setting hotkeys (yet)");
    CStrList::swap(i, j);
}

void CPickList::freeAll() {
    if (mEnabled) DEBUG_FREE(mEnabled);
    if (mHotKeys) DEBUG_FREE(mHotKeys);
    mEnabled = mHotKeys = nullptr;
    mEnableCount = mHotKeyCount = 0;
    CStrList::freeAll();
}

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

void CPickList::layout(const char* heading, int flags) {
    CBitFont& font = edtools::font();
    const int lineHeight = gEdToolsState.lineHeight;
    rowHeight = lineHeight + 1;
    margin = 8;
    columnCount = 1;
    std::fill(std::begin(columnWidths), std::end(columnWidths), 0);

    for (int i = 0; i < mCount; ++i) {
        forEachColumn(mItems[i], [&](int column, const char* text) {
            if (column >= PICKLIST_MAX_COLUMNS) GTFO("Too many picklist columns!");
            columnWidths[column] = std::max(columnWidths[column], font.getTextWidth(text));
            columnCount = std::max(columnCount, column + 1);
        });
    }
    cellWidth = 2 * margin;
    for (int column = 0; column < columnCount; ++column) {
        // Every field but the last gets a gap of 1/40 of the screen width. On an 800 pixel screen,
        // fields of 100 and 60 pixels make a cell of 16 + 120 + 60 = 196.
        if (column < columnCount - 1) columnWidths[column] += gScreen.width / 40;
        cellWidth += columnWidths[column];
    }

    // Four text lines of the screen height stay free, and rows are capped at the item count. With
    // a height of 600 and lines of 15 pixels, (600 - 60) / 16 gives 33 rows.
    rows =
        std::min(std::max((gScreen.height - 4 * lineHeight) / rowHeight, 1), std::max(mCount, 1));
    // Cells may fill 7/8 of the screen width: 700 / 196 allows 3 columns, while 100 items in 33
    // rows want 4, so 3 is taken.
    itemColumns = std::max(std::min(gScreen.width * 7 / 8 / cellWidth, ceilDiv(mCount, rows)), 1);
    if (forcedItemColumns > 0) itemColumns = forcedItemColumns;
    // 0 needs no bar, 1 scrolls a single column by rows, 2 scrolls by whole columns. Three columns
    // of 33 rows hold 99, so 100 items give mode 2.
    scrollMode = rows * itemColumns < mCount ? (itemColumns < 2 ? 1 : 2) : 0;

    const int gx = edtools::gapX(), gy = edtools::gapY();
    const int buttonH = edtools::standardButtonHeight();
    const int buttons = int(hasOk()) + int(hasCancel());
    const int barH = scrollBarArrowLength();
    int width = cellWidth * itemColumns + 8;
    int height = rowHeight * rows + 6;
    if (scrollMode == 1) width += scrollBarWidth();
    if (scrollMode == 2) height += barH;
    int buttonW = 0, blockW = 0, added = 0;
    if (buttons) {
        buttonW = std::max(
            {buttonWidth(okText), buttonWidth(cancelText), edtools::standardButtonWidth()});
        blockW = gx * (buttons - 1) + buttonW * buttons;
        width = std::max(width, blockW);
        added = buttonH + (scrollMode == 2 ? 2 * gy : gy);
        height += added;
    }

    gEdTools->openCenteredWindow(width, height, heading, flags);
    // The sizes so far were only a request. The client area is read back after opening, and rows
    // and columns are worked out again from it; its edges are inclusive, hence the + 1.
    const SClipWindow client = gScreen.clipWindow;
    clientLeft = client.left;
    clientTop = client.top;
    clientRight = client.right;
    clientBottom = client.bottom;
    int innerW = client.right - client.left + 1;
    int innerH = client.bottom - client.top + 1;
    if (scrollMode == 1) {
        scrollBar.setPosition(client.right - scrollBarWidth() + 1, client.top, client.right,
                              client.bottom - added);
        innerW -= scrollBarWidth();
    } else if (scrollMode == 2) {
        scrollBar.setPosition(client.left, client.bottom - barH - added + 1, client.right,
                              client.bottom - added);
        innerH -= barH;
    }
    if (buttons) {
        const int buttonTop = client.bottom - buttonH + 1;
        if (hasOk()) {
            const int okLeft = client.right - blockW + 1;
            okButton.setRect(okLeft, buttonTop, okLeft + buttonW - 1, client.bottom, okText);
        }
        if (hasCancel())
            cancelButton.setRect(client.right - buttonW + 1, buttonTop, client.right, client.bottom,
                                 cancelText);
        innerH -= added;
    }
    rows = std::max(innerH / rowHeight, 1);
    itemColumns = std::max(std::min(innerW / cellWidth, ceilDiv(mCount, rows)), 1);
    page = rows * itemColumns;
    top = 0;
    cellWidth = innerW / itemColumns;
    mButtonArea = added;

    // Keys and clicks from before the window opened must not act on this list, so the keyboard,
    // the typed prefix and the last clicked index are reset.
    clearKeyboard();
    typeAhead[0] = 0;
    chosen = 0;
    gPickListClicks.lastIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------------------------

int CPickList::run(const char* heading, int initialSelection, int flags) {
    if (mCount == 0) return -1;
    const edtools::CPlainKeyCodes plainKeys;
    start(heading, initialSelection, flags);
    int result;
    for (;;) {
        result = step();
        if (result != -2) break;
        draw();
        pagePresent();
        if (edtools::quitting()) {
            result = -1;
            break;
        }
    }
    clearKeyboard();
    gEdTools->closeWindow();
    return result;
}

void CPickList::start(const char* heading, int initialSelection, int flags) {
    focus = -1;
    layout(heading, flags);
    // layout must have run, because clampSelection needs rows, page and top. An initialSelection
    // outside the list moves to the nearest item.
    selection = initialSelection;
    clampSelection();
}

void CPickList::clampSelection() {
    if (selection >= mCount) selection = mCount - 1;
    if (selection < 0) selection = 0;
    while (top < 0) top += rows;
    while (top >= mCount && top > 0) top -= rows;
    if (top < 0) top = 0;
    // Several columns scroll by whole columns so that top stays a multiple of rows. With 33 rows
    // and a page of 99, selecting item 99 moves top from 0 to 33.
    const int stepBack = itemColumns == 1 ? 1 : rows;
    while (selection < top) top = std::max(top - stepBack, 0);
    while (selection >= top + page) top += stepBack;
    // Keeps the last page full: 40 items in 33 rows allow a top of 7 at most. Fewer items than
    // rows give a negative value, which the next line lifts to 0.
    if (itemColumns == 1) top = std::min(top, mCount - rows);
    if (top < 0) top = 0;
}

// The bar counts items in mode 1 and columns otherwise, so step must multiply the position by rows
// when it reads it back.
void CPickList::feedScrollBar() {
    if (scrollMode == 1) {
        scrollBar.position = top;
        scrollBar.total = mCount;
        scrollBar.visible = rows;
    } else {
        scrollBar.position = top / rows;
        scrollBar.total = ceilDiv(mCount, rows);
        scrollBar.visible = itemColumns;
    }
}

// Returns -1 for cancel and 0 for all else. It may leave selection and top out of range, so step
// clamps again right after.
int CPickList::handleInput() {
    CKeyboard& keys = *gKeyboard;
    if (keys.wasPressed(28)) {
        if (focus == 1) return -1;
        if (mCount > 0 && isItemEnabled(selection)) {
            chosen = 1;
            return 0;
        }
    }
    if (keys.wasPressed(1)) return -1;
    for (int i = 0; i < mHotKeyCount; ++i) {
        if (mHotKeys[i] < 0 || !keys.wasPressed(mHotKeys[i])) continue;
        if (isItemEnabled(i)) {
            selection = i;
            chosen = 1;
            return 0;
        }
    }
    if (keys.isDown(29) && (keys.wasPressed(82) | keys.wasPressed(46))) copyToClipboard();
    if (keys.wasPressed(15)) {
        const int direction = keys.isDown(42) ? -1 : 1;
        for (int tries = 0; tries < 3; ++tries) {
            // Works on focus + 1, which runs 0 to 2; the + 3 keeps the dividend from going
            // negative. Forward from 1 gives 6 % 3 - 1 = -1, backward from -1 gives 2 % 3 - 1 = 1.
            // Absent buttons are skipped.
            focus = (focus + 1 + direction + 3) % 3 - 1; // -1 list, 0 OK, 1 Cancel
            if (focus == -1 || (focus == 0 && hasOk()) || (focus == 1 && hasCancel())) break;
        }
    }
    if (focus != -1) return 0;

    while (keyWaiting()) {
        const int c = getKeyUpper();
        if (c == 8) {
            typeAhead[0] = 0;
            continue;
        }
        if (mHotKeyCount) continue;
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        const size_t length = std::strlen(typeAhead);
        if (letterOrDigit && length < PICKLIST_TEXT_SIZE - 1) {
            typeAhead[length] = char(c);
            typeAhead[length + 1] = 0;
        }
        if (!typeAhead[0] || mCount == 0) continue;
        // The search stops at the first item that does not sort before the prefix, so it needs a
        // sorted list. It goes on from the current item when it can, else from the top: in Apple,
        // Bear, Cat the prefix BO lands on Cat. Past the end, the clamp in step picks the last
        // item.
        if (selection < 0 || selection >= mCount || compareFolded(typeAhead, get(selection)) <= 0)
            selection = 0;
        while (selection < mCount && compareFolded(typeAhead, get(selection)) > 0) ++selection;
    }

    // Page moves shift selection and top together, so the highlight keeps its place in the window;
    // a step of rows goes to the same row of the next column.
    const struct {
        int key;
        int selectionStep, topStep;
    } moves[] = {{72, -1, 0},      {80, 1, 0},     {73, -page, -page},
                 {81, page, page}, {75, -rows, 0}, {77, rows, 0}};
    for (const auto& m : moves) {
        if (!keys.wasPressed(m.key)) continue;
        selection += m.selectionStep;
        top += m.topStep;
        typeAhead[0] = 0;
    }
    if (keys.wasPressed(71)) {
        selection = 0;
        typeAhead[0] = 0;
    }
    if (keys.wasPressed(79)) {
        selection = mCount;
        typeAhead[0] = 0;
    }
    return 0;
}

int CPickList::step() {
    clampSelection();
    if (chosen) {
        // OK and the double click set chosen without asking whether the item is enabled, so the
        // test is made here and a disabled choice is dropped.
        if (isItemEnabled(selection)) return selection;
        chosen = 0;
    }
    if (handleInput() == -1) return -1;
    clampSelection();

    if (scrollMode != 0) {
        feedScrollBar();
        scrollBar.track();
        top = scrollMode == 1 ? scrollBar.position : scrollBar.position * rows;
    }
    // Pulls the selection along with the bar; otherwise the next clampSelection would scroll back
    // to the old selection.
    if (selection < top) selection = top;
    if (selection >= top + itemColumns * rows) selection = top + itemColumns * rows - 1;

    if (hasOk()) {
        if (okButton.track()) chosen = 1;
        if (okButton.holdsCapture()) focus = 0;
    }
    if (hasCancel()) {
        if (cancelButton.track()) return -1;
        if (cancelButton.holdsCapture()) focus = 1;
    }

    if ((gMouseButtons & 1) && !gEdControlState.capture) {
        const int index = hitTest(gMouseX, gMouseY);
        if (index >= 0) {
            selection = index;
            focus = -1;
            // Marks the press as used. Left set, the next step would see it as a second click on
            // the same item and choose it.
            gMouseButtons &= ~1;
            const uint32_t now = readClock();
            if (index == gPickListClicks.lastIndex &&
                now - gPickListClicks.lastTime < PICKLIST_DOUBLE_CLICK)
                chosen = 1;
            gPickListClicks.lastTime = now;
        }
        gPickListClicks.lastIndex = index;
    }
    return -2;
}

int CPickList::hitTest(int x, int y) const {
    // The left and top tests must precede the divisions, which round towards zero and would put a
    // point just outside in row or column 0.
    if (x < clientLeft || y < clientTop || rowHeight <= 0 || cellWidth <= 0) return -1;
    const int row = (y - clientTop) / rowHeight;
    const int column = (x - clientLeft) / cellWidth;
    if (row < 0 || row >= rows || column < 0 || column >= itemColumns) return -1;
    // Items run down a column before moving right, as in draw. With 33 rows, top 33, row 1 and
    // column 1, the index is 33 + 33 + 1 = 67.
    const int index = top + column * rows + row;
    return index < mCount ? index : -1;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void CPickList::draw() {
    gEdTools->paintWindow();
    if (hasOk() || hasCancel()) gEdTools->paintWindowButtons(1);
    const int gy = edtools::gapY();
    // Separators stop above the buttons and, in mode 2, above the bar too.
    const int lineBottom =
        clientBottom - mButtonArea - (scrollMode == 2 ? scrollBarArrowLength() + gy : 0);
    for (int column = 0; column < itemColumns; ++column) {
        const int x = clientLeft + column * cellWidth;
        for (int row = 0; row < rows; ++row) {
            const int index = top + column * rows + row;
            if (index >= mCount) break;
            const int y = clientTop + row * rowHeight;
            if (index == selection) {
                fillRect(x, y, x + cellWidth - 1, y + rowHeight - 1,
                         chosen ? gEdColours.listChosen : gEdColours.listSelection);
                if (focus == -1) {
                    const CColorScope focusFrame(0);
                    drawDottedRect(x, y, x + cellWidth - 1, y + rowHeight - 1, 1);
                }
            }
            const int colour =
                isItemEnabled(index) ? gEdColours.listText : gEdColours.listDisabledText;
            int textX = x + margin;
            forEachColumn(mItems[index], [&](int field, const char* text) {
                edtools::drawText(text, textX, y, colour);
                if (field < PICKLIST_MAX_COLUMNS) textX += columnWidths[field];
            });
        }
        if (column > 0) {
            edtools::vLineInColour(x, clientTop, lineBottom, gEdColours.listSeparator);
        }
    }
    if (scrollMode != 0) {
        feedScrollBar();
        scrollBar.draw();
    }
    if (hasOk()) okButton.draw(focus == 0);
    if (hasCancel()) cancelButton.draw(focus == 1);
    // Comes last so the pointer lies over everything drawn before it.
    gEdTools->drawMousePointer(0);
}
