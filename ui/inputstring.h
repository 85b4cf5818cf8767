// inputstring.h - CInputString, the one-line text editor of the toolkit's prompts: cursor,
// selection, clipboard keys and hidden text.
//
// A plain record that a prompt keeps in its stack frame. The selection is the range between the
// smaller and the larger of cursor and anchor (none when they are equal). Keys are read from the
// keyboard object (scan codes under the key-code mask the prompt sets), the clipboard through
// the toolkit, and the text is measured and drawn in gEdFont. Main thread only.
#pragma once

#include <cstdint>

constexpr int INPUT_STRING_SIZE = 300;           // bytes of the text buffer
constexpr int INPUT_STRING_MAX = 299;            // largest size: at most 298 typed characters
constexpr int INPUT_HIDDEN_LIMIT = 1023;         // characters the '*' text of hidden input holds
constexpr uint32_t INPUT_CURSOR_BLINK = 0x40000; // clock bit that shows the cursor

class CInputString {
public:
    // size (taken as unsigned) becomes 299 when it is 300 or more; the text holds at most
    // size - 1 characters, and an initial text (null: none) is cut to that. The cursor goes to
    // the end and the anchor to 0, so an initial text starts wholly selected and the first
    // typed character replaces it.
    void init(const char* initial, int newSize, int newHidden);
    // At the cursor, unless it is at the last place (size - 1): the text moves right (a full
    // text drops its last character); with advance the cursor moves past ch.
    void insertChar(char ch, int advance);
    // Removes from .. to - 1 (from below 0 counts as 0, to beyond the end as the end).
    void deleteRange(int from, int to);
    void deleteSelection(); // the selection removed, cursor and anchor at its start
    void dropSelection();   // anchor = cursor
    void backspace();
    void copySelection(); // the selection onto the clipboard
    // Every printable character (32..126) of the clipboard at the cursor, a tab as a blank;
    // the other characters are dropped. With a filter, only the characters it accepts are
    // taken, as typing takes them, and a text that would not fit whole is refused with an
    // error box naming it (nothing pasted).
    void paste();
    // Left, Right, Home, End; Ctrl+X/C/V/Insert/Delete; Shift+Insert/Delete; Delete; Shift
    // extends the selection.
    void handleEditKeys();
    // The width in pixels of the first `position` characters (of '*' for hidden text).
    int calcX(int position) const;
    // The selection, the text (or '*'s) and, while the clock's blink bit is set, the cursor.
    void draw(int x, int y) const;

    int selectionStart() const { return cursor < anchor ? cursor : anchor; }
    int selectionEnd() const { return cursor < anchor ? anchor : cursor; }

    char text[INPUT_STRING_SIZE] = {};
    int32_t size = 0;
    int32_t length = 0;
    int32_t cursor = 0;
    int32_t anchor = 0;
    int32_t hidden = 0;
    // The characters the prompt takes (null: every printable one); init clears it.
    bool (*filter)(char c) = nullptr;
};
