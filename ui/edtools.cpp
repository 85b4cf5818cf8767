// edtools.cpp - the editor toolkit's window stack, colours, message boxes, status lines, button
// choices and progress window.
#include "ui/edtools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/formatargs.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "ui/bitfont.h"
#include "ui/edcontrols.h"
#include "ui/edlayout.h"
#include "ui/strlist.h"

// Shows modal windows and boxes by drawing into the software screen rows and presenting frames
// until the user answers. openWindow pushes an entry on a fixed stack, saving the screen and the
// clip state. Painting works on the top entry, first putting the saved screen back so that each
// pass starts from a clean picture. popWindow restores the clip state, so windows must close in
// the reverse of the order they opened. The formatted boxes build their text in a shared buffer
// per kind and end in messageBox or choose, which own the input loops. The progress window instead
// stays open between calls until its caller closes it.
SEdColours gEdColours = {};
SEdToolsState gEdToolsState = {};

namespace {

// Must stay below the two records above: its constructor writes them, and objects of one source
// file are initialised in the order they are defined.
CEditorTools sEdTools;

// Gives the top entry, or stops with the caller's own text so that the report tells which
// operation lacked a window. The reference points into the fixed array, so it stays usable even
// after the count drops, as popWindow relies on.
SEdWindow& topWindow(const char* fatalText) {
    if (gEdToolsState.windowCount <= 0) GTFO("%s", fatalText);
    return gEdToolsState.windows[gEdToolsState.windowCount - 1];
}

// Multiplies before dividing: 640 pixels at 16 bits give 1280 bytes. The saved screen copy uses
// this as its row length too.
int bytesPerRow() { return gScreen.width * gScreen.bitsPerPixel / 8; }

// The height a wrapped heading adds: the larger of its text height and the height of "j", each
// plus a line.
int headingHeight(const char* text) {
    // font() comes before the line height is read because it refreshes that value. openWindow
    // reserves this height and paintWindow places the separator by it, so both must measure the
    // same wrapped text.
    CBitFont& font = edtools::font();
    const int line = gEdToolsState.lineHeight;
    return std::max(font.getTextHeight(text) + line, font.getTextHeight("j") + line);
}

// One of the message buffers (EDTOOLS_MESSAGE_SIZE bytes).
char* messageBuffer(EEdMessage kind) { return gEdToolsState.messages[kind]; }

// The separator at y: a line in the frame colour and, one pixel higher, one in the shadow colour
// when the two differ.
void separator(const SEdWindow& w, int y) {
    // right is exclusive and its last column, right - 1, belongs to the window's shadow, so the
    // line ends at right - 2, inside the frame.
    edtools::hLineInColour(w.left + 1, w.right - 2, y, gEdColours.windowFrame);
    if (gEdColours.windowShadow != gEdColours.windowFrame)
        edtools::hLineInColour(w.left + 1, w.right - 2, y - 1, gEdColours.windowShadow);
}

// Copies the hardware driver's frame into the software rows (grab) or back (put).
void copyHardwareFrame(bool grab) {
    // Does nothing unless a hardware driver renders, so callers need not test for it themselves.
    if (!gRendererActive) return;
    // Capped so that the row pointers fit the local array whatever the screen height.
    const int rows = std::min(gScreen.height, MAX_SCREEN_HEIGHT);
    uint8_t* software[MAX_SCREEN_HEIGHT];
    // The software row pointers are kept before the lock because, while the frame is locked, the
    // row table is read as the driver's rows. They are put back after the unlock, or later drawing
    // would go through the driver's pointers.
    std::memcpy(software, gScreen.rowTable, sizeof(uint8_t*) * size_t(rows));
    if (!lockRendererFrame()) return;
    const size_t bytes = size_t(bytesPerRow());
    for (int y = 0; y < rows; ++y) {
        if (grab)
            std::memcpy(software[y], gScreen.rowTable[y], bytes);
        else
            std::memcpy(gScreen.rowTable[y], software[y], bytes);
    }
    unlockRendererFrame(1);
    std::memcpy(gScreen.rowTable, software, sizeof(uint8_t*) * size_t(rows));
}

// The text of a choice string without its first '^' and the character the '^' marks (0: none).
char stripHotKey(const char* source, char* out, size_t size) {
    // Size must be at least 1, as the terminator is written in any case. "Yes to ^All" gives "Yes
    // to All" and 'A'; a '^' that ends the string, or one after the first mark, is copied as
    // ordinary text.
    char hot = 0;
    size_t n = 0;
    for (const char* p = source; *p && n + 1 < size; ++p) {
        if (*p == '^' && !hot && p[1]) {
            // Only the '^' is skipped; the marked character itself is copied on the next pass and
            // so stays in the label.
            hot = p[1];
            continue;
        }
        out[n++] = *p;
    }
    out[n] = 0;
    return hot;
}

constexpr int CHOICE_TEXT_SIZE = 1024;

} // namespace

CEditorTools* const gEdTools = &sEdTools;

CEditorTools::CEditorTools() {
    // An empty stack with zeroed entries means no entry holds a stale savedScreen pointer that
    // could be freed.
    gEdToolsState.windowCount = 0;
    std::memset(gEdToolsState.windows, 0, sizeof gEdToolsState.windows);
    gEdToolsState.pointerType = 0;
    gEdToolsState.pointerWidth = 9;
    gEdToolsState.pointerHeight = 9;
    setDefaultColours();
}

// Windows are popped, not closed, so their memory is freed and the clip state restored without
// painting anything.
CEditorTools::~CEditorTools() {
    while (gEdToolsState.windowCount > 0) popWindow();
    if (gEdToolsState.clipboardCopy) DEBUG_FREE(gEdToolsState.clipboardCopy);
    gEdToolsState.clipboardCopy = nullptr;
}

void CEditorTools::setDefaultColours() {
    // Frame and shadow share one colour here, so separator draws a single line until an
    // application makes them differ.
    gEdColours = SEdColours{
        .windowFill = 0,
        .windowFrame = 7,
        .windowShadow = 7,
        .headingText = 251,
        .headingBand = 0,
        .messageText = 255,
        .warningText = 255,
        .errorText = 255,
        .inputSelection = 4,
        .inputText = 255,
        .inputCursor = 255,
        .statusText = 255,
        .windowStatusText = 255,
        .fileNameText = 255,
        .fileNameAccepted = 250,
        .progressFill = 0,
        .progressBar = 4,
        .progressFrame = 255,
        .progressShadow = 255,
        .axisLabels = 255,
        .listText = 255,
        .listDisabledText = 248,
        .listSelection = 2,
        .listChosen = 250,
        .listSeparator = 7,
        .scrollTrackFill = 0,
        .scrollTrackFrame = 7,
        .bevelFace = 7,
        .buttonText = 0,
        .arrow = 0,
        .bevelLight = 255,
        .bevelDark = 248,
    };
}

// ---------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------

void CEditorTools::openWindow(int left, int top, int right, int bottom, const char* text,
                              int flags) {
    // The work runs in a fixed order: widen by the gaps, wrap the heading to the resulting width,
    // grow by the heading's height, clamp to the screen, save the screen and clip state, and only
    // then set the new client area.
    CBitFont& font = edtools::font();
    SEdToolsState& s = gEdToolsState;
    if (s.windowCount >= EDTOOLS_MAX_WINDOWS) GTFO("Can't open another window!");
    SEdWindow& w = s.windows[s.windowCount++];
    // Clearing the entry leaves savedScreen null, which is how painting and popping recognise a
    // window opened with flag bit 0.
    std::memset(&w, 0, sizeof w);

    const int gx = edtools::gapX(), gy = edtools::gapY();
    left = std::max(left - gx, 0);
    right = std::min(right + gx, gScreen.width);
    top -= gy;
    bottom += gy;

    int heading = 0;
    if (text) {
        char lines[EDTOOLS_HEADING_LINES][EDTOOLS_HEADING_LINE_SIZE];
        // The wrap width is that of the client area: the outer width less a gap on each side,
        // after clamping to the screen.
        const int count = font.wrapText(text, &lines[0][0], EDTOOLS_HEADING_LINES,
                                        EDTOOLS_HEADING_LINE_SIZE, right - left - 2 * gx);
        size_t used = 0;
        for (int i = 0; i < count; ++i) {
            // The line break is added only while it leaves room for the terminator, so a heading
            // too long for the entry is cut and stays a valid string.
            if (i > 0 && used + 1 < sizeof w.text) w.text[used++] = '\n';
            copyString(w.text + used, sizeof w.text - used, lines[i]);
            used = std::strlen(w.text);
        }
        if (count > 0) {
            heading = headingHeight(w.text);
            // Half the heading's height goes above and half below, which keeps the window centred
            // on the requested area; the client area then starts lower by the full heading.
            top -= heading / 2;
            bottom += heading / 2;
        }
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, gScreen.height);

    if (!(flags & 1)) {
        // The count already includes this window, so 1 means the bottom one. The driver's frame
        // has to reach the software rows before they are copied below, or the scene would be
        // missing from the saved picture.
        if (s.windowCount == 1) grabHardwareFrame();
        const size_t rowBytes = size_t(bytesPerRow());
        // The whole screen is saved, not just the window's area, because the boxes draw the mouse
        // pointer unclipped; putting everything back each pass also wipes the pointer's last
        // position.
        w.savedScreen = static_cast<uint8_t*>(DEBUG_MALLOC(rowBytes * size_t(gScreen.height)));
        if (!w.savedScreen) GTFO("Out of memory to open editor window.");
        for (int y = 0; y < gScreen.height; ++y)
            std::memcpy(w.savedScreen + rowBytes * size_t(y), gScreen.rowTable[y], rowBytes);
        w.savedX = 0;
        w.savedY = 0;
        w.savedWidth = gScreen.width;
        w.savedHeight = gScreen.height;
        w.savedBitsPerPixel = gScreen.bitsPerPixel;
    }

    // Saved before setWindow below, as these are the values popWindow returns to.
    w.savedClip = gScreen.clipWindow;
    w.savedWindowWidth = gScreen.windowWidth;
    w.savedWindowHeight = gScreen.windowHeight;
    w.savedProjection = gScreen.projection;
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    // The gaps added above come off again, so a request for 100 to 300 with a gap of 4 gives an
    // outer 96 to 304 and a client area of 100 to 299, its right and bottom edges inclusive.
    setWindow(left + gx, top + gy + heading, right - gx - 1, bottom - gy - 1);
}

void CEditorTools::openCenteredWindow(int width, int height, const char* text, int flags) {
    CBitFont& font = edtools::font();
    // Only the width adapts to the text, with a blank's width to spare on each side; the heading's
    // height is added in openWindow.
    if (text) width = std::max(width, font.getTextWidth(text) + 2 * font.getTextWidth(" "));
    const int left = (gScreen.width - width) / 2;
    const int top = (gScreen.height - height) / 2;
    // The right and bottom edges mirror the left and top ones, so an odd remainder widens the
    // window by a pixel: 201 on a 640 screen runs from 219 to 421. A size beyond the screen gives
    // a negative left edge, which openWindow clamps.
    openWindow(left, top, gScreen.width - left, gScreen.height - top, text, flags);
}

void CEditorTools::paintWindowBackground() {
    const SEdWindow& w = topWindow("paintWindowBackground called but no window was opened!");
    // After a change of size or depth the copy's rows no longer match the screen's, and copying
    // them would read or write the wrong amounts, so the screen is left as it is.
    if (!w.savedScreen || w.savedWidth != gScreen.width || w.savedHeight != gScreen.height ||
        w.savedBitsPerPixel != gScreen.bitsPerPixel)
        return;
    const size_t rowBytes = size_t(bytesPerRow());
    for (int y = 0; y < gScreen.height; ++y)
        std::memcpy(gScreen.rowTable[y], w.savedScreen + rowBytes * size_t(y), rowBytes);
}

void CEditorTools::paintWindow() {
    const SEdWindow& w = topWindow("CEditorTools::paintWindow() called but no window was opened!");
    paintWindowBackground();
    setShadeLevel(0xFFFF);

    // The frame and shadow lie outside the client area, so the outer rectangle is made the current
    // window while they are drawn. pop3DWindow has to follow before the heading code below saves
    // and changes the clip top.
    push3DWindow(w.left, w.top, w.right - w.left - 1, w.bottom - w.top - 1);
    fillRectFramed(w.left + 1, w.top + 1, w.right - 2, w.bottom - 2, gEdColours.windowFill,
                   gEdColours.windowFrame);
    edtools::hLineInColour(w.left, w.right - 1, w.bottom - 1, gEdColours.windowShadow);
    edtools::vLineInColour(w.right - 1, w.top, w.bottom - 1, gEdColours.windowShadow);
    pop3DWindow();

    if (!w.text[0]) return;
    CBitFont& font = edtools::font();
    const int lineHeight = gEdToolsState.lineHeight;
    const int clipTop = gScreen.clipWindow.top;
    // The heading sits above the client area and would be clipped away, so the clip top is raised
    // to the window's top and put back at the end.
    gScreen.clipWindow.top = w.top;
    const int y0 = w.top + lineHeight / 2 - 1;
    // The band is one and a quarter lines high: with a line height of 12 it covers rows 5 to 19
    // below the window's top, and the text starts at row 6.
    fillRect(w.left + 1, y0, w.right - 2, y0 + lineHeight * 5 / 4 - 1, gEdColours.headingBand);
    font.drawTextCenteredIn(w.left, w.right - 1, w.top + lineHeight / 2, gEdColours.headingText,
                            FONT_NO_SHADOW, w.text);
    separator(w, w.top + headingHeight(w.text));
    gScreen.clipWindow.top = clipTop;
}

void CEditorTools::paintWindowButtons(int rows) {
    const SEdWindow& w = topWindow("CEditorTools::paintWindow() called but no window was opened!");
    const int height = edtools::standardButtonHeight();
    // Leaves a gap above and below each row. For one row the line falls one gap above a button
    // that stands on the client area's bottom, as the OK button of messageBox does.
    separator(w, w.bottom - (rows * height + edtools::gapY() * (rows + 1)));
}

void CEditorTools::closeWindow() {
    // The order matters: the saved screen must be copied back, and then passed to the driver,
    // before popWindow frees it.
    paintWindowBackground();
    if (gRendererActive) putHardwareFrame();
    popWindow();
}

void CEditorTools::popWindow() {
    SEdWindow& w = topWindow("CEditorTools::popWindow() called but no window was opened!");
    // Frees and restores but paints nothing, so the window's picture stays on the screen unless
    // closeWindow restored it first.
    if (w.savedScreen) DEBUG_FREE(w.savedScreen);
    w.savedScreen = nullptr;
    --gEdToolsState.windowCount;
    gScreen.clipWindow = w.savedClip;
    gScreen.windowWidth = w.savedWindowWidth;
    gScreen.windowHeight = w.savedWindowHeight;
    gScreen.projection = w.savedProjection;
}

void CEditorTools::grabHardwareFrame() { copyHardwareFrame(true); }

void CEditorTools::putHardwareFrame() { copyHardwareFrame(false); }

// ---------------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------------

void CEditorTools::message(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    // The buffer belongs to this kind of box alone, so a warning or an error shown later does not
    // overwrite this text.
    copyString(messageBuffer(eEdMessage), EDTOOLS_MESSAGE_SIZE, text);
    messageBox("Message", messageBuffer(eEdMessage), gEdColours.messageText);
}

void CEditorTools::warning(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    copyString(messageBuffer(eEdWarning), EDTOOLS_MESSAGE_SIZE, text);
    messageBox("Warning", messageBuffer(eEdWarning), gEdColours.warningText);
}

void CEditorTools::error(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    copyString(messageBuffer(eEdError), EDTOOLS_MESSAGE_SIZE, text);
    messageBox("Error", messageBuffer(eEdError), gEdColours.errorText);
}

void CEditorTools::messageBox(const char* heading, const char* text, int colour) {
    CBitFont& font = edtools::font();
    const int buttonW = edtools::standardButtonWidth();
    const int buttonH = edtools::standardButtonHeight();
    // The text wrapped to the widest window that leaves a margin to the screen's edges (a word
    // wider than that is broken).
    const std::string wrapped = edtools::wrappedText(
        text ? text : "", gScreen.width - 4 * gEdToolsState.charWidth - 4 * edtools::gapX());
    text = wrapped.c_str();
    const int w = std::max({font.getTextWidth(heading), font.getTextWidth(text), buttonW});
    const int h = font.getTextHeight(text);
    // The height set aside for the button, the same as paintWindowButtons(1) separates off.
    const int b = buttonH + 2 * edtools::gapY();
    openCenteredWindow(w + 4 * gEdToolsState.charWidth, h + 2 * gEdToolsState.lineHeight + b,
                       heading, 0);
    const SClipWindow client = gScreen.clipWindow;
    CEdButton ok;
    // Centres between inclusive edges: in a client area of 100 to 299 a button 60 wide starts at
    // 170 and ends at 229, with 70 pixels free on both sides.
    const int okX = (client.left + client.right - buttonW) / 2 + 1;
    ok.setRect(okX, client.bottom - buttonH + 1, okX + buttonW - 1, client.bottom, "OK");

    // Drops keys typed before the box appeared, which would otherwise dismiss it before it was
    // seen.
    clearKeyboard();
    while (!keyWaiting() && !ok.track() && !edtools::quitting()) {
        paintWindow();
        paintWindowButtons(1);
        // Taking off b as well as the text's height centres the text in the space above the
        // button.
        edtools::drawText(text, (client.left + client.right - font.getTextWidth(text)) / 2,
                          (client.top + client.bottom - h - b) / 2, colour);
        ok.draw(1);
        drawMousePointer(0);
        pagePresent();
    }
    // The key that ended the box is dropped so that the caller does not read it as its own input.
    clearKeyboard();
    closeWindow();
}

void CEditorTools::showStatus(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    char* status = messageBuffer(eEdStatus);
    copyString(status, EDTOOLS_MESSAGE_SIZE, text);
    CBitFont& font = edtools::font();
    // Works without a window and saves nothing, so the earlier picture returns only when the
    // caller draws it again.
    clearFrameBuffer();
    setShadeLevel(0xFFFF);
    font.drawTextCentered(gScreen.width / 2, gScreen.height / 2, gEdColours.statusText,
                          FONT_NO_SHADOW, status);
    pagePresent();
}

void CEditorTools::windowStatus(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    char* status = messageBuffer(eEdWindowStatus);
    copyString(status, EDTOOLS_MESSAGE_SIZE, text);
    // Repainting first erases the previous status line; it also makes a call with no window open
    // fatal.
    paintWindow();
    edtools::drawText(status, gScreen.clipWindow.left, gScreen.clipWindow.top,
                      gEdColours.windowStatusText);
    pagePresent();
}

void CEditorTools::showText(const char* text) {
    // Called only to refresh the line height, which is read as an argument before
    // openCenteredWindow gets to do so.
    edtools::font();
    openCenteredWindow(gScreen.width * 4 / 5, gEdToolsState.lineHeight, text, 0);
}

int CEditorTools::choose(const char* text, CStrList* list, int vertical) {
    // Returns before anything is opened or cleared, so an empty list leaves the screen and the
    // keyboard untouched.
    if (!list || list->getCount() == 0) return -1;
    CBitFont& font = edtools::font();
    const int n = list->getCount();
    std::unique_ptr<CEdButton[]> buttons(new CEdButton[size_t(n)]);
    int buttonW = edtools::standardButtonWidth();
    for (int i = 0; i < n; ++i) {
        char label[CHOICE_TEXT_SIZE];
        buttons[size_t(i)].hotKey = stripHotKey(list->get(i), label, sizeof label);
        // The stripped label goes back into the list, so the same list given to choose again has
        // lost its hot keys.
        list->set(i, label);
        // The buttons share one width, that of the widest label and at least the standard one.
        buttonW = std::max(buttonW, buttonWidth(list->get(i)));
    }
    const int buttonH = edtools::standardButtonHeight();
    const int gx = edtools::gapX(), gy = edtools::gapY();
    // For two buttons 80 wide and a gap of 8 the block is 167: they cover offsets 0 to 79 and 87
    // to 166.
    const int blockW = vertical ? buttonW : (n - 1) * (gx - 2) + n * buttonW + 1;
    const int blockH = vertical ? (n - 1) * (gy - 2) + n * buttonH : buttonH - 1;
    openCenteredWindow(std::max(font.getTextWidth(text), blockW), blockH, text, 0);
    const SClipWindow client = gScreen.clipWindow;
    const int blockLeft = client.left + (client.right - client.left - blockW + 1) / 2;
    for (int i = 0; i < n; ++i) {
        int x = blockLeft, y = client.bottom - buttonH + 1;
        if (vertical)
            y = client.top + i * (buttonH + gy - 1) - 1;
        else
            x = blockLeft + i * (buttonW + gx - 1);
        // Carried across setRect, since the label passed to it no longer contains the '^'.
        const char hot = buttons[size_t(i)].hotKey;
        buttons[size_t(i)].setRect(x, y, x + buttonW - 1, y + buttonH - 1, list->get(i));
        buttons[size_t(i)].hotKey = hot;
    }

    clearKeyboard();
    const edtools::CPlainKeyCodes plainKeys;
    int focus = 0;
    // Differs from -1, which is a real answer and must be able to end the loop.
    constexpr int NONE = -2;
    int result = NONE;
    // Within a pass later checks win: a click replaces a key's answer, while quitting counts only
    // when nothing else was chosen. The pass that finds the answer still paints and presents one
    // last frame.
    while (result == NONE) {
        if (gKeyboard->wasPressed(28)) result = focus;
        if (gKeyboard->wasPressed(15)) {
            focus += gKeyboard->isDown(42) ? -1 : 1;
            // Adding n first keeps the remainder from going negative: stepping back from button 0
            // of 3 gives (-1 + 3) % 3 = 2.
            focus = (focus + n) % n;
        }
        while (keyWaiting()) {
            // Reads every waiting key, so the last one with a meaning decides. Both sides are
            // compared in upper case, and of two buttons with the same hot key the later one wins.
            const int c = getKeyUpper();
            for (int i = 0; i < n && buttons[size_t(i)].hotKey; ++i)
                if (upperAscii(static_cast<unsigned char>(buttons[size_t(i)].hotKey)) == c)
                    result = i;
            if (c == 27) result = -1;
        }
        for (int i = 0; i < n; ++i) {
            if (buttons[size_t(i)].track()) result = i;
            // The focus follows the button held with the mouse, so it stays there if the button is
            // let go without being chosen.
            if (buttons[size_t(i)].holdsCapture()) focus = i;
        }
        if (edtools::quitting() && result == NONE) result = -1;
        paintWindow();
        for (int i = 0; i < n; ++i) buttons[size_t(i)].draw(i == focus);
        drawMousePointer(0);
        pagePresent();
    }
    buttons.reset();
    clearKeyboard();
    closeWindow();
    return result;
}

namespace {

// choose over a list of the given button texts, headed by one of the message buffers.
int chooseFrom(EEdMessage kind, std::initializer_list<const char*> labels, int vertical) {
    // A list of its own is needed because choose rewrites the strings. The heading is copied into
    // the window as it opens, so the message buffer may be reused while the box is up.
    CStrList list;
    for (const char* label : labels) list.add(label);
    return gEdTools->choose(messageBuffer(kind), &list, vertical);
}

} // namespace

int CEditorTools::confirm(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    copyString(messageBuffer(eEdConfirm), EDTOOLS_MESSAGE_SIZE, text);
    const int chosen = chooseFrom(eEdConfirm,
                                  {"^Yes, I know what I'm doing and I hate these annoying prompts.",
                                   "^No, please, I didn't mean to do it!"},
                                  1);
    // Only the first button counts as consent; "No", Escape and a quitting program all give 0.
    return chosen == 0 ? 1 : 0;
}

int CEditorTools::askYesNo(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    copyString(messageBuffer(eEdYesNo), EDTOOLS_MESSAGE_SIZE, text);
    // Escape and quitting cannot be told from "No" here; askYesAllNoCancel and askSaveChanges keep
    // them apart.
    return chooseFrom(eEdYesNo, {"^Yes", "^No"}, 0) == 0 ? 1 : 0;
}

int CEditorTools::askYesAllNoCancel(const char* format, ...) {
    FORMAT_ARGS(text, EDTOOLS_MESSAGE_SIZE, format);
    copyString(messageBuffer(eEdYesAllNoCancel), EDTOOLS_MESSAGE_SIZE, text);
    // Indexed by button position, so it must keep the order of the labels below: "Yes to All" is
    // button 1 and answers 2. Escape gives -1, which the range test catches before the lookup.
    static const int ANSWERS[4] = {1, 2, 0, -1};
    const int chosen = chooseFrom(eEdYesAllNoCancel, {"^Yes", "Yes to ^All", "^No", "^Cancel"}, 0);
    return chosen >= 0 && chosen < 4 ? ANSWERS[chosen] : -1;
}

int CEditorTools::askSaveChanges(const char* target) {
    // Uses the same buffer as askYesNo, so either call replaces the other's text.
    copyString(messageBuffer(eEdYesNo), EDTOOLS_MESSAGE_SIZE, "Save changes?");
    char yes[EDTOOLS_MESSAGE_SIZE];
    // The label shows as "[Y]es, ..." with 'Y' as its hot key. As this is the first '^', one
    // inside target would be kept as plain text.
    std::snprintf(yes, sizeof yes, "[^Y]es, Accept changes and write changes to %s", target);
    const int chosen =
        chooseFrom(eEdYesNo, {yes, "[^N]o, Abort changes and don't save anything I've changed"}, 1);
    // Escape stays distinct from "No" because "No" gives the work up, while -1 lets
    // mayLeaveUnsavedWork keep the editor open.
    return chosen < 0 ? -1 : chosen == 0 ? 1 : 0;
}

// Clearing the flag lets the box loops wait for input. An object nested in another finds it
// already cleared, remembers 0 and leaves the restoring to the outer one.
CQuitPostponed::CQuitPostponed() : mQuitting(gQuitting) { gQuitting = 0; }

CQuitPostponed::~CQuitPostponed() {
    // Written only when a quit was pending at the start; storing 0 otherwise would lose a quit
    // requested during the object's life.
    if (mQuitting) gQuitting = mQuitting;
}

bool mayLeaveUnsavedWork(const char* target, const std::function<bool()>& save) {
    const CQuitPostponed postponed;
    for (;;) {
        const int answer = gEdTools->askSaveChanges(target);
        // save runs only after a yes. If it returns false, the case is treated like Escape:
        // without a pending quit the editor stays, with one the question comes again.
        if (answer == 0 || (answer == 1 && save())) return true;
        if (!postponed.quitting()) return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------------

void CEditorTools::openPercentageWindow(const char* title) {
    // Refreshes the line height before it is used for the window's height.
    edtools::font();
    openCenteredWindow(gScreen.width / 2, 6 * gEdToolsState.lineHeight, title, 0);
    SEdWindow& w = gEdToolsState.windows[gEdToolsState.windowCount - 1];
    w.progressStart = readClock();
    // No percentage equals -1, so the first update below always paints, although its result is 0.
    w.lastPercentage = -1;
    updatePercentageWindow(0.0f, 1.0f);
}

void CEditorTools::updatePercentageWindow(float done, float total) {
    SEdWindow& w = topWindow("CEditorTools::updatePercentageWindow - no window open!");
    CBitFont& font = edtools::font();
    double fraction = 0.0;
    // A total of zero or less counts as 0 %, which avoids the division and also keeps the estimate
    // further down from running.
    if (total > 0.0f) {
        done = std::min(std::max(done, 0.0f), total);
        fraction = double(done) / double(total);
    }
    // Rounds to the nearest whole, so 99.5 % already shows as 100.
    const int percentage = int(std::floor(fraction * 100.0 + 0.5));
    const uint32_t now = readClock();
    // Spares the cost of a full repaint when calls come often; the timed repaint keeps the elapsed
    // time moving during slow work. The unsigned difference stays right when the clock wraps
    // between two repaints.
    if (percentage == w.lastPercentage && now - w.lastRepaint < EDTOOLS_PROGRESS_REPAINT) return;

    paintWindow();
    const SClipWindow client = gScreen.clipWindow;
    const int lineHeight = gEdToolsState.lineHeight;
    setShadeLevel(0xFFFF);
    font.printCenteredIn(client.left, client.right, client.top, gEdColours.windowStatusText,
                         FONT_NO_SHADOW, "%d%% complete", percentage);

    const int x1 = client.left + 1, x2 = client.right - 1;
    const int y1 = client.top + 2 * lineHeight, y2 = client.top + 4 * lineHeight - 1;
    fillRectFramed(x1, y1 + 1, x2, y2, gEdColours.progressFill, gEdColours.progressFrame);
    edtools::hLineInColour(client.left, x2, y1, gEdColours.progressShadow);
    edtools::vLineInColour(client.left, y1, y2, gEdColours.progressShadow);
    // In a client area of 100 to 299 the bar runs from 101: half done ends it at 200, and all done
    // gives 299, which is pulled back to 297 so that the frame's right edge stays visible. At 0
    // the end equals the start and no bar is drawn.
    int xe = int(std::floor(fraction * double(x2 - x1 + 1) + 0.5)) + x1;
    if (xe >= x2) xe = client.right - 2;
    if (xe > x1) fillRect(x1, y1 + 1, xe, y2, gEdColours.progressBar);

    // A percentage above 0 means done is above 0, so the division below is defined.
    if (percentage > 0) {
        const double elapsed = double(now - w.progressStart) / double(CLOCK_TICKS_PER_SECOND);
        if (elapsed > 5.0) {
            // Assumes the rest goes at the average speed so far: 25 of 100 after 10 seconds gives
            // 75 * 10 / 25 = 30 seconds. An estimate that rounds to 0 hides the line.
            const int remaining =
                int(std::floor(double(total - done) * elapsed / double(done) + 0.5));
            if (remaining > 0) {
                const int seconds = int(std::floor(elapsed + 0.5));
                font.printCenteredIn(client.left, client.right, client.bottom - lineHeight,
                                     gEdColours.windowStatusText, FONT_NO_SHADOW,
                                     "%d:%02d elapsed, approximately %d:%02d remaining",
                                     seconds / 60, seconds % 60, remaining / 60, remaining % 60);
            }
        }
    }
    pagePresent();
    // Recorded only after a real repaint, so skipped calls do not push the timed repaint back.
    w.lastPercentage = percentage;
    w.lastRepaint = now;
}
