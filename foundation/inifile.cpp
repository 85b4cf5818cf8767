// inifile.cpp - the settings (profile) file reader and writer and its typed accessors.
#include "foundation/inifile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

cIni gIni;

namespace {

// One piece of a line: at most INI_PIECE_CHARS characters, ending after an LF or where the
// limit or the end of the file cut it. A CR directly before an LF is dropped, so a CRLF file
// gives the same pieces as its LF form.
struct SPiece {
    char text[INI_PIECE_CHARS + 2];
    size_t length;

    std::string_view view() const { return {text, length}; }
    bool endsLine() const { return length > 0 && text[length - 1] == '\n'; }
    // The piece without its LF.
    std::string_view body() const {
        return endsLine() ? std::string_view(text, length - 1) : view();
    }
};

// Reads the next piece; false at the end of the file with nothing read.
bool readPiece(std::FILE* in, SPiece& piece) {
    piece.length = 0;
    while (piece.length < size_t(INI_PIECE_CHARS)) {
        int c = std::getc(in);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::getc(in);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, in);
            }
        }
        piece.text[piece.length++] = char(c);
        if (c == '\n') break;
    }
    piece.text[piece.length] = 0;
    return piece.length > 0;
}

// "[section]" followed by the line end.
bool isHeader(const SPiece& piece, std::string_view section) {
    std::string_view v = piece.view();
    return v.size() == section.size() + 3 && v.front() == '[' && v.substr(1, section.size()) ==
           section && v.substr(section.size() + 1) == "]\n";
}

// Splits a piece at its first "=": key before it, value after it without the LF. False when
// the piece holds no "=" (it is then no setting).
bool splitSetting(const SPiece& piece, std::string_view& key, std::string_view& value) {
    std::string_view body = piece.body();
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return false;
    key = body.substr(0, eq);
    value = body.substr(eq + 1);
    return true;
}

// The temporary file of a save: the settings name with its last character replaced by "x".
void temporaryName(char* out, const char* fileName) {
    copyString(out, MAX_PATH_SIZE, fileName);
    size_t length = std::strlen(out);
    if (length > 0) out[length - 1] = 'x';
}

// Records why the settings file did not open for reading (errno of the open).
void refuseInput(const char* fileName) {
    const int error = errno;
    CFailReasonFile reading(nullptr, fileName);
    failReason("cannot be opened for reading (%s)", std::strerror(error));
}

// Writes bytes to the temporary file; a failed write removes it and stops.
void writeOut(std::FILE* out, const char* tempName, std::string_view text) {
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        DEBUG_FCLOSE(out);
        removeFile(tempName);
        GTFO("cIni::writeProfileString: Unable to open output");
    }
}

// Integer scan in the manner of "%d": leading blanks and a sign allowed, digits required,
// anything after them ignored. False (value untouched) when nothing parses or it overflows.
bool scanInt(const char* text, int& value) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    if (*text == '+' && text[1] != '-') ++text;
    int parsed = 0;
    auto result = std::from_chars(text, text + std::strlen(text), parsed);
    if (result.ec != std::errc()) return false;
    value = parsed;
    return true;
}

// Float scan in the manner of "%f" in the "C" locale.
bool scanFloat(const char* text, float& value) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    if (*text == '+' && text[1] != '-') ++text;
    float parsed = 0;
    auto result = std::from_chars(text, text + std::strlen(text), parsed);
    if (result.ec != std::errc()) return false;
    value = parsed;
    return true;
}

// "%g" in the "C" locale.
void formatFloat(char* out, size_t size, float value) {
    auto result = std::to_chars(out, out + size - 1, double(value), std::chars_format::general, 6);
    *result.ptr = 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// cIni
// ---------------------------------------------------------------------------------------------

int cIni::getProfileString(const char* section, const char* key, const char* defaultText,
                           char* out, size_t outSize, const char* fileName) {
    std::FILE* in = DEBUG_FOPEN(fileName, "rt");
    if (!in) {
        refuseInput(fileName);
        GTFO("cIni::getProfileString: Unable to open input");
    }

    SPiece piece;
    bool inSection = false;
    bool found = false;
    std::string_view pieceKey, pieceValue;
    char value[INI_PIECE_CHARS + 2];
    while (readPiece(in, piece)) {
        if (!inSection) {
            inSection = isHeader(piece, section);
            continue;
        }
        if (splitSetting(piece, pieceKey, pieceValue) && pieceKey == key) {
            std::memcpy(value, pieceValue.data(), pieceValue.size());
            value[pieceValue.size()] = 0;
            found = true;
            break;
        }
    }
    DEBUG_FCLOSE(in);

    const char* chosen = found ? value : (defaultText ? defaultText : "");
    if (std::strlen(chosen) >= outSize) return 0;
    std::memcpy(out, chosen, std::strlen(chosen) + 1);
    return 1;
}

int cIni::FindLineNumberOfVariable(int& writeNeeded, const char* section, const char* key,
                                   const char* fileName, const char* newValue) {
    writeNeeded = 1;
    std::FILE* in = DEBUG_FOPEN(fileName, "rt");
    if (!in) {
        refuseInput(fileName);
        GTFO("cIni::FindLineNumberOfVariable: Unable to open input");
    }

    SPiece piece;
    bool inSection = false;
    int index = -1;
    int position = -1;
    while (readPiece(in, piece)) {
        ++index;
        if (!inSection) {
            inSection = isHeader(piece, section);
            continue;
        }
        // The piece without its LF and without everything from its first "=" on.
        std::string_view body = piece.body();
        size_t eq = body.find('=');
        if (body.substr(0, eq) != key) continue;
        position = index;
        if (eq != std::string_view::npos && body.substr(eq + 1) == (newValue ? newValue : ""))
            writeNeeded = 0;
        break;
    }
    DEBUG_FCLOSE(in);
    return position;
}

int cIni::writeProfileString(int& writeNeeded, const char* section, const char* key,
                             const char* value, const char* fileName) {
    if (!value) value = "";
    int keyLine = FindLineNumberOfVariable(writeNeeded, section, key, fileName, value);
    if (!writeNeeded) return 1;

    std::FILE* in = DEBUG_FOPEN(fileName, "rt");
    if (!in) {
        refuseInput(fileName);
        GTFO("cIni::writeProfileString: Unable to open input");
    }
    char tempName[MAX_PATH_SIZE];
    temporaryName(tempName, fileName);
    std::FILE* out = DEBUG_FOPEN(tempName, "wt");
    if (!out) {
        DEBUG_FCLOSE(in);
        GTFO("cIni::writeProfileString: Unable to open output");
    }

    SPiece piece;
    int index = -1;
    bool headerSeen = false;
    bool lastEndsLine = true;   // an empty file counts as ending with a line end
    while (readPiece(in, piece)) {
        ++index;
        if (keyLine >= 0 && index == keyLine) {
            writeOut(out, tempName, key);
            writeOut(out, tempName, "=");
            writeOut(out, tempName, value);
            writeOut(out, tempName, "\n");
            // The old line goes whole, also the rest of a line longer than one piece.
            while (!piece.endsLine() && readPiece(in, piece)) ++index;
            lastEndsLine = true;
            continue;
        }
        writeOut(out, tempName, piece.view());
        lastEndsLine = piece.endsLine();
        if (keyLine < 0 && isHeader(piece, section)) {
            headerSeen = true;
            writeOut(out, tempName, key);
            writeOut(out, tempName, "=");
            writeOut(out, tempName, value);
            writeOut(out, tempName, "\n");
        }
    }
    bool readFailed = std::ferror(in) != 0;
    DEBUG_FCLOSE(in);
    if (readFailed) {
        DEBUG_FCLOSE(out);
        removeFile(tempName);
        GTFO("cIni::writeProfileString: Unable to open input");
    }
    if (keyLine < 0 && !headerSeen) {
        // A last line without its line end is finished first, so that the new header starts
        // a line of its own.
        if (!lastEndsLine) writeOut(out, tempName, "\n");
        writeOut(out, tempName, "[");
        writeOut(out, tempName, section);
        writeOut(out, tempName, "]\n");
        writeOut(out, tempName, key);
        writeOut(out, tempName, "=");
        writeOut(out, tempName, value);
        writeOut(out, tempName, "\n");
    }
    bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    if (DEBUG_FCLOSE(out) != 0 || !flushed) {
        removeFile(tempName);
        GTFO("cIni::writeProfileString: Unable to open output");
    }
    // The complete new file replaces the old one in one step, so an interrupted save leaves
    // the old file whole.
    if (renameFile(tempName, fileName) != 0) {
        removeFile(tempName);
        GTFO("cIni::writeProfileString: Unable to open output");
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CIniFile
// ---------------------------------------------------------------------------------------------

CIniFile::CIniFile(const char* fileName, const char* section) {
    setFileName(fileName);
    setSection(section);
}

void CIniFile::setFileName(const char* fileName) {
    copyString(mFileName, sizeof mFileName, fileName);
}

void CIniFile::setSection(const char* section) {
    copyString(mSection, sizeof mSection, section);
}

void CIniFile::getString(const char* key, char* buffer, size_t size) {
    if (!mFileName[0]) GTFO("CIniFile::getString - filename not write!");
    if (!mSection[0]) GTFO("CIniFile::getString - section not write!");
    if (size == 0) return;
    // The buffer's text is the default; it is copied because the read writes the same buffer.
    std::string defaultText(buffer, strnlen(buffer, size));
    gIni.getProfileString(mSection, key, defaultText.c_str(), buffer, size, mFileName);
}

void CIniFile::setString(const char* key, const char* text) {
    if (!mFileName[0]) GTFO("CIniFile::setString - filename not write!");
    if (!mSection[0]) GTFO("CIniFile::setString - section not write!");
    int writeNeeded = 0;
    gIni.writeProfileString(writeNeeded, mSection, key, text, mFileName);
}

// ---------------------------------------------------------------------------------------------
// Typed accessors
// ---------------------------------------------------------------------------------------------

void iniGetUnsigned(CIniFile& ini, const char* key, int& value) {
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    ini.getString(key, buffer, sizeof buffer);
    scanInt(buffer, value);
}

void iniSetInt(CIniFile& ini, const char* key, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    ini.setString(key, buffer);
}

void iniGetFloat(CIniFile& ini, const char* key, float& value) {
    char buffer[100];
    formatFloat(buffer, sizeof buffer, value);
    ini.getString(key, buffer, sizeof buffer);
    scanFloat(buffer, value);
}

void iniSetFloat(CIniFile& ini, const char* key, float value) {
    char buffer[64];
    formatFloat(buffer, sizeof buffer, value);
    ini.setString(key, buffer);
}

int iniReadInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    char defaultText[32];
    std::snprintf(defaultText, sizeof defaultText, "%d", defaultValue);
    char buffer[256];
    if (!gIni.getProfileString(section, key, defaultText, buffer, sizeof buffer, fileName))
        GTFO("Bad ini read!");
    int value = defaultValue;
    scanInt(buffer, value);
    return value;
}
