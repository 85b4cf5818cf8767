// model.cpp - display-list model files: the record-size table, the load with its one check of
// the list, freeing with the key-frame records' loaded data, and the bounding record.
#include "raster/model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/pipeline3d.h"

// Turns display-list model files into buffers of 32-bit words that are used as they lie in memory,
// which is why the byte order matters. loadModel reads a file and checkList walks its records once
// against the size table; later steps such as MRGLSize use the same table without repeating the
// bounds tests. Two maps keyed by address hold a loaded model's byte length and the models loaded
// for a key-frame record. freeModel uses the first map to find entries in the second, so a loaded
// model has to be released through it. loadModelBounds follows key-frame models to a first frame
// and measures its vertices.
static_assert(std::endian::native == std::endian::little,
              "display lists are used in place as little-endian words");

namespace {

// Size of a record: base bytes plus perCount bytes for each of the count in word countWord;
// base -1 marks a type no walker may step over.
struct SRecordSize {
    // Bytes present whatever the count is, including the type word. A negative value makes
    // isSizableType answer false.
    int32_t base;
    // Zero means the record has a fixed size, and then the count word is not used for sizing.
    int32_t perCount;
    // Index in 32-bit words from the start of the record, so 2 means the count lies at byte 8.
    int32_t countWord;
};

constexpr SRecordSize NOT_SIZABLE = {-1, 0, 0};
// An index face with 3 corners takes 24 + 3 * 4 = 36 bytes; a triple face with 3 corners takes 24
// + 3 * 12 = 60.
constexpr SRecordSize INDEX_FACE = {24, 4, 1};
constexpr SRecordSize TRIPLE_FACE = {24, 12, 1};

// Indexed by record type, so the position of a row is its meaning. A row left out at the end would
// be zero-filled; its base of 0 would count as sizable, and checkList would stay on that record
// forever. Changing a row to 24/4 or 24/12 also makes its type a face, because isIndexFace and
// isTripleFace read the shape from here.
constexpr SRecordSize RECORD_SIZES[MRGL_LAST_TYPE + 1] = {
    {4, 0, 0},                      // 0 end of list
    {16, 0, 0},                     // 1 model origin
    {12, 12, 2},                    // 2 vertex list
    {12, 12, 2},                    // 3 vertex normals
    {12, 8, 2},                     // 4 texture coordinates
    INDEX_FACE,                     // 5
    INDEX_FACE,                     // 6
    INDEX_FACE,                     // 7
    INDEX_FACE,                     // 8
    {32, 0, 0},                     // 9 obsolete
    {8, 0, 0},                      // 10 colour
    {8, 0, 0},                      // 11 obsolete
    {28, 0, 0},                     // 12 obsolete
    {24, 0, 0},                     // 13 texture selection
    TRIPLE_FACE,                    // 14
    INDEX_FACE,                     // 15
    {20, 0, 0},                     // 16 obsolete
    TRIPLE_FACE,                    // 17
    {8, 0, 0},                      // 18 obsolete
    NOT_SIZABLE,                    // 19 invalid
    {8, 0, 0},                      // 20 magnify
    INDEX_FACE,                     // 21
    {8, 4, 1},                      // 22 line strip
    {12, 0, 0},                     // 23 base-model marker
    TRIPLE_FACE,                    // 24
    INDEX_FACE,                     // 25
    INDEX_FACE,                     // 26
    INDEX_FACE,                     // 27
    NOT_SIZABLE,                    // 28 obsolete
    {28, 32, 2},                    // 29 animated texture
    TRIPLE_FACE,                    // 30
    {12, 4, 2},                     // 31 u words
    {KEY_FRAME_RECORD_BYTES, 0, 0}, // 32 key-frame model
    INDEX_FACE,                     // 33
    TRIPLE_FACE,                    // 34
    NOT_SIZABLE,                    // 35
    INDEX_FACE,                     // 36
    INDEX_FACE,                     // 37
    {15712, 0, 0},                  // 38 model structure of the refused format
    NOT_SIZABLE,                    // 39
    NOT_SIZABLE,                    // 40
    TRIPLE_FACE,                    // 41
    NOT_SIZABLE,                    // 42
    NOT_SIZABLE,                    // 43
    NOT_SIZABLE,                    // 44
    NOT_SIZABLE,                    // 45
    INDEX_FACE,                     // 46
    INDEX_FACE,                     // 47
    NOT_SIZABLE,                    // 48
    NOT_SIZABLE,                    // 49
    NOT_SIZABLE,                    // 50
    TRIPLE_FACE,                    // 51
    TRIPLE_FACE,                    // 52
    NOT_SIZABLE,                    // 53
    NOT_SIZABLE,                    // 54
    NOT_SIZABLE,                    // 55
    TRIPLE_FACE,                    // 56
    NOT_SIZABLE,                    // 57
    NOT_SIZABLE,                    // 58
    INDEX_FACE,                     // 59
    NOT_SIZABLE,                    // 60
    {8, 0, 0},                      // 61 shade level
    TRIPLE_FACE,                    // 62
    NOT_SIZABLE,                    // 63
    {72, 0, 0},                     // 64 texture selection, full reference
    TRIPLE_FACE,                    // 65
    TRIPLE_FACE,                    // 66
};

// Index faces among the types no walker steps over (their corners are still indices).
constexpr int32_t UNSIZABLE_INDEX_FACES[] = {35, 39, 40, 42, 43, 44, 45, 48, 49,
                                             50, 53, 54, 55, 57, 58, 60, 63};
// Drawing these ends the list.
constexpr int32_t LIST_ENDING_FACES[] = {40, 53};
// Sized like a triple face, 12 bytes per corner, but its corner indices lie one word apart.
// checkList has to test for it before the triple-face branch, which would look at the wrong words.
constexpr int32_t INDICES_AFTER_PLANE = 66; // a triples-sized face whose corners are indices
// Up to four CKeyFrameNesting objects may be alive at once; the fifth stops the program.
constexpr int MAX_KEY_FRAME_NESTING = 4;

// Every model buffer of loadModel and its file's byte count; and the loaded data of the
// key-frame records met so far, by record.
std::map<const int32_t*, size_t> sModelBytes;
// The keys are addresses inside model buffers. An entry has to go before its buffer does, or a
// later buffer at the same address would find the old models.
std::map<const int32_t*, SKeyFrameLoaded> sKeyFrames;
int sKeyFrameNesting = 0;

[[noreturn]] void modelStructNotSupported() { GTFO("modelStruct not supported"); }

// True when a NUL ends the text within its field.
bool terminated(const int32_t* field, size_t bytes) {
    // The search is limited to the field, so a missing NUL cannot lead it into the next record.
    return std::memchr(field, 0, bytes) != nullptr;
}

// Takes 64 bits so that a negative or large file value is compared as it stands, without
// narrowing.
bool indexInPool(int64_t index) { return index >= 0 && index < GLOBAL_VERTEX_COUNT; }

// The one check of a loaded list (bytes: the file's length). Walks the records the walkers and
// the executor step over and refuses, with the reason recorded, whatever would make them read
// outside the file or the vertex pool, or divide by zero.
bool checkList(const int32_t* words, size_t bytes) {
    // Byte offset of the current record. The table's bases and steps for counted records are
    // multiples of 4, which keeps the division by 4 below exact.
    size_t pos = 0;
    while (pos < bytes) {
        // A file length need not be a multiple of 4. With 10 bytes and a record starting at byte
        // 8, the type word would need bytes 8 to 11, so the file is refused even though the buffer
        // is padded.
        if (pos + 4 > bytes)
            return failReason("record at byte %zu: its type word runs past the end (%zu bytes)",
                              pos, bytes);
        const int32_t* r = words + pos / 4;
        const int32_t type = r[0];
        // The bytes after an end record are not examined, so a file may carry anything there.
        if (type == MRGL_END) return true;
        if (type < 0 || type > MRGL_LAST_TYPE) return true; // every walker stops here
        const bool indexFace = isIndexFace(type), tripleFace = isTripleFace(type);
        // Whatever follows such a record stays unchecked. If a walker is ever taught to step over
        // one of these types, the type needs a size here as well.
        if (!isSizableType(type) && !indexFace) return true; // nothing steps over it
        const SRecordSize shape =
            indexFace && !isSizableType(type) ? INDEX_FACE : RECORD_SIZES[type];
        // The count may be read only once the words up to it are known to lie in the file. A
        // vertex list has its count in word 2, so it needs (2 + 1) * 4 = 12 bytes; a face needs
        // its full 24.
        const size_t header = indexFace || tripleFace ? 24 : size_t(shape.countWord + 1) * 4;
        if (pos + header > bytes)
            return failReason("type %d record at byte %zu runs past the end (%zu bytes)", type, pos,
                              bytes);
        const int64_t count = shape.perCount != 0 ? r[shape.countWord] : 0;
        // A negative count would stall the walk or turn it back: a vertex list with count -1 would
        // have the size 12 - 12 = 0, and pos would not move.
        if (count < 0)
            return failReason("type %d record at byte %zu has the count %lld", type, pos,
                              static_cast<long long>(count));
        // Worked out in 64 bits, since a count near 0x7FFFFFFF times 12 does not fit in 32 and
        // could wrap to a small size that passes the next test.
        const int64_t size = int64_t(shape.base) + int64_t(shape.perCount) * count;
        if (int64_t(pos) + size > int64_t(bytes))
            return failReason("type %d record at byte %zu of %lld bytes runs past the end "
                              "(%zu bytes)",
                              type, pos, static_cast<long long>(size), bytes);

        switch (type) {
        case MRGL_VERTICES:
        case MRGL_NORMALS:
        case MRGL_UVS:
        case MRGL_U_WORDS:
            // Word 1 is the first pool entry to fill. The sum is taken in 64 bits so that a large
            // start cannot wrap, and a list that ends exactly at GLOBAL_VERTEX_COUNT still fits.
            if (r[1] < 0 || int64_t(r[1]) + count > GLOBAL_VERTEX_COUNT)
                return failReason("type %d record at byte %zu fills pool entries %d..%lld, "
                                  "outside 0..%d",
                                  type, pos, r[1], static_cast<long long>(r[1] + count - 1),
                                  GLOBAL_VERTEX_COUNT - 1);
            break;
        case MRGL_LINES:
            for (int64_t i = 0; i < count; ++i)
                if (!indexInPool(r[2 + i]))
                    return failReason("line strip at byte %zu names pool entry %d", pos, r[2 + i]);
            break;
        case MRGL_TEXTURE:
        case MRGL_TEXTURE72:
            // The name starts after two words and fills the rest of the record: 16 bytes in the
            // 24-byte record, 64 in the 72-byte one.
            if (!terminated(r + 2, size_t(size) - 8))
                return failReason("texture name at byte %zu has no NUL in its field", pos + 8);
            break;
        case MRGL_ANIMATED_TEXTURE:
            // Both values are refused at zero so that code choosing a frame by time can divide by
            // them.
            if (count == 0 || r[ANIMATED_PERIOD] == 0)
                return failReason("animated texture at byte %zu has %lld frames and the period "
                                  "%d",
                                  pos, static_cast<long long>(count), r[ANIMATED_PERIOD]);
            for (int64_t i = 0; i < count; ++i)
                if (!terminated(r + ANIMATED_NAMES + i * ANIMATED_NAME_BYTES / 4,
                                ANIMATED_NAME_BYTES))
                    return failReason("animated texture at byte %zu: name %lld has no NUL", pos,
                                      static_cast<long long>(i));
            break;
        case MRGL_KEY_FRAME: {
            const int32_t frames = r[KEY_FRAME_COUNT];
            // The frame count is tested before the name loop because it sets how many name fields
            // are read. The record has a fixed size, so a larger count would lead past its fields.
            if (frames < 1 || frames > MAX_KEY_FRAMES || r[KEY_FRAME_PERIOD] == 0)
                return failReason("key-frame record at byte %zu has %d frames and the period "
                                  "%d",
                                  pos, frames, r[KEY_FRAME_PERIOD]);
            for (int i = 0; i < frames; ++i)
                if (!terminated(r + KEY_FRAME_NAMES + i * KEY_FRAME_NAME_BYTES / 4,
                                KEY_FRAME_NAME_BYTES))
                    return failReason("key-frame record at byte %zu: frame name %d has no NUL", pos,
                                      i);
            break;
        }
        default:
            break;
        }
        if (indexFace || type == INDICES_AFTER_PLANE) {
            for (int64_t k = 0; k < count; ++k)
                if (!indexInPool(r[FACE_CORNERS + k]))
                    return failReason("face of type %d at byte %zu names pool entry %d", type, pos,
                                      r[FACE_CORNERS + k]);
        } else if (tripleFace) {
            // Tests just the pool index of a corner; the other words of the triple are not looked
            // at.
            for (int64_t k = 0; k < count; ++k)
                if (!indexInPool(r[FACE_CORNERS + k * FACE_TEX_STRIDE]))
                    return failReason("face of type %d at byte %zu names pool entry %d", type, pos,
                                      r[FACE_CORNERS + k * FACE_TEX_STRIDE]);
        }
        // The executor steps over an index face that the walkers cannot size; after the two
        // faces that end a list nothing runs on.
        if (!isSizableType(type) &&
            std::find(std::begin(LIST_ENDING_FACES), std::end(LIST_ENDING_FACES), type) !=
                std::end(LIST_ENDING_FACES))
            return true;
        // The size has been checked against the file's length, so pos ends at most equal to bytes
        // and the loop stops there.
        pos += size_t(size);
    }
    return true; // the zero word after the file ends the list
}

// Frees the loaded data of the key-frame records inside [from, from + bytes).
void freeKeyFramesWithin(const int32_t* from, size_t bytes) {
    // Rounds up to whole words, so 10 bytes give an end 3 words after the start. The end itself is
    // excluded.
    const int32_t* end = from + (bytes + 3) / 4;
    auto it = sKeyFrames.lower_bound(from);
    while (it != sKeyFrames.end() && it->first < end) {
        // The entry is copied and erased before its models are freed, because freeModel can come
        // back into this function for key-frame records inside those models and change the same
        // map.
        SKeyFrameLoaded loaded = it->second;
        it = sKeyFrames.erase(it);
        freeModel(loaded.base);
        for (int32_t* frame : loaded.frames) freeModel(frame);
        // Searches again from the start of the range, since the nested calls may have erased the
        // element the iterator pointed to.
        it = sKeyFrames.lower_bound(from);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Record sizes
// ---------------------------------------------------------------------------------------------

bool isSizableType(int32_t type) {
    return type >= 0 && type <= MRGL_LAST_TYPE && RECORD_SIZES[type].base >= 0;
}

// Goes by the table's shape and not by a list of types. The 24-byte texture selection record has
// no per-count part and so is not taken for a face.
bool isTripleFace(int32_t type) {
    return type >= 0 && type <= MRGL_LAST_TYPE && RECORD_SIZES[type].base == 24 &&
           RECORD_SIZES[type].perCount == 12;
}

// Covers the sizable index faces by their table shape and the unsizable ones by the list. A true
// result therefore does not mean that MRGLSize accepts the type.
bool isIndexFace(int32_t type) {
    if (type < 0 || type > MRGL_LAST_TYPE) return false;
    if (RECORD_SIZES[type].base == 24 && RECORD_SIZES[type].perCount == 4) return true;
    return std::find(std::begin(UNSIZABLE_INDEX_FACES), std::end(UNSIZABLE_INDEX_FACES), type) !=
           std::end(UNSIZABLE_INDEX_FACES);
}

// Trusts the count word, so the record should come from a list that checkList has walked. A type
// without a size stops the program, and that includes the unsizable index faces that checkList
// itself steps over.
int MRGLSize(const int32_t* record) {
    const int32_t type = record[0];
    if (!isSizableType(type)) GTFO("MRGLSize: Bad type : %d", type);
    const SRecordSize& s = RECORD_SIZES[type];
    const int64_t size =
        s.base + (s.perCount != 0 ? int64_t(s.perCount) * int64_t(record[s.countWord]) : 0);
    return static_cast<int>(size & ~int64_t(3));
}

// ---------------------------------------------------------------------------------------------
// Loading and freeing
// ---------------------------------------------------------------------------------------------

void stopNamingModel(const char* format, const char* name) {
    // The format must take exactly one string. The finished text is passed on through "%s", so a
    // percent sign in a model name is not read as a format, and a long name is cut to the buffer.
    char message[MODEL_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, format, name);
    GTFO("%s", message);
}

// Returns a buffer that the caller owns and hands back to freeModel. There is no error result:
// each failure ends in a call that stops the program, after closing the file and freeing the
// buffer where they exist.
int32_t* loadModel(const char* name) {
    if (name == nullptr) name = "";
    if (const char* dot = std::strchr(name, '.'); dot && (dot[1] == 'T' || dot[1] == 't'))
        modelStructNotSupported();
    CFailReasonFile reading(MODEL_FOLDER, name);
    // Comes before the size query and the open, so a name that leaves the folder does not reach
    // the file system.
    if (!staysInsideFolder(name)) {
        failReason("the name leaves the models folder");
        stopNamingModel("Unable to get file size: %s", name);
    }
    const int32_t size = getFileSize(MODEL_FOLDER, name);
    if (size <= 0) stopNamingModel("Unable to get file size: %s", name);
    std::FILE* file = openInDir(MODEL_FOLDER, name, "rb");
    if (file == nullptr) {
        recordOpenFailure();
        stopNamingModel("Unable to open model: %s", name);
    }
    // The file's bytes, padded to whole words, then a zero word that ends the list.
    const size_t bytes = size_t(size);
    // A 10-byte file is padded to 12 and gets 4 more, 16 in all; an 8-byte file gets 12.
    const size_t bufferBytes = (bytes + 3) / 4 * 4 + 4;
    auto* model = static_cast<int32_t*>(DEBUG_MALLOC(bufferBytes));
    if (model == nullptr) {
        DEBUG_FCLOSE(file);
        stopNamingModel("Out of model memory: %s", name);
    }
    // Clears the padding and the closing word, which the read below does not fill.
    std::memset(model, 0, bufferBytes);
    const size_t got = std::fread(model, 1, bytes, file);
    DEBUG_FCLOSE(file);
    if (got != bytes) {
        failReason("%zu of %zu bytes read", got, bytes);
        DEBUG_FREE(model);
        stopNamingModel("Model file read error: %s", name);
    }
    const int32_t first = model[0] & 0xFF;
    if (first != MRGL_MAGNIFY && first != MRGL_KEY_FRAME) {
        failReason("the first record's type %d is neither 20 nor 32", model[0]);
        DEBUG_FREE(model);
        stopNamingModel("Invalid model: %s", name);
    }
    if (!checkList(model, bytes)) {
        DEBUG_FREE(model);
        stopNamingModel("Invalid model: %s", name);
    }
    // Entered only after the last check. The failure paths above can therefore free the buffer
    // directly, without leaving an entry behind.
    sModelBytes[model] = bytes;
    return model;
}

void freeModel(int32_t* model) {
    if (model == nullptr) return;
    if (model[0] == MRGL_MODEL_STRUCT) modelStructNotSupported();
    // The length is taken and the entry erased first; then the key-frame data inside the buffer is
    // released, and the buffer itself goes last because those records are found by their addresses
    // in it.
    if (auto known = sModelBytes.find(model); known != sModelBytes.end()) {
        const size_t bytes = known->second;
        sModelBytes.erase(known);
        freeKeyFramesWithin(model, bytes);
    } else if (model[0] == MRGL_KEY_FRAME) {
        // A buffer that loadModel did not register has no known length, so just the one key-frame
        // record at its start is covered.
        freeKeyFramesWithin(model, KEY_FRAME_RECORD_BYTES);
    }
    DEBUG_FREE(model);
}

// Looking up a record that has no entry creates an empty one. The reference stays valid while
// other records are added, and ends when the model holding this record is freed.
SKeyFrameLoaded& keyFrameLoaded(const int32_t* record) { return sKeyFrames[record]; }

// i is not checked here; it has to be below the record's frame count, the range in which checkList
// has found a NUL in each name.
void copyKeyFrameName(const int32_t* record, int i, char* out, size_t size) {
    copyStringN(
        out, size,
        reinterpret_cast<const char*>(record + KEY_FRAME_NAMES + i * (KEY_FRAME_NAME_BYTES / 4)),
        KEY_FRAME_NAME_BYTES);
}

void copyAnimatedTextureName(const int32_t* record, int i, char* out, size_t size) {
    copyStringN(
        out, size,
        reinterpret_cast<const char*>(record + ANIMATED_NAMES + i * (ANIMATED_NAME_BYTES / 4)),
        ANIMATED_NAME_BYTES);
}

CKeyFrameNesting::CKeyFrameNesting(const char* name) {
    // Tested before the count goes up, so the increment is reached just when the object is really
    // made and its destructor will take it back.
    if (sKeyFrameNesting >= MAX_KEY_FRAME_NESTING)
        stopNamingModel("Key frame models nested too deeply: %s", name ? name : "");
    ++sKeyFrameNesting;
}

CKeyFrameNesting::~CKeyFrameNesting() { --sKeyFrameNesting; }

// ---------------------------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------------------------

void loadModelBounds(SModelBounds* out, const int32_t* model) {
    // A key-frame model has no vertices of its own here, so the bounds are those of its frame 0,
    // loaded for this purpose and freed again. The nesting object lives through the recursive
    // call, so a file that names itself as its first frame is stopped at the limit.
    if (model[0] == MRGL_KEY_FRAME) {
        char name[KEY_FRAME_NAME_BYTES + 1];
        copyKeyFrameName(model, 0, name, sizeof name);
        CKeyFrameNesting nesting(name);
        int32_t* frame = loadModel(name);
        loadModelBounds(out, frame);
        freeModel(frame);
        return;
    }
    if (model[0] == MRGL_MODEL_STRUCT) modelStructNotSupported();
    // The second word is the divisor below, so zero is refused.
    if (model[0] != MRGL_MAGNIFY || model[1] == 0) GTFO("Unable to read magnify!");
    // The magnify record is two words long and the vertex list must follow it directly. In a file
    // that ends there, this is the closing zero word, which fails the type test before the count
    // is read.
    const int32_t* vertices = model + 2;
    if (vertices[0] != MRGL_VERTICES || vertices[2] <= 0)
        GTFO("Unable to read verticies in model!");
    // The scale falls as the magnify value rises. For 0x10000 the division gives 32767 and s is
    // 65534, so a coordinate of 1000 becomes 65534000 >> 16 = 999; for 0x8000, s is 131070 and the
    // result is 1999.
    const int64_t s = int64_t(0x7FFFFFFF / model[1]) * 2;
    const int32_t n = vertices[2];
    const int32_t* p = vertices + 3;
    int64_t low[3], high[3];
    double sum[3] = {0, 0, 0};
    // Starting from the first vertex needs at least one, which the count test above ensures; it
    // also keeps the division by n defined.
    for (int k = 0; k < 3; ++k) low[k] = high[k] = p[k];
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const int64_t v = p[3 * i + k];
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
            sum[k] += double(v);
        }
    // The product fits in 64 bits even for extreme coordinates, because s stays within 32 bits
    // plus sign. The shift rounds down, so with s = 65534 the coordinate -1000 stays -1000 while
    // 1000 becomes 999.
    auto world = [s](int64_t v) { return static_cast<int32_t>(uint32_t((v * s) >> 16)); };
    double squares = 0;
    for (int k = 0; k < 3; ++k) {
        out->minimum[k] = world(low[k]);
        out->maximum[k] = world(high[k]);
        // The mean of the vertices, not the middle of the box: coordinates 0, 0 and 10 give 3,
        // where the middle would be 5. The mean is cut to a whole number before scaling.
        out->centre[k] = world(static_cast<int64_t>(std::trunc(sum[k] / n)));
        // Largest distance from the origin along this axis, so a range of -7 to 3 gives 7. The
        // absolute value is taken in 64 bits because that of INT32_MIN does not fit in 32.
        const int64_t extent = std::max(std::llabs(out->minimum[k]), std::llabs(out->maximum[k]));
        out->extent[k] = static_cast<int32_t>(std::min<int64_t>(extent, INT32_MAX));
        squares += double(extent) * double(extent);
    }
    // Radius about the model's origin, not about centre, reaching the corner of the box formed by
    // the extents: 3, 4 and 12 give 13. The cap is needed because three large extents can give a
    // length above INT32_MAX.
    out->radius = static_cast<int32_t>(std::min(std::sqrt(squares), double(INT32_MAX)));
}
