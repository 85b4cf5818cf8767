// osfont.cpp - system font faces over FreeType and fontconfig, with Shift-JIS text decoded
// through iconv.
#include "platform/osfont.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iconv.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/hostalloc.h"

#if defined(__SANITIZE_ADDRESS__)
#define GRIM_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIM_LSAN 1
#endif
#endif
#ifdef GRIM_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {

class CFontFace {
public:
    FT_Face face = nullptr;
    HostString path;
    int ascent = 0;      // pixels above the baseline
    int descent = 0;     // pixels below it
};

namespace {

// The FreeType library lives while any face is open.
FT_Library sLibrary = nullptr;
int sOpenFaces = 0;

bool acquireLibrary() {
    if (!sLibrary && FT_Init_FreeType(&sLibrary) != 0) {
        sLibrary = nullptr;
        return false;
    }
    ++sOpenFaces;
    return true;
}

void releaseLibrary() {
    if (--sOpenFaces == 0 && sLibrary) {
        FT_Done_FreeType(sLibrary);
        sLibrary = nullptr;
    }
}

// Decodes Shift-JIS (code page 932) into code points. A byte that starts no valid sequence is
// skipped; an incomplete sequence at the end is dropped.
HostVector<char32_t> decodeCp932(const char* text) {
    HostVector<char32_t> out;
    if (!text) return out;
    size_t inLeft = std::strlen(text);
    if (inLeft == 0) return out;
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == iconv_t(-1)) {
        // No converter: ASCII is the same in both.
        for (; *text; ++text)
            if (uint8_t(*text) < 0x80) out.push_back(char32_t(uint8_t(*text)));
        return out;
    }
    HostVector<char> in(text, text + inLeft);
    char* inPtr = in.data();
    HostVector<char> buffer((inLeft + 1) * 4);
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
        if (errno == EILSEQ) {
            ++inPtr;
            --inLeft;
        } else {
            break;   // EINVAL (cut sequence at the end) or E2BIG (cannot happen: 4 per byte)
        }
    }
    iconv_close(cd);
    const size_t count = size_t(outPtr - buffer.data()) / 4;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(buffer.data() + i * 4);
        out.push_back(char32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24));
    }
    return out;
}

// The face name in UTF-8 for fontconfig.
HostString faceNameUtf8(const char* faceName) {
    HostString utf8;
    for (char32_t c : decodeCp932(faceName)) {
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

bool coversJapanese(FcPattern* match) {
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

bool hasFamily(FcPattern* match, const HostString& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    return false;
}

// fontconfig's best match for a family (none when empty) in Japanese at the pixel size, upright
// and of normal weight. The caller destroys the result.
FcPattern* matchFace(const HostString& family, int pixelHeight) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (FcLangSet* langs = FcLangSetCreate()) {
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(pixelHeight));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// Ascent and descent in pixels, as the system measures a line: the OS/2 table's Windows
// metrics when the face has them, else the face's own line metrics.
void lineMetrics(FT_Face face, int* ascent, int* descent) {
    const FT_Size_Metrics& m = face->size->metrics;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && FT_IS_SCALABLE(face) && face->units_per_EM > 0 &&
        (os2->usWinAscent | os2->usWinDescent) != 0) {
        const FT_Long up = FT_MulFix(os2->usWinAscent, m.y_scale);      // 26.6
        const FT_Long down = FT_MulFix(os2->usWinDescent, m.y_scale);
        *ascent = int((up + 63) >> 6);
        *descent = int((down + 63) >> 6);
        return;
    }
    *ascent = int((m.ascender + 63) >> 6);
    *descent = int((-m.descender + 63) >> 6);
}

// Loads the glyph of a code point (the face's missing-glyph shape when it has none).
bool loadGlyph(FT_Face face, char32_t code, bool render) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    FT_Int32 flags = FT_LOAD_TARGET_MONO;
    if (render) flags |= FT_LOAD_RENDER;
    return FT_Load_Glyph(face, index, flags) == 0;
}

int advanceOf(FT_Face face) {
    return int((face->glyph->advance.x + 32) >> 6);
}

uint32_t pixelOf(uint32_t rgb, int bitsPerPixel) {
    if (bitsPerPixel == 32) return rgb & 0xFFFFFF;
    return ((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F);
}

void putPixel(const STextTarget& t, int x, int y, uint32_t pixel) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    uint8_t* row = static_cast<uint8_t*>(t.pixels) + size_t(y) * size_t(t.pitch);
    if (t.bitsPerPixel == 32)
        reinterpret_cast<uint32_t*>(row)[x] = pixel;
    else
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(pixel);
}

// Draws the rendered glyph bitmap with its origin at the pen.
void blitGlyph(const FT_Bitmap& bitmap, int left, int top, const STextTarget& t, uint32_t pixel) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const uint8_t* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            bool set = false;
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO: set = (src[col >> 3] & (0x80 >> (col & 7))) != 0; break;
            case FT_PIXEL_MODE_GRAY: set = src[col] >= 128; break;
            case FT_PIXEL_MODE_BGRA: set = src[col * 4 + 3] >= 128; break;
            default: break;
            }
            if (set) putPixel(t, left + int(col), top + int(row), pixel);
        }
    }
}

// Loads fontconfig's configuration once. Its parser loses a few bytes of its own while reading
// the configuration files; the leak checker of sanitised builds is told to look away.
bool initFontConfig() {
#ifdef GRIM_LSAN
    __lsan_disable();
#endif
    const bool ok = FcInit() != FcFalse;
#ifdef GRIM_LSAN
    __lsan_enable();
#endif
    return ok;
}

} // namespace

CFontFace* openFontFace(const char* faceName, int pixelHeight) {
    if (pixelHeight <= 0 || !initFontConfig()) return nullptr;
    const HostString family = faceNameUtf8(faceName ? faceName : "");
    FcPattern* match = matchFace(family, pixelHeight);
    // The named face, or a face the configuration stands in for it, that can show Japanese;
    // otherwise the best Japanese face installed.
    if (match && !(family.empty() || hasFamily(match, family)) && !coversJapanese(match)) {
        FcPatternDestroy(match);
        match = matchFace(HostString(), pixelHeight);
    }
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    HostString path;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    if (path.empty() || !acquireLibrary()) return nullptr;

    void* memory = std::malloc(sizeof(CFontFace));
    if (!memory) {
        releaseLibrary();
        return nullptr;
    }
    auto* font = new (memory) CFontFace;
    font->path = path;
    if (FT_New_Face(sLibrary, path.c_str(), FT_Long(index), &font->face) != 0 ||
        FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(pixelHeight)) != 0) {
        if (font->face) FT_Done_Face(font->face);
        font->~CFontFace();
        std::free(font);
        releaseLibrary();
        return nullptr;
    }
    FT_Select_Charmap(font->face, FT_ENCODING_UNICODE);
    lineMetrics(font->face, &font->ascent, &font->descent);
    return font;
}

void closeFontFace(CFontFace* face) {
    if (!face) return;
    FT_Done_Face(face->face);
    face->~CFontFace();
    std::free(face);
    releaseLibrary();
}

const char* fontFacePath(const CFontFace* face) {
    return face ? face->path.c_str() : "";
}

bool measureFontText(CFontFace* face, const char* text, int* width, int* height) {
    if (!face || !text) return false;
    int w = 0;
    for (char32_t c : decodeCp932(text))
        if (loadGlyph(face->face, c, false)) w += advanceOf(face->face);
    if (width) *width = w;
    if (height) *height = face->ascent + face->descent;
    return true;
}

bool drawFontText(CFontFace* face, const char* text, int x, int y, uint32_t textRgb,
                  uint32_t backgroundRgb, const STextTarget& target) {
    if (!face || !text || !target.pixels || target.width <= 0 || target.height <= 0 ||
        (target.bitsPerPixel != 16 && target.bitsPerPixel != 32) ||
        target.pitch < target.width * (target.bitsPerPixel / 8))
        return false;
    int width = 0, height = 0;
    measureFontText(face, text, &width, &height);
    // The opaque cell.
    const uint32_t background = pixelOf(backgroundRgb, target.bitsPerPixel);
    for (int row = y; row < y + height; ++row)
        for (int col = x; col < x + width; ++col) putPixel(target, col, row, background);
    // The glyphs, each at its own advance from the pen.
    const uint32_t colour = pixelOf(textRgb, target.bitsPerPixel);
    const int baseline = y + face->ascent;
    int pen = x;
    for (char32_t c : decodeCp932(text)) {
        if (!loadGlyph(face->face, c, true)) continue;
        const FT_GlyphSlot slot = face->face->glyph;
        blitGlyph(slot->bitmap, pen + slot->bitmap_left, baseline - slot->bitmap_top, target,
                  colour);
        pen += advanceOf(face->face);
    }
    return true;
}

} // namespace plat
