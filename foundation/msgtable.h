// msgtable.h - the message table: every user-visible English text passes through translate()
// before it is shown; msglist.txt maps English texts to their translations and says whether
// the fonts draw through the operating system, and with which face.
//
// msglist.txt (text, read through the file layer, so an archive copy wins over the disk):
//   1 a comment line; 2 the format version ("%d", must be 0); 3 a comment line;
//   4 the OS-font flag ("%d"); 5 a comment line; 6 the OS-font face in double quotes;
//   then one entry per line: "English", "Translation" (key at most 127 characters, translation
//   at most 255, neither containing a double quote), at most 500 entries, in any order.
// Keys compare byte-wise and case-sensitively: trailing blanks and punctuation count.
// Main thread; the table is read once at start-up and lives until the process ends.
#pragma once

#include <cstdint>

constexpr int MAX_MESSAGES = 500;
constexpr int MESSAGE_KEY_SIZE = 128;   // bytes per key slot (127 characters)
constexpr int MESSAGE_VALUE_SIZE = 256; // bytes per translation slot (255 characters)
constexpr int OS_FONT_FACE_SIZE = 256;

// Non-zero when the fonts must draw through the operating system (read by the font start-up
// and by text drawing).
extern int32_t gOsFontFlag;
// The OS font's face name; built-in default: the Japanese face MS PGothic in Shift-JIS.
extern char gOsFontFace[OS_FONT_FACE_SIZE];

// Reads the table (folder empty, so the program folder or a mounted archive). A missing or
// empty file leaves the table unloaded. Fatal: "Unknown message file version", "Error reading
// %s" (a malformed header or entry, or a field too long), "Too many messages in %s".
// Loading again replaces the previous table.
void loadMessageTable(const char* path);

// The translation of text, or text itself when there is none (or no table is loaded).
const char* translate(const char* text);
// The binary search over the sorted keys [low, high]; text itself when the range is empty.
const char* findMessage(const char* text, int low, int high);

// Scrambled built-in strings. A string holds a lead-in of DECRYPT_LEAD_IN bytes, the first two
// of them non-zero, then its text. Plain form: the byte at DECRYPT_MARKER_POSITION is
// DECRYPT_MARKER. Scrambled form: byte 0 is the initial key k (non-zero); from the marker
// position on, byte i is plain[i] XOR k_i, with k_0 = k and k_(i+1) = decryptKeyStep(k_i); the
// terminator is stored as the key of its position.
constexpr char DECRYPT_MARKER = '~';
constexpr int DECRYPT_MARKER_POSITION = 2;
constexpr int DECRYPT_LEAD_IN = 4;
constexpr uint8_t DECRYPT_KEY_BASE = 0xB5;
constexpr uint8_t DECRYPT_KEY_FACTOR = 0x2F;
constexpr uint8_t decryptKeyStep(uint8_t key) {
    return uint8_t(DECRYPT_KEY_BASE - key * DECRYPT_KEY_FACTOR);
}

// Restores a scrambled string in place and returns its text (after the lead-in); a plain
// string is returned the same way, unchanged. Fatal: "decryptMessage - invalid initial mask
// value!", "decryptMessage - error decrypting text!" (no terminator within 100,000 bytes),
// "decryptMessage - premature null terminator!".
char* decryptMessage(char* message);
