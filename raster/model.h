// model.h - display-list model files (MRGL, .BIN in the models folder): loading a model into
// memory, freeing it, its bounding record, and the record-size function every walker of a
// display list steps with.
//
// A display list is an array of little-endian 32-bit words: records, each starting with its
// type (0 to 66), ended by a type word 0. A record's size follows from its type and, for the
// variable records, from a count in word 1 or word 2 (MRGLSize). Face records have the face
// layout of pipeline3d.h: "indices" faces take 24 + 4n bytes, "triples" faces 24 + 12n. A
// model file holds one list; its first record is type 20 (magnify {20, m}: m / 65536 model units
// make one world unit) or type 32 (a key-frame model, 344 bytes):
//   word 0: 32; word 1: not read; word 2: n frames (1..16); word 3: period (16.16 seconds per
//   frame); word 4: time accumulator (16.16 seconds, kept by the executor); word 5: 0; words
//   6..69: 16 frame file names of 16 bytes (models folder; frame 0 is also the base model);
//   words 70..85: 0.
// The loaded base model and frames of a key-frame record live in a table of their own, keyed by
// the record (displaylist.h), never in the record's words.
//
// Every failure is a fatal report; a model is never partly loaded. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* MODEL_FOLDER = "models";
constexpr int MODEL_MESSAGE_SIZE = 80; // bytes of a fatal text naming a model file

// Record types the loader, the walkers and the executor name.
constexpr int32_t MRGL_END = 0;
constexpr int32_t MRGL_POSITION = 1;
constexpr int32_t MRGL_VERTICES = 2;
constexpr int32_t MRGL_NORMALS = 3;
constexpr int32_t MRGL_UVS = 4;
constexpr int32_t MRGL_COLOUR = 10;
constexpr int32_t MRGL_TEXTURE = 13;
constexpr int32_t MRGL_MAGNIFY = 20;
constexpr int32_t MRGL_LINES = 22;
constexpr int32_t MRGL_BASE_MARKER = 23;
constexpr int32_t MRGL_ANIMATED_TEXTURE = 29;
constexpr int32_t MRGL_U_WORDS = 31;
constexpr int32_t MRGL_KEY_FRAME = 32;
constexpr int32_t MRGL_MODEL_STRUCT = 38;
constexpr int32_t MRGL_SHADE_LEVEL = 61;
constexpr int32_t MRGL_TEXTURE72 = 64;
constexpr int32_t MRGL_LAST_TYPE = 66;

// The key-frame record's words.
constexpr int KEY_FRAME_COUNT = 2;
constexpr int KEY_FRAME_PERIOD = 3;
constexpr int KEY_FRAME_ACCUMULATOR = 4;
constexpr int KEY_FRAME_NAMES = 6;
constexpr int KEY_FRAME_NAME_BYTES = 16;
constexpr int MAX_KEY_FRAMES = 16;
constexpr int KEY_FRAME_RECORD_BYTES = 344;

// The animated texture record {29, -, n, current frame, period, elapsed, changed, n names}.
constexpr int ANIMATED_COUNT = 2;
constexpr int ANIMATED_FRAME = 3;
constexpr int ANIMATED_PERIOD = 4;
constexpr int ANIMATED_ELAPSED = 5;
constexpr int ANIMATED_CHANGED = 6;
constexpr int ANIMATED_NAMES = 7;
constexpr int ANIMATED_NAME_BYTES = 32;

// Frame i's file name of a key-frame record / frame i's texture name of an animated-texture
// record into out (size bytes), cut at the end of its field (KEY_FRAME_NAME_BYTES /
// ANIMATED_NAME_BYTES bytes) or at the buffer.
void copyKeyFrameName(const int32_t* record, int i, char* out, size_t size);
void copyAnimatedTextureName(const int32_t* record, int i, char* out, size_t size);

// The bounding record of a model, world 16.16.
struct SModelBounds {
    int32_t minimum[3];
    int32_t maximum[3];
    int32_t centre[3]; // the mean of the vertices
    int32_t radius;    // sqrt of the sum of the squared extents, truncated
    int32_t extent[3]; // the larger of |minimum| and |maximum| on each axis
};
static_assert(sizeof(SModelBounds) == 13 * 4, "the bounds record is 13 words");

// Loads models\<name> whole into a buffer of the debug allocator, followed by a zero word, and
// checks its list once (every record inside the file, counts not negative, pool ranges and face
// indices inside the vertex pool, names NUL-terminated in their fields, key-frame records with
// 1..16 frames and a period, animated textures with frames and a period), up to the terminator
// or the first record that no walker steps over. The caller owns the buffer (freeModel). Fatal:
// "modelStruct not supported" (the first '.' of the name followed by 'T' or 't'), "Unable to get
// file size: %s", "Unable to open model: %s", "Out of model memory: %s", "Model file read
// error: %s", "Invalid model: %s" (a first word whose low byte is not 20 or 32, or a list that
// fails the check; the reason goes to standard error first). Each text names the file, cut to
// MODEL_MESSAGE_SIZE bytes.
int32_t* loadModel(const char* name);
// The fatal stop with a text naming a model file: format holds one %s for the name, and the
// text is cut to MODEL_MESSAGE_SIZE bytes.
[[noreturn]] void stopNamingModel(const char* format, const char* name);
// Nothing for null. A key-frame model frees its loaded base model and frames; a model whose
// first word is 38 stops with "modelStruct not supported"; any other buffer of loadModel is
// freed (with the loaded data of every key-frame record inside it).
void freeModel(int32_t* model);
// The bounds of a plain model, or of a key-frame model's first frame (loaded and freed again).
// Fatal: "Unable to read magnify!" (first record not type 20, or a magnify of 0), "Unable to
// read verticies in model!" (second record not a vertex list, or an empty one),
// "modelStruct not supported" (type 38). s = (0x7FFFFFFF / m) x 2 and every v x s >> 16 are
// taken in 64 bits.
void loadModelBounds(SModelBounds* out, const int32_t* model);
// The size in bytes of the record at `record`; fatal "MRGLSize: Bad type : %d" for the types no
// walker may step over (19, 28, 35, 39, 40, 42..45, 48..50, 53..55, 57, 58, 60, 63, and any type
// outside 0..66).
int MRGLSize(const int32_t* record);
// True when the type has a size (MRGLSize does not stop on it).
bool isSizableType(int32_t type);
// True for the face types whose corners are (index, u, v) triples; false for index faces and
// for the other records.
bool isTripleFace(int32_t type);
// True for the face types whose corners are plain indices (whether sizable or not).
bool isIndexFace(int32_t type);

// ---------------------------------------------------------------------------------------------
// The loaded data of key-frame records (the executor fills it, freeModel frees it)
// ---------------------------------------------------------------------------------------------

// The base model (a loadModel buffer) and the partly loaded frames of one key-frame record.
struct SKeyFrameLoaded {
    int32_t* base = nullptr;
    int32_t* frames[MAX_KEY_FRAMES] = {};
};
// The entry of the record at `record` (empty on first use). freeModel frees the entries of the
// records inside the model it frees.
SKeyFrameLoaded& keyFrameLoaded(const int32_t* record);

// While one lives, a key-frame model is being prepared, measured or walked; more than four at
// once (a model whose frames name key-frame models again, or itself) stop with "Key frame models
// nested too deeply: %s" (the name).
class CKeyFrameNesting {
public:
    explicit CKeyFrameNesting(const char* name);
    ~CKeyFrameNesting();
    CKeyFrameNesting(const CKeyFrameNesting&) = delete;
    CKeyFrameNesting& operator=(const CKeyFrameNesting&) = delete;
};
