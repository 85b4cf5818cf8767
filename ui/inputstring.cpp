// inputstring.cpp - CInputString, the toolkit's one-line text editor.
#include "ui/inputstring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/clock.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"

namespace {

// The '*' text of hidden input.
char sStars[INPUT_HIDDEN_LIMIT + 1];

// Edits one line of text in a fixed buffer and draws it with its selection and a blinking cursor.
// init must run first: a fresh record has size 0 and takes no characters. handleEditKeys moves the
// cursor and passes clipboard and delete keys on to the other methods, which work on cursor,
// anchor and length and keep a zero at text[length]. Hidden input is measured and drawn as '*'s
// built here in one shared buffer, so a returned pointer holds its text just until the next call.
const char* stars(int count, const char* fatalText) {
    if (count > INPUT_HIDDEN_LIMIT) GTFO("%s", fatalText);
    std::memset(sStars, '*', size_t(count));
    sStars[count] = 0;
    return sStars;
}

} // namespace

// A negative newSize is huge as an unsigned value, so it becomes 299 just as 300 does. With a size
// of 20 the initial text is cut to 19 characters; with 0 or 1 it is ignored.
void CInputString::init(const char* initial, int newSize, int newHidden) {
    if (unsigned(newSize) >= unsigned(INPUT_STRING_SIZE)) newSize = INPUT_STRING_MAX;
    size = newSize;
    std::memset(text, 0, sizeof text);
    length = 0;
    if (initial && size > 1) {
        length = int(std::min(std::strlen(initial), size_t(size - 1)));
        std::memcpy(text, initial, size_t(length));
    }
    cursor = length;
    anchor = 0;
    hidden = newHidden;
    filter = nullptr;
}

void CInputString::insertChar(char ch, int advance) {
    if (cursor < size - 1) {
        if (length < size - 1) ++length;
        // length has already grown unless the text was full, so a full text loses its last
        // character here: with size 5, "abcd" and cursor 1, two bytes move and inserting X gives
        // "aXbc".
        std::memmove(text + cursor + 1, text + cursor, size_t(length - 1 - cursor));
        text[cursor] = ch;
        if (advance) ++cursor;
    }
    text[length] = 0;
}

void CInputString::deleteRange(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, int(length));
    if (from >= to) return;
    // The extra byte carries the terminating zero along. The cursor is merely clamped to the new
    // length, so callers that remove text before it set it themselves.
    std::memmove(text + from, text + to, size_t(length - to + 1));
    length -= to - from;
    if (cursor > length) cursor = length;
}

void CInputString::deleteSelection() {
    // Kept beforehand because deleteRange may lower the cursor, which would change what
    // selectionStart returns.
    const int start = selectionStart();
    deleteRange(start, selectionEnd());
    cursor = anchor = start;
}

void CInputString::dropSelection() { anchor = cursor; }

void CInputString::backspace() {
    if (cursor > 0) {
        const int at = cursor - 1;
        deleteRange(at, cursor);
        cursor = at;
    }
    dropSelection();
}

void CInputString::copySelection() {
    if (cursor == anchor) return;
    const int start = std::min(selectionStart(), int(length));
    const int end = std::min(selectionEnd(), int(length));
    char selected[INPUT_STRING_SIZE];
    std::memcpy(selected, text + start, size_t(end - start));
    selected[end - start] = 0;
    gEdTools->setClipboardText(selected);
}

void CInputString::paste() {
    std::string taken;
    for (const char* p = gEdTools->getClipboardText(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const char ch = c == '\t' ? ' ' : char(c);
        if (!(c >= 32 && c <= 126) && c != '\t') continue;
        if (filter && !filter(ch)) continue;
        taken += ch;
    }
    // A filtered field (a file name) takes a pasted text whole or not at all: a cut name would
    // name another file.
    if (filter && int64_t(length) + int64_t(taken.size()) > int64_t(size) - 1) {
        gEdTools->error("%s is too long for this field (at most %d characters).", taken.c_str(),
                        int(size) - 1);
        dropSelection();
        return;
    }
    // Without a filter a long text is not refused: insertChar pushes old characters off the end
    // and ignores the rest once the cursor reaches size - 1.
    for (char ch : taken) insertChar(ch, 1);
    dropSelection();
}

void CInputString::handleEditKeys() {
    CKeyboard& keys = *gKeyboard;
    bool moved = false;
    if (keys.wasPressed(75)) {
        if (cursor > 0) --cursor;
        moved = true;
    }
    if (keys.wasPressed(77)) {
        if (cursor < length) ++cursor;
        moved = true;
    }
    if (keys.wasPressed(71)) {
        cursor = 0;
        moved = true;
    }
    if (keys.wasPressed(79)) {
        cursor = length;
        moved = true;
    }
    if (keys.isDown(29)) {
        if (keys.wasPressed(45)) {
            copySelection();
            deleteSelection();
        }
        const bool insert = keys.wasPressed(82) != 0;
        const bool c = keys.wasPressed(46) != 0;
        if (insert || c) copySelection();
        if (keys.wasPressed(47)) {
            deleteSelection();
            paste();
        }
        if (keys.wasPressed(83)) deleteSelection();
        flushKeyQueue();
    } else if (keys.isDown(42)) {
        if (keys.wasPressed(82)) {
            deleteSelection();
            paste();
        }
        if (keys.wasPressed(83)) {
            copySelection();
            deleteSelection();
        }
    } else {
        // moved counts in this branch alone, so moving with Ctrl or Shift held leaves the anchor
        // behind and stretches the selection.
        if (moved) dropSelection();
        if (keys.wasPressed(83)) {
            if (cursor != anchor)
                deleteSelection();
            else
                deleteRange(cursor, cursor + 1);
        }
    }
}

int CInputString::calcX(int position) const {
    if (position < 0) return 0;
    position = std::min(position, int(length));
    CBitFont& font = edtools::font();
    if (hidden)
        return font.getTextWidth(
            stars(position, "CInputString::calcX - string too big for hidden text!"));
    char head[INPUT_STRING_SIZE];
    std::memcpy(head, text, size_t(position));
    head[position] = 0;
    return font.getTextWidth(head);
}

void CInputString::draw(int x, int y) const {
    edtools::font();
    const int lineHeight = gEdToolsState.lineHeight;
    if (cursor != anchor)
        fillRect(x + calcX(selectionStart()), y, x + calcX(selectionEnd()), y + lineHeight - 1,
                 gEdColours.inputSelection);
    // Taken after the selection's calcX calls and drawn before the cursor's, because for hidden
    // text each of those rewrites the buffer shown points to.
    const char* shown =
        hidden ? stars(length, "CInputString::draw - string too big for hidden text!") : text;
    edtools::drawText(shown, x, y, gEdColours.inputText);
    // The mask is bit 18, so the cursor shows for 262144 clock units and is gone for the next
    // 262144.
    if (readClock() & INPUT_CURSOR_BLINK) {
        const int cx = x + calcX(cursor);
        edtools::vLineInColour(cx, y, y + lineHeight, gEdColours.inputCursor);
    }
}
