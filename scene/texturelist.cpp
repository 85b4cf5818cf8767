// texturelist.cpp - texture lists: the .tex reader and writer, binding by id, the master list of
// the art folder's textures and the texture browser.
#include "scene/texturelist.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "ui/edtools.h"
#include "ui/safesave.h"

STextureBrowser gTextureBrowser;
CTextureList gTextureList;

namespace {

// Key codes of the browser (scan codes of the key-down table).
constexpr int KEY_CONTROL = 29;
constexpr int KEY_Z = 44;
constexpr int KEY_RIGHT_BRACKET = 27;
constexpr int KEY_LEFT_BRACKET = 26;
constexpr int KEY_LEFT_SHIFT = 42;

constexpr int32_t BROWSER_SQUARE = 2560;    // camera-space corner of the square (16.16)
constexpr int32_t BROWSER_UV_LOW = 8 << 16; // texel coordinates of its corners
constexpr int32_t BROWSER_UV_HIGH = 248 << 16;

// The browser's texture reference (its slot hint is kept from frame to frame).
STextureRef sBrowserTexture = {TEXTURE_REF_TYPE, 0, ""};

void lowerInPlace(char* text) {
    for (; *text; ++text) *text = char(foldAscii((unsigned char)*text));
}

// The name with everything from its first "." replaced by ".tex" into out (MAX_PATH_SIZE bytes):
// 1 done, 0 no ".", -1 a name that does not fit or is missing.
int texFileName(char* out, const char* name) {
    if (!name || !copyString(out, MAX_PATH_SIZE, name)) return -1;
    char* dot = std::strchr(out, '.');
    if (!dot) return 0;
    *dot = '\0';
    if (size_t(dot - out) + 4 >= MAX_PATH_SIZE) return -1;
    std::memcpy(dot, ".tex", 5);
    return 1;
}

bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next line of the stream without its line end (LF or CRLF); false at the end of the file.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = std::getc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line += char(c);
        c = std::getc(file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The line without the blanks at either end.
std::string trimmed(const std::string& line) {
    size_t a = 0, b = line.size();
    while (a < b && isBlank((unsigned char)line[a])) ++a;
    while (b > a && isBlank((unsigned char)line[b - 1])) --b;
    return line.substr(a, b - a);
}

// A leading decimal integer as "%d" or atoi takes it (blanks, a sign, digits), kept to the int32
// range; false when no digit follows. Reads from text and reports where it stopped.
bool leadingInt(const char* text, int32_t& value, const char** end = nullptr) {
    const char* p = text;
    while (isBlank((unsigned char)*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), 1LL << 32);
    v = negative ? -v : v;
    value = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    if (end) *end = p;
    return true;
}

} // namespace

bool isTextureListName(const char* name) {
    if (!name) return false;
    size_t length = 0;
    for (const char* p = name; *p; ++p, ++length)
        if (*p == ',' || isBlank((unsigned char)*p)) return false;
    return length <= size_t(TEXTURE_LIST_NAME_LENGTH);
}

namespace {

// One entry line, blanks at its ends already taken off: the name, then optionally a comma and
// the value ("%s,%d" as save writes it; no comma or nothing after it: 0). False, with the reason
// recorded, for a line that save cannot have written: a blank inside it (the name of a list
// read word by word would have split there), a name over 15 characters, a byte 0, or a value
// part that holds another comma or does not begin with a number.
bool parseEntry(const std::string& line, int32_t index, std::string& name, int32_t& value) {
    value = 0;
    if (line.find('\0') != std::string::npos) return failReason("entry %d holds a byte 0", index);
    for (char c : line)
        if (isBlank((unsigned char)c))
            return failReason("entry %d: the line \"%.40s\" holds more than one word", index,
                              line.c_str());
    const size_t comma = line.find(',');
    name = line.substr(0, comma);
    if (comma != std::string::npos) {
        const std::string rest = line.substr(comma + 1);
        if (rest.find(',') != std::string::npos ||
            (!rest.empty() && !leadingInt(rest.c_str(), value)))
            return failReason("entry %d: the line \"%.40s\" is not a name and a number", index,
                              line.c_str());
    }
    if (name.size() > size_t(TEXTURE_LIST_NAME_LENGTH))
        return failReason("entry %d: the name \"%.40s\" is longer than %d characters", index,
                          name.c_str(), TEXTURE_LIST_NAME_LENGTH);
    return true;
}

} // namespace

CTextureList::CTextureList() : count(0), masterCount(0), masterSelection(0) {
    for (STextureRef& e : entries) e = STextureRef{TEXTURE_REF_TYPE, 0, ""};
    std::memset(values, 0, sizeof values);
    std::memset(masterNames, 0, sizeof masterNames);
}

CTextureList::~CTextureList() = default;

// ---------------------------------------------------------------------------------------------
// The .tex file
// ---------------------------------------------------------------------------------------------

void CTextureList::load(const char* name) {
    char fileName[MAX_PATH_SIZE], path[MAX_PATH_SIZE];
    const int named = texFileName(fileName, name);
    if (named == 0) GTFO("CTextureList::load - No extension found");
    if (named < 0 || !contentPath(path, "data", fileName))
        GTFO("CTextureList::load - Bad filename!");
    CFailReasonFile scope("data", fileName);
    std::FILE* file = openInDir("data", fileName, "rt");
    if (!file) {
        recordOpenFailure();
        GTFO("CTextureList::load - Bad filename!");
    }
    // The count stands alone on the first line; each entry has a line of its own (empty lines
    // are passed over).
    std::string line;
    int32_t entryCount = 0;
    const char* end = nullptr;
    if (!readLine(file, line) || !leadingInt(line.c_str(), entryCount, &end) ||
        !trimmed(end).empty()) {
        DEBUG_FCLOSE(file);
        failReason("the file does not begin with the entry count on a line of its own");
        GTFO("CTextureList::load - Bad texture list %s", path);
    }
    if (entryCount < 0 || entryCount > TEXTURE_LIST_SIZE) {
        DEBUG_FCLOSE(file);
        failReason("entry count %d is outside 0..%d", entryCount, TEXTURE_LIST_SIZE);
        GTFO("CTextureList::load - Bad texture list %s", path);
    }
    count = entryCount;
    for (int32_t i = 0; i < count && readLine(file, line);) {
        line = trimmed(line);
        if (line.empty()) continue;
        std::string word;
        int32_t value = 0;
        if (!parseEntry(line, i, word, value)) {
            DEBUG_FCLOSE(file);
            GTFO("CTextureList::load - Bad texture list %s", path);
        }
        STextureRef& e = entries[i];
        e.type = TEXTURE_REF_TYPE;
        e.hint = 0;
        copyString(e.name, sizeof e.name, word.c_str());
        lowerInPlace(e.name);
        values[i] = value;
        ++i;
    }
    for (int32_t i = count; i < TEXTURE_LIST_SIZE; ++i) values[i] = 0;
    DEBUG_FCLOSE(file);
}

void CTextureList::save(const char* name) {
    char fileName[MAX_PATH_SIZE];
    const int named = texFileName(fileName, name);
    if (named == 0) GTFO("CTextureList::save - No extension found");
    if (named < 0) GTFO("CTextureList::save - Bad filename!");
    CSafeSave save("data", fileName);
    std::FILE* file = save.open("w");
    if (!file) GTFO("CTextureList::save - Bad filename!");
    std::fprintf(file, "%d\n", count);
    for (int32_t i = 0; i < count; ++i) std::fprintf(file, "%s,%d\n", entries[i].name, values[i]);
    if (!save.commit()) GTFO("CTextureList::save - Unable to write data\\%s", fileName);
}

// ---------------------------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------------------------

void CTextureList::bindTextureId(int32_t id) {
    const int32_t index = id & TEXTURE_ID_MASK;
    if (index >= count) return;
    gRenderer->texture(&entries[index]);
}

void CTextureList::selectAll() {
    for (int32_t i = 0; i < count; ++i) bindTextureId(i);
}

// ---------------------------------------------------------------------------------------------
// The master list and the selection
// ---------------------------------------------------------------------------------------------

void CTextureList::buildMasterList() {
    if (masterCount != 0) return;
    masterSelection = 0;
    CFileFinder finder;
    if (!finder.findFirst("art\\*.raw")) GTFO("Unable to build list of *.raw files!");
    gEdTools->showText("Please wait, building texture list...");
    do {
        if (finder.size != 4096 && finder.size != 65536) continue;
        // A name the list cannot hold (over 15 characters, a blank or a comma, which its file
        // would split) is not offered.
        if (!isTextureListName(finder.name)) continue;
        char* slot = masterNames[masterCount];
        copyString(slot, MASTER_NAME_SIZE, finder.name);
        lowerInPlace(slot);
        if (masterCount % 32 == 0) gEdTools->windowStatus("[%4d] %s", masterCount, slot);
        if (++masterCount > MASTER_LIST_SIZE - 1) GTFO("Too many editable textures!");
    } while (finder.open());
    gEdTools->closeWindow();
    finder.close();
    // Byte-wise ascending (strcmp compares the bytes as unsigned values).
    std::vector<std::array<char, MASTER_NAME_SIZE>> names(static_cast<size_t>(masterCount));
    for (int32_t i = 0; i < masterCount; ++i)
        std::memcpy(names[size_t(i)].data(), masterNames[i], MASTER_NAME_SIZE);
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.data(), b.data()) < 0; });
    for (int32_t i = 0; i < masterCount; ++i)
        std::memcpy(masterNames[i], names[size_t(i)].data(), MASTER_NAME_SIZE);
}

int32_t CTextureList::addTextureSelection(const char* name) {
    if (!name) name = masterNames[masterSelection & TEXTURE_ID_MASK];
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(entries[i].name, name) == 0) return i;
    if (std::strlen(name) > size_t(TEXTURE_LIST_NAME_LENGTH))
        GTFO("CTextureList::addTextureSelection - Texture name too long : %s", name);
    if (!isTextureListName(name))
        GTFO("CTextureList::addTextureSelection - Bad texture name : %s", name);
    if (count >= TEXTURE_LIST_SIZE) GTFO("CTextureList::addTextureSelection - Too many textures!");
    STextureRef& e = entries[count];
    e.type = TEXTURE_REF_TYPE;
    e.hint = 0;
    copyString(e.name, sizeof e.name, name);
    return count++;
}

int32_t CTextureList::addMasterSelection() { return addTextureSelection(nullptr); }

void CTextureList::setMasterIndex(int32_t index) { masterSelection = index & TEXTURE_ID_MASK; }

void CTextureList::setMasterTextureSelection(const char* name) {
    for (int32_t i = 0; i < masterCount; ++i) {
        if (std::strcmp(masterNames[i], name ? name : "") == 0) {
            masterSelection = i;
            return;
        }
    }
    GTFO("CTextureList::setMasterTextureSelection - Texture %s not found!", name ? name : "");
}

// ---------------------------------------------------------------------------------------------
// The browser
// ---------------------------------------------------------------------------------------------

void CTextureList::browse() {
    if (gKeyDown[KEY_CONTROL] && gKeyDown[KEY_Z]) {
        gKeyDown[KEY_Z] = 0;
        gTextureBrowser.on = !gTextureBrowser.on;
    }
    if (!gTextureBrowser.on) return;
    if (gKeyDown[KEY_Z]) {
        gKeyDown[KEY_Z] = 0;
        gTextureBrowser.fullView = !gTextureBrowser.fullView;
    }
    const bool corner = !gTextureBrowser.fullView;
    if (corner) {
        const int w = gScreen.width, h = gScreen.height;
        push3DWindow(w - w / 7, h - h / 7, w / 7 - 1, h / 7 - 1);
    }
    setAmbientLight(0xFFFF);
    setLightDirection(0, 0, 0xFFFF);
    if (masterCount > 0) {
        // The square filling the window: on the view pyramid's side planes, |x| = |y| = z.
        const char* name = masterNames[masterSelection & TEXTURE_ID_MASK];
        if (std::strcmp(sBrowserTexture.name, name) != 0) {
            sBrowserTexture.hint = 0;
            copyString(sBrowserTexture.name, sizeof sBrowserTexture.name, name);
        }
        gRenderer->texture(&sBrowserTexture);
        static const int32_t corners[4][4] = {{-1, 1, BROWSER_UV_LOW, BROWSER_UV_LOW},
                                              {1, 1, BROWSER_UV_HIGH, BROWSER_UV_LOW},
                                              {1, -1, BROWSER_UV_HIGH, BROWSER_UV_HIGH},
                                              {-1, -1, BROWSER_UV_LOW, BROWSER_UV_HIGH}};
        int32_t face[FACE_CORNERS + 4] = {0, 4, 0, 0, 0, 0, 0, 1, 2, 3};
        for (int i = 0; i < 4; ++i) {
            SVertex48& v = gVertexPool[i];
            v = SVertex48{};
            v.x = corners[i][0] * BROWSER_SQUARE;
            v.y = corners[i][1] * BROWSER_SQUARE;
            v.z = BROWSER_SQUARE;
            v.u = corners[i][2];
            v.v = corners[i][3];
            computeClipFlags(&v);
        }
        drawPrimFace(face, MODE_TEXTURED | MODE_FLAT, 0);
    }
    const int32_t step = gKeyDown[KEY_LEFT_SHIFT] ? 10 : 1;
    if (gKeyDown[KEY_RIGHT_BRACKET]) {
        gKeyDown[KEY_RIGHT_BRACKET] = 0;
        masterSelection += step;
        if (masterSelection >= masterCount) masterSelection = 0;
    }
    if (gKeyDown[KEY_LEFT_BRACKET]) {
        gKeyDown[KEY_LEFT_BRACKET] = 0;
        masterSelection -= step;
        if (masterSelection < 0) masterSelection = std::max(masterCount - 1, 0);
    }
    if (corner) pop3DWindow();
}

void CTextureList::drawBrowserLabel() {
    if (!gTextureBrowser.on) return;
    const int w = gScreen.width, h = gScreen.height;
    const int y = gTextureBrowser.fullView ? h - 11 : h - h / 7 - 11;
    const int32_t index = masterSelection & TEXTURE_ID_MASK;
    printColoredRight(w - 7, y, "%s  %d", masterNames[index], index);
}
