// keymap.cpp - the key-code table (SDL scancodes to PC set-1 codes), control characters and the
// Windows-1252 conversion of typed text.
#include "platform/keymap.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

namespace plat {
namespace {

// Translates between SDL scancodes, PC set-1 key codes and the characters keys type, and between
// UTF-8 and Windows-1252 text. KEY_TABLE is one list of pairs searched from either side, while the
// US layout strings are indexed by key code less the first code they cover. ROW80 serves both
// directions of the text conversion. The tables are constant, so calls share no changing state.
// The key functions answer 0 for "none"; cp1252FromUnicode answers -1.
struct SKeyPair {
    SDL_Scancode scancode;
    int code;
};

// Added to the codes of extended keys, which would otherwise share a number with a basic key:
// Enter is 28 and keypad Enter 256 + 0x1C = 284.
constexpr int EXT = 256;

// Every host key with a PC set-1 code. Keys named by the program's key-name table carry those
// codes (NumLock 325, Pause 69, the navigation block 327-339, keypad Enter 284, ...).
constexpr SKeyPair KEY_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_PAUSE, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_EQUALS, 89},
    {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_F16, 103}, {SDL_SCANCODE_F17, 104}, {SDL_SCANCODE_F18, 105},
    {SDL_SCANCODE_F19, 106}, {SDL_SCANCODE_F20, 107}, {SDL_SCANCODE_F21, 108},
    {SDL_SCANCODE_F22, 109}, {SDL_SCANCODE_F23, 110}, {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_INTERNATIONAL1, 115}, {SDL_SCANCODE_F24, 118},
    {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125}, {SDL_SCANCODE_KP_COMMA, 126},
    // Extended keys.
    {SDL_SCANCODE_AUDIOPREV, EXT + 0x10}, {SDL_SCANCODE_AUDIONEXT, EXT + 0x19},
    {SDL_SCANCODE_KP_ENTER, EXT + 0x1C}, {SDL_SCANCODE_RCTRL, EXT + 0x1D},
    {SDL_SCANCODE_MUTE, EXT + 0x20}, {SDL_SCANCODE_CALCULATOR, EXT + 0x21},
    {SDL_SCANCODE_AUDIOPLAY, EXT + 0x22}, {SDL_SCANCODE_AUDIOSTOP, EXT + 0x24},
    {SDL_SCANCODE_VOLUMEDOWN, EXT + 0x2E}, {SDL_SCANCODE_VOLUMEUP, EXT + 0x30},
    {SDL_SCANCODE_AC_HOME, EXT + 0x32}, {SDL_SCANCODE_KP_DIVIDE, EXT + 0x35},
    {SDL_SCANCODE_PRINTSCREEN, EXT + 0x37}, {SDL_SCANCODE_RALT, EXT + 0x38},
    {SDL_SCANCODE_NUMLOCKCLEAR, EXT + 0x45}, {SDL_SCANCODE_HOME, EXT + 0x47},
    {SDL_SCANCODE_UP, EXT + 0x48}, {SDL_SCANCODE_PAGEUP, EXT + 0x49},
    {SDL_SCANCODE_LEFT, EXT + 0x4B}, {SDL_SCANCODE_RIGHT, EXT + 0x4D},
    {SDL_SCANCODE_END, EXT + 0x4F}, {SDL_SCANCODE_DOWN, EXT + 0x50},
    {SDL_SCANCODE_PAGEDOWN, EXT + 0x51}, {SDL_SCANCODE_INSERT, EXT + 0x52},
    {SDL_SCANCODE_DELETE, EXT + 0x53}, {SDL_SCANCODE_LGUI, EXT + 0x5B},
    {SDL_SCANCODE_RGUI, EXT + 0x5C}, {SDL_SCANCODE_APPLICATION, EXT + 0x5D},
    {SDL_SCANCODE_POWER, EXT + 0x5E}, {SDL_SCANCODE_SLEEP, EXT + 0x5F},
    {SDL_SCANCODE_AC_SEARCH, EXT + 0x65}, {SDL_SCANCODE_AC_BOOKMARKS, EXT + 0x66},
    {SDL_SCANCODE_AC_REFRESH, EXT + 0x67}, {SDL_SCANCODE_AC_STOP, EXT + 0x68},
    {SDL_SCANCODE_AC_FORWARD, EXT + 0x69}, {SDL_SCANCODE_AC_BACK, EXT + 0x6A},
    {SDL_SCANCODE_COMPUTER, EXT + 0x6B}, {SDL_SCANCODE_MAIL, EXT + 0x6C},
    {SDL_SCANCODE_MEDIASELECT, EXT + 0x6D},
};

// The letters of the set-1 codes 16..50 on the US layout (0 where the key is no letter).
constexpr char US_LETTERS[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";

// What the keys with codes 2..57 type on the US layout, without and with Shift (0: nothing;
// the codes between are Enter, Ctrl, the Shifts, keypad * and Alt, which type no character).
constexpr char US_PLAIN[] = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./\0\0\0 ";
// Lines up with US_PLAIN position by position, so one index serves both: index 0 is code 2 ('1'
// and '!'), index 55 is code 57 (the space).
constexpr char US_SHIFTED[] = "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0\0\0 ";
// 56 codes plus the terminating zero. One entry too many or too few would shift every key after
// it; two swapped entries are not noticed here.
static_assert(sizeof US_PLAIN == 57 && sizeof US_SHIFTED == 57, "codes 2..57 and the end");

} // namespace

// A linear search; 0 can mean "no such key" because no entry of the table has code 0.
int keyCodeFromScancode(int scancode) {
    for (const SKeyPair& k : KEY_TABLE)
        if (k.scancode == scancode) return k.code;
    return 0;
}

// The reverse search over the same table. Its 0 for an unlisted code equals SDL_SCANCODE_UNKNOWN.
int scancodeFromKeyCode(int code) {
    for (const SKeyPair& k : KEY_TABLE)
        if (k.code == code) return k.scancode;
    return 0;
}

// Gives 0 in three cases: no name, a name SDL does not know, and a key SDL knows but KEY_TABLE
// does not list.
int keyCodeFromHostName(const char* name) {
    if (!name || !*name) return 0;
    SDL_Scancode sc = SDL_GetScancodeFromName(name);
    return sc == SDL_SCANCODE_UNKNOWN ? 0 : keyCodeFromScancode(sc);
}

// Alt alone suppresses every character, even that of Escape or Enter. With Ctrl and Alt together
// the fixed keys still give theirs, but letters give none.
int controlCharacter(int code, int letter, bool ctrl, bool alt) {
    if (alt && !ctrl) return 0;
    switch (code) {
    case 1: return 27;
    case 14: return 8;
    case 15: return 9;
    case 28:
    case EXT + 0x1C: return 13;
    default: break;
    }
    // Expects a lower-case letter, as US_LETTERS holds them; others fall through to 0. Ctrl+C
    // gives 'c' - 'a' + 1 = 3.
    if (ctrl && !alt && letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    return 0;
}

int usLetterOfKeyCode(int code) {
    // Keeps the index inside US_LETTERS. Code 30 reads index 14, which is 'a'; code 28 reads a
    // zero.
    if (code < 16 || code > 50) return 0;
    return US_LETTERS[code - 16];
}

int usCharacterOfKeyCode(int code, bool shift) {
    // Keeps the index inside both strings, so extended codes such as keypad Enter (284) give 0
    // here. Code 39 reads index 37: ';', or ':' with Shift.
    if (code < 2 || code > 57) return 0;
    return static_cast<unsigned char>((shift ? US_SHIFTED : US_PLAIN)[code - 2]);
}

namespace {

// The 0x80..0x9F row of the code page holds these characters (0: undefined).
const uint16_t ROW80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

int cp1252FromUnicode(uint32_t cp) {
    // In these two ranges the code page and Unicode use the same numbers.
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // Must come before the search: the undefined entries of ROW80 are 0, so a zero would match the
    // one at index 1 and come back as 0x81.
    if (cp == 0) return -1;
    // The index is the low part of the byte: U+2122 stands at index 25 and gives 0x99.
    for (int i = 0; i < 32; ++i)
        if (ROW80[i] == cp) return 0x80 + i;
    return -1;
}

// Characters the code page lacks are dropped, not replaced, so the result may be shorter in
// characters than the input.
std::string cp1252FromUtf8(std::string_view s, bool keepLineControls) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t extra;
        // The lead byte tells how many continuation bytes follow and supplies the top bits of the
        // character.
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { ++i; continue; }            // stray continuation or invalid lead byte
        // i + extra is the last byte of the sequence. One cut off by the end of the text fails
        // here, and the loop below then reads nothing.
        bool ok = i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest character that needs each length. C0 80 decodes to 0, below 0x80, and is
        // refused.
        static const uint32_t MINIMUM[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && cp < MINIMUM[extra]) ok = false;   // overlong form
        // Only one byte is skipped, so a valid character after a broken lead byte survives: C3
        // followed by 'A' still yields 'A'.
        if (!ok) { ++i; continue; }        // malformed: drop the lead byte, resync
        i += extra + 1;
        const bool lineControl = cp == '\t' || cp == '\n' || cp == '\r';
        // Without keepLineControls, tab, line feed and carriage return get -1 like other control
        // characters and disappear.
        int b = keepLineControls && lineControl ? int(cp) : cp1252FromUnicode(cp);
        if (b >= 0) out.push_back(char(b));
    }
    return out;
}

// The inverse direction; each input byte becomes one to three UTF-8 bytes, or none where the code
// page defines no character.
std::string utf8FromCp1252(std::string_view s) {
    std::string out;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        uint32_t cp = c;
        if (c >= 0x80 && c <= 0x9F) {
            cp = ROW80[c - 0x80];
            if (cp == 0) continue;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            // Two bytes, five bits and then six: 0xE9 becomes C3 A9.
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are the longest form needed, as the largest value in ROW80 is 0x2122.
            // Byte 0x80 is U+20AC and becomes E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace plat
