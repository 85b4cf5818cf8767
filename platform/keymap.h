// keymap.h - host keys to the program's key codes, the characters keys type, and the
// Windows-1252 text conversion. Pure functions, usable without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The program's key code (PC set-1 make code, plus 256 for an extended key) of an SDL scancode
// value; 0 for a key that has no code.
int keyCodeFromScancode(int scancode);
// The SDL scancode value of a key code; 0 when no host key gives the code.
int scancodeFromKeyCode(int code);
// The key code of a host key named as SDL names scancodes ("Escape", "Right Ctrl", "Keypad /");
// 0 for an unknown name. Needs no window.
int keyCodeFromHostName(const char* name);

// The character message a key press produces besides printable text, or 0 for none:
// Escape 27, Backspace 8, Tab 9, Enter and keypad Enter 13, and with Ctrl (without Alt) the
// letters a..z give 1..26. `letter` is the lower-case letter the key types ('a'..'z') or 0.
// With Alt held and Ctrl not, keys type nothing (the host makes system characters of them).
int controlCharacter(int code, int letter, bool ctrl, bool alt);

// The lower-case letter of a letter key on the US layout ('a'..'z'), else 0. The headless
// backend types with it.
int usLetterOfKeyCode(int code);

// The printable character a key types on the US layout (letters, digits, punctuation, Space),
// with or without Shift held; 0 for a key that types none. The headless backend types with it as
// a real keyboard's text input would.
int usCharacterOfKeyCode(int code, bool shift);

// The Windows-1252 byte of a Unicode code point, or -1 when the code page has none (control
// characters give -1 too).
int cp1252FromUnicode(uint32_t codePoint);
// UTF-8 text as Windows-1252 bytes; characters outside the code page and malformed sequences
// are dropped, and so are control characters unless keepLineControls keeps tab, line feed and
// carriage return (clipboard text).
std::string cp1252FromUtf8(std::string_view utf8, bool keepLineControls = false);
// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined are dropped.
std::string utf8FromCp1252(std::string_view cp1252);

} // namespace plat
