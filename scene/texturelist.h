// texturelist.h - CTextureList: a numbered list of texture names, so that compact data (the
// ground's cells) can name a texture by a 12-bit id; with the editing side: a master list of
// every usable texture of the art folder, a selection in it and an on-screen texture browser.
//
// The .tex file (text, in the data folder): line 1 the entry count; then one line per entry
// (LF or CRLF; blanks at the ends and empty lines are passed over): the texture name, optionally
// followed by a comma and a decimal value ("stone01,3"; no comma: value 0). Names are kept in
// lower case and hold at most 15 characters, none of them a blank or a comma (the file could
// not tell such a name from two entries or from its value); such names are refused where they
// enter, and a line that holds one is refused by the reader.
//
// Entries are kept as the renderer's 72-byte texture references (raster/texturecache.h), the
// form CMorvexRenderer::texture takes. Failures are fatal reports (texts below); a file the
// reader refuses also records why (foundation/failreason.h). Main thread only.
#pragma once

#include <cstdint>

#include "raster/texturecache.h"

constexpr int TEXTURE_LIST_SIZE = 1000;      // entries of a list
constexpr int TEXTURE_LIST_NAME_LENGTH = 15; // characters of an entry or master name
constexpr int MASTER_LIST_SIZE = 5000;       // slots of the master list (at most 4999 used)
constexpr int MASTER_NAME_SIZE = 16;
constexpr int32_t TEXTURE_ID_MASK = 0xFFF; // the id bits of a ground cell's code

// The texture browser's state, shared by every list: on or off, and the full-screen view or the
// corner window.
struct STextureBrowser {
    int32_t on = 0;
    int32_t fullView = 0;
};
extern STextureBrowser gTextureBrowser;

// True when a list can hold the name: at most 15 characters, no blank and no comma.
bool isTextureListName(const char* name);

class CTextureList {
public:
    // Fields, in this order.
    int32_t count;                                        // entries in use, 0..1000
    STextureRef entries[TEXTURE_LIST_SIZE];               // type 13, slot hint, name
    int32_t values[TEXTURE_LIST_SIZE];                    // the number stored with each entry
    int32_t masterCount;                                  // names in the master list, below 5000
    char masterNames[MASTER_LIST_SIZE][MASTER_NAME_SIZE]; // lower case, sorted byte-wise
    int32_t masterSelection;                              // index into the master list

    // Count 0, master count 0, selection 0; every entry an empty name with value 0.
    CTextureList();
    ~CTextureList();
    CTextureList(const CTextureList&) = delete;
    CTextureList& operator=(const CTextureList&) = delete;

    // Reads data\<name with its extension, from its first ".", replaced by ".tex">. Entries
    // 0..count-1 are replaced in file order (slot hint 0, name in lower case); a file that
    // ends early leaves the entries it did not reach as they were; values of entries count..999
    // become 0. Fatal: "CTextureList::load - No extension found", "CTextureList::load - Bad
    // filename!" (not a plain name, or the file does not open), "CTextureList::load - Bad
    // texture list %s" (path: no count on the first line, a count outside 0..1000, an entry line
    // holding a blank, a name over 15 characters, a value part that is not a number).
    void load(const char* name);
    // Writes the same file through a temporary file: the count, then "%s,%d" per entry. Fatal:
    // "CTextureList::save - No extension found", "CTextureList::save - Bad filename!",
    // "CTextureList::save - Unable to write data\%s" (a failed write; the old file stays).
    void save(const char* name);

    // Makes entry (id AND 0xFFF) the renderer's current texture; nothing when that entry is
    // not below the count.
    void bindTextureId(int32_t id);
    // Makes each used entry current in turn, loading every texture into the cache.
    void selectAll();

    // Fills the master list once (nothing when it holds names): every file of "art\*.raw" of
    // exactly 4096 or 65536 bytes whose name the list can hold (isTextureListName), in lower
    // case, sorted
    // byte-wise; shown in a toolkit window while it runs. Fatal: "Unable to build list of *.raw
    // files!" (the search finds nothing), "Too many editable textures!" (a 5000th name).
    void buildMasterList();
    // The index of the entry named exactly name (null: the master selection's name), appended
    // when absent. Fatal: "CTextureList::addTextureSelection - Too many textures!" for a
    // 1001st name (nothing stored), "CTextureList::addTextureSelection - Texture name too long
    // : %s" for a name over 15 characters, "CTextureList::addTextureSelection - Bad texture
    // name : %s" for a name holding a blank or a comma.
    int32_t addTextureSelection(const char* name = nullptr);
    int32_t addMasterSelection();
    // Master selection := index AND 0xFFF.
    void setMasterIndex(int32_t index);
    // Master selection := the first master name equal to name. Fatal:
    // "CTextureList::setMasterTextureSelection - Texture %s not found!".
    void setMasterTextureSelection(const char* name);

    // The browser's step of a frame: reads and clears keys of the key-down table (Control + Z
    // toggles the browser, Z the view, "]" and "[" step the selection by 1, or 10 with left
    // Shift, wrapping) and draws the selected master texture on a square filling the 3D
    // window: the current one in the full view, a window of a seventh of the screen in the
    // lower right corner otherwise. Sets full ambient light and the light direction (0, 0, 1).
    // With an empty master list nothing is drawn and the selection stays 0.
    void browse();
    // While the browser is on: "<name>  <index>" right-aligned 7 pixels from the screen's right
    // edge, 11 pixels above the bottom (full view) or above the corner window.
    void drawBrowserLabel();
};

// The one static list.
extern CTextureList gTextureList;
