// edithelpers.h - file helpers shared by the skeletal files' loaders and savers (skeletons,
// models) and the skeleton editor's line-oriented text readers. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CSceneText;
class CVector;

// Before a file of that name is saved to disk: when a mounted archive holds folder\name, says
// so in a message box (the save goes on to the loose file).
void warnIfInPods(const char* folder, const char* name);
// True when name is a plain content name of folder that fits a name field of fieldSize bytes
// (NUL included); otherwise records why (foundation/failreason.h) and returns false.
bool contentNameIsUsable(const char* folder, const char* name, size_t fieldSize);
// One line of three finite floats "x,y,z" (the reader's stop when it is not one).
void readVectorLine(CSceneText& text, const char* what, CVector& v);
// count lines "%g,%g,%g".
void writeVectorLines(std::FILE* file, const CVector* v, int32_t count);

// --- The skeleton editor's text helpers (files opened in text mode through the tracked open) --
// Blank characters: space, tab, line feed, vertical tab, form feed, carriage return.

// Removes the trailing, then the leading blanks of text in place.
void trimBlanks(char* text);
// Reads characters until count line feeds were consumed or the file ends.
void skipLines(std::FILE* file, int count);
// The first non-blank character of text (its terminator when it is all blanks).
char* skipBlanks(char* text);
const char* skipBlanks(const char* text);
// When fileName (MAX_PATH_SIZE bytes) has neither drive nor folder, it becomes reference's
// drive and folder with its own name and extension; otherwise it stays as it is.
void inheritDirectory(const char* reference, char* fileName);
// The next meaningful line into buffer (size bytes; a longer line is cut there): blanks and
// line ends are skipped, the line is read up to a carriage return, line feed or the end of the
// file and cut at its first "//"; a line with nothing left is passed over. Trailing blanks
// before a comment stay. 1 with a line; 0 at the end of the file, or with mustExist the fatal
// stop "Unexpected end of file!".
int readNextLine(char* buffer, size_t size, std::FILE* file, int mustExist);
// When path (MAX_PATH_SIZE bytes) has no extension, extension is added (a dot put in front when
// it has none).
void addDefaultExtension(char* path, const char* extension);
// The text between the next pair of double quotes of the current line into buffer (size bytes;
// cut there): the buffer is emptied; characters are read up to a double quote, a line feed or
// the end of the file (in the last two cases that character is returned with the buffer
// empty); then copied up to a double quote, a line feed or the end of the file; after a closing
// quote the rest of the line is read. Returns the last character read (EOF, negative, at the
// end of the file).
int readQuotedString(std::FILE* file, char* buffer, size_t size);
