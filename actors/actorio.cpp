// actorio.cpp - the actor text format: the context, the value and block operations, and the
// actor block's save and load.
#include "actors/actorio.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

#include "actors/actortype.h"
#include "actors/mission.h"
#include "actors/rigidbox.h"
#include "actors/rulelist.h"
#include "foundation/decimal.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedinstance.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "skeletal/motioncontroller.h"
#include "ui/edtools.h"

SActorIoContext gActorIo = {nullptr, 0, nullptr, {}};

namespace {

constexpr int PART_STATUS_COUNT = INSTANCE_PARTS;
constexpr size_t TOKEN_SIZE = 64;      // the longest number token read
constexpr size_t REFERENCE_SIZE = 256; // the longest actor name a reference may hold
constexpr size_t BLOCK_NAME_SIZE = ACTOR_NAME_MAX + 1;

const char* orUnknown(const char* text) { return text ? text : "(unknown)"; }

// --- Writing ----------------------------------------------------------------------------------

void writeText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void writeText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(gActorIo.file, format, args);
    va_end(args);
}

// "%g" of the value, independent of the locale.
struct SNumberText {
    char text[TOKEN_SIZE];
};
SNumberText formatG(float value) {
    SNumberText out{};
    const auto result = std::to_chars(out.text, out.text + sizeof out.text - 1, double(value),
                                      std::chars_format::general, 6);
    *result.ptr = 0;
    return out;
}

// --- Reading ----------------------------------------------------------------------------------

// The next character of the file being read. The stream belongs to this thread alone (main
// thread only), so the reading skips the stream lock.
int nextChar() { return getc_unlocked(gActorIo.file); }

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips blanks and line ends; the character after them, taken (EOF at the end of the file).
int takeAfterSpace() {
    int c;
    while ((c = nextChar()) != EOF && isSpace(c)) {}
    return c;
}

// Skips blanks and line ends.
void skipSpace() {
    const int c = takeAfterSpace();
    if (c != EOF) std::ungetc(c, gActorIo.file);
}

// Skips to and past the next line end; false when the file ends first.
bool skipLine() {
    int c;
    while ((c = nextChar()) != EOF)
        if (c == '\n') return true;
    return false;
}

// After skipping blanks and line ends, the next character must be c.
bool expectChar(char c) { return takeAfterSpace() == c; }

// After skipping blanks and line ends, the characters that `allowed` accepts; their count, 0
// when there are none or more than TOKEN_SIZE - 1.
template <typename Allowed>
size_t readToken(char (&out)[TOKEN_SIZE], Allowed allowed) {
    size_t n = 0;
    int c;
    for (c = takeAfterSpace(); c != EOF && allowed(c); c = nextChar()) {
        if (n + 1 >= TOKEN_SIZE) return 0;
        out[n++] = char(c);
    }
    if (c != EOF) std::ungetc(c, gActorIo.file);
    out[n] = 0;
    return n;
}

bool isNumberChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-';
}

// A float in any decimal notation ("%f"): the whole token must be the number.
bool readFloat(float* out) {
    char token[TOKEN_SIZE];
    const size_t length = readToken(token, isNumberChar);
    if (length == 0) return false;
    const char* first = token;
    if (*first == '+' && first[1] != '-' && first[1] != '+') ++first;
    const char* last = token + length;
    float value = 0;
    const auto result = fromCharsDecimal(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) return false;
    *out = value;
    return true;
}

// A decimal integer ("%d") that fits 32 bits.
bool readInt(int32_t* out) {
    char token[TOKEN_SIZE];
    const size_t length =
        readToken(token, [](int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; });
    if (length == 0) return false;
    const char* first = token;
    if (*first == '+' && first[1] != '-' && first[1] != '+') ++first;
    const char* last = token + length;
    // The plain form, a '-' or not and one to nine digits, is taken here; from_chars decides
    // the rest.
    const bool negative = *first == '-';
    const char* const digits = first + (negative ? 1 : 0);
    if (last > digits && last - digits <= 9) {
        int32_t value = 0;
        const char* p = digits;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
        if (p == last) {
            *out = negative ? -value : value;
            return true;
        }
    }
    int32_t value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) return false;
    *out = value;
    return true;
}

enum EQuoted { eQuotedOk, eQuotedBad, eQuotedTooLong };

// The rest of a quoted text, its opening double quote taken: the text (possibly empty) and the
// closing double quote. A text of size or more characters is refused, never cut.
EQuoted readQuotedRest(char* out, size_t size) {
    size_t n = 0;
    int c;
    while ((c = nextChar()) != EOF && c != '"') {
        if (n + 1 >= size) return eQuotedTooLong;
        out[n++] = char(c);
    }
    if (c == EOF) return eQuotedBad;
    out[n] = 0;
    return eQuotedOk;
}

// After skipping blanks and line ends: a double quote, then as readQuotedRest.
EQuoted readQuoted(char* out, size_t size) {
    return expectChar('"') ? readQuotedRest(out, size) : eQuotedBad;
}

// A quoted text into a field of size bytes, or the property error.
void readQuotedOrFail(char* out, size_t size, const char* description, const char* name) {
    if (readQuoted(out, size) != eQuotedOk) propertyIoError(description, name);
}

// A text that a reader can take back: no double quote in it.
void writeQuotable(const char* text, const char* description, const char* name) {
    if (std::strchr(text, '"')) propertyIoError(description, name);
}

// Reads or writes one string line with the given comment suffix.
void ioStringLine(char* text, size_t size, const char* name, const char* commentSuffix) {
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeQuotable(text, "String", name);
        writeText("%s\"%s\"", gActorIo.indent, text);
        if (name) writeText("    // %s%s", name, commentSuffix);
        writeText("\n");
        if (std::ferror(gActorIo.file)) propertyIoError("String", name);
        return;
    }
    readQuotedOrFail(text, size, "String", name);
    endPropertyLine("String", name);
}

// Opening and closing lines of a nested block.
void openBlock(const char* description, const char* name) {
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s{ // %s\n", gActorIo.indent, name ? name : "");
    } else if (!expectChar('{') || !skipLine()) {
        propertyIoError(description, name);
    }
    setIndent(1);
}

void closeBlock(const char* description, const char* name) {
    setIndent(-1);
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s}\n", gActorIo.indent);
        if (std::ferror(gActorIo.file)) propertyIoError(description, name);
    } else if (!expectChar('}') || !skipLine()) {
        propertyIoError(description, name);
    }
}

// Reads the count line of a list ("%d", the rest of its line skipped): 0..maximum.
int32_t readListCount(int32_t maximum, const char* description, const char* name) {
    int32_t count = 0;
    if (!readInt(&count) || count < 0 || count > maximum || !skipLine())
        propertyIoError(description, name);
    return count;
}

// One block line "{ <class> \"<name>\"" or "} <class> \"<name>\"": false when it is malformed or
// a text does not fit.
bool readBlockLine(char brace, char (&className)[ACTOR_TYPE_NAME_SIZE],
                   char (&actorName)[BLOCK_NAME_SIZE]) {
    if (!expectChar(brace)) return false;
    size_t n = 0;
    int c;
    for (c = takeAfterSpace(); c != EOF && !isSpace(c); c = nextChar()) {
        if (n + 1 >= sizeof className) return false;
        className[n++] = char(c);
    }
    className[n] = 0;
    if (n == 0 || c == EOF) return false;
    if (readQuoted(actorName, sizeof actorName) != eQuotedOk || actorName[0] == 0) return false;
    for (const char* p = actorName; *p; ++p)
        if (*p < ' ' || *p > '~') return false;
    skipSpace();
    return true;
}

} // namespace

// --- Context ----------------------------------------------------------------------------------

void setIndent(int delta) {
    int length = int(std::strlen(gActorIo.indent)) + delta;
    if (length < 0) length = 0;
    if (length > ACTOR_IO_INDENT_SIZE - 1) length = ACTOR_IO_INDENT_SIZE - 1;
    std::memset(gActorIo.indent, '\t', size_t(length));
    gActorIo.indent[length] = 0;
}

void propertyIoError(const char* typeDescription, const char* propertyName) {
    CMorvexActor* actor = gActorIo.actor;
    const char* actorName = actor ? actor->name : "(unknown)";
    const char* typeName = actor ? actor->getTypeName() : "(unknown)";
    GTFO("Error %sing actor property.\nActor name: %s\nActor type: %s\nProperty description: "
         "%s\nProperty type: %s\n",
         gActorIo.mode == ACTOR_IO_READ ? "load" : "save", actorName, typeName,
         orUnknown(propertyName), typeDescription);
}

void endPropertyLine(const char* typeDescription, const char* propertyName) {
    if (gActorIo.mode == ACTOR_IO_READ) {
        if (!skipLine()) propertyIoError(typeDescription, propertyName);
    } else if (propertyName) {
        writeText("    // %s\n", propertyName);
    } else {
        writeText("\n");
    }
    if (std::ferror(gActorIo.file)) propertyIoError(typeDescription, propertyName);
}

// --- Values -----------------------------------------------------------------------------------

void ioVector(CVector* value, const char* name) {
    static const char* const TYPE = "3D vector";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s,%s,%s", gActorIo.indent, formatG(value->x).text, formatG(value->y).text,
                  formatG(value->z).text);
    } else {
        CVector v;
        if (!readFloat(&v.x) || nextChar() != ',' || !readFloat(&v.y) || nextChar() != ',' ||
            !readFloat(&v.z))
            propertyIoError(TYPE, name);
        *value = v;
    }
    endPropertyLine(TYPE, name);
}

void ioEulerAngles(CVector* orient, const char* name) {
    static const char* const TYPE = "Euler PBH orientation";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s,%s,%s", gActorIo.indent, formatG(orient->x).text, formatG(orient->z).text,
                  formatG(orient->y).text);
    } else {
        float pitch = 0, bank = 0, heading = 0;
        if (!readFloat(&pitch) || nextChar() != ',' || !readFloat(&bank) || nextChar() != ',' ||
            !readFloat(&heading))
            propertyIoError(TYPE, name);
        *orient = CVector(pitch, heading, bank);
    }
    endPropertyLine(TYPE, name);
}

void ioLocation4D(SLocation4D* location, const char* name) {
    static const char* const TYPE = "4D location";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d,%s,%s,%s", gActorIo.indent, int(location->set), formatG(location->x).text,
                  formatG(location->y).text, formatG(location->z).text);
    } else {
        SLocation4D l{};
        if (!readInt(&l.set) || nextChar() != ',' || !readFloat(&l.x) || nextChar() != ',' ||
            !readFloat(&l.y) || nextChar() != ',' || !readFloat(&l.z))
            propertyIoError(TYPE, name);
        *location = l;
    }
    endPropertyLine(TYPE, name);
}

void ioQuaternion(CQuat* value, const char* name) {
    static const char* const TYPE = "Quaternion";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s,%s,%s,%s", gActorIo.indent, formatG(value->w).text, formatG(value->x).text,
                  formatG(value->y).text, formatG(value->z).text);
    } else {
        CQuat q{};
        if (!readFloat(&q.w) || nextChar() != ',' || !readFloat(&q.x) || nextChar() != ',' ||
            !readFloat(&q.y) || nextChar() != ',' || !readFloat(&q.z))
            propertyIoError(TYPE, name);
        *value = q;
    }
    endPropertyLine(TYPE, name);
}

void ioFloat(float* value, const char* name) {
    static const char* const TYPE = "Floating point value";
    if (gActorIo.mode == ACTOR_IO_WRITE)
        writeText("%s%s", gActorIo.indent, formatG(*value).text);
    else if (!readFloat(value))
        propertyIoError(TYPE, name);
    endPropertyLine(TYPE, name);
}

void ioInt(int32_t* value, const char* name) {
    static const char* const TYPE = "Integer value";
    if (gActorIo.mode == ACTOR_IO_WRITE)
        writeText("%s%d", gActorIo.indent, int(*value));
    else if (!readInt(value))
        propertyIoError(TYPE, name);
    endPropertyLine(TYPE, name);
}

void ioString(char* text, size_t size, const char* name) { ioStringLine(text, size, name, ""); }

void ioLocalizedString(char* text, size_t size, const char* name) {
    ioStringLine(text, size, name, " !LOCALIZE!");
}

void ioModelInstanceName(CKeyFramedModelInstance* instance, const char* name) {
    ioString(instance->modelName, name);
    if (gActorIo.mode == ACTOR_IO_READ) {
        char modelName[KFM_NAME_SIZE];
        copyString(modelName, sizeof modelName, instance->modelName);
        instance->setModelName(modelName);
    }
}

void ioDeformableModelName(CDeformableModelInstance* instance, const char* name) {
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        ioString(instance->modelName, name);
        return;
    }
    char modelName[sizeof CDeformableModelInstance::modelName];
    ioString(modelName, name);
    instance->setModelName(modelName);
}

void ioActorPointer(CMorvexActor** reference, const char* name) {
    CMorvexActor* owner = gActorIo.actor;
    const auto fail = [&] {
        GTFO("Error reading actor pointer.\nOwner: %s\nDescription: %s\n",
             owner ? owner->name : "(unknown)", orUnknown(name));
    };
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        CMorvexActor* actor = *reference;
        const uintptr_t value = reinterpret_cast<uintptr_t>(actor);
        if (actor == nullptr) {
            writeText("%s\"(none)\"", gActorIo.indent);
        } else if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST) {
            writeText("%s%08x", gActorIo.indent, unsigned(value));
        } else {
            CHECK_ACTOR(actor);
            writeText("%s\"%s\"", gActorIo.indent, actor->name);
        }
        if (name)
            writeText("\t\t// %s\n", name);
        else
            writeText("\n");
        if (std::ferror(gActorIo.file)) propertyIoError("Actor pointer", name);
        return;
    }
    const int c = takeAfterSpace();
    if (c == '"') {
        char target[REFERENCE_SIZE];
        if (readQuotedRest(target, sizeof target) != eQuotedOk || target[0] == 0) fail();
        if (equalFolded(target, "(none)")) {
            *reference = nullptr;
        } else {
            CMorvexActor* found = gSit->findActor(target);
            if (found == nullptr)
                gEdTools->warning("WARNING.  Can't find actor '%s' in %s property %s.  (Please "
                                  "note this in a bug report...)",
                                  target, owner ? owner->name : "(unknown)", orUnknown(name));
            *reference = found;
        }
    } else {
        if (c != EOF) std::ungetc(c, gActorIo.file);
        char token[TOKEN_SIZE];
        if (!readToken(token, [](int ch) {
                return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') ||
                       (ch >= 'A' && ch <= 'F') || ch == 'x' || ch == 'X';
            }))
            fail();
        const char* first = token;
        if (first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) first += 2;
        const char* last = token + std::strlen(token);
        uint32_t value = 0;
        const auto result = std::from_chars(first, last, value, 16);
        // Only a marker may come back from a number: any other value would become a pointer.
        if (result.ec != std::errc() || result.ptr != last || value < ACTOR_MARKER_FIRST) fail();
        *reference = reinterpret_cast<CMorvexActor*>(uintptr_t(value));
    }
    if (!skipLine()) fail();
}

// --- Nested blocks ----------------------------------------------------------------------------

void ioMotionState(CMotionController* controller, const char* name) {
    openBlock("motion state info opening brace", name);
    if (gActorIo.mode == ACTOR_IO_WRITE)
        controller->save(gActorIo.file, gActorIo.indent);
    else
        controller->load(gActorIo.file);
    closeBlock("motion state info closing brace", name);
}

void ioSimBoxState(CBox* box, const char* name) {
    openBlock("sim box state info opening brace", name);
    if (gActorIo.mode == ACTOR_IO_WRITE)
        box->saveState(gActorIo.file, gActorIo.indent);
    else if (!box->loadState(gActorIo.file, gActorIo.indent))
        propertyIoError("sim box state info", name);
    closeBlock("sim box state info closing brace", name);
}

void ioPartStatus(CDeformableModelInstance* instance, const char* name) {
    openBlock("part status opening brace", name);
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d\n", gActorIo.indent, PART_STATUS_COUNT);
        for (const int32_t* row : {instance->partVisible, instance->partTextureSet}) {
            writeText("%s", gActorIo.indent);
            for (int i = 0; i < PART_STATUS_COUNT; ++i) writeText("%d ", int(row[i]));
            writeText("\n");
        }
    } else {
        int32_t count = 0;
        if (!readInt(&count) || count < 0 || count > PART_STATUS_COUNT)
            propertyIoError("part status entry", name);
        instance->markAllPartsVisible();
        for (int i = 0; i < count; ++i)
            if (!readInt(&instance->partVisible[i])) propertyIoError("part status entry", name);
        instance->clearPartFlags();
        for (int i = 0; i < count; ++i)
            if (!readInt(&instance->partTextureSet[i])) propertyIoError("part texture entry", name);
        skipSpace();
    }
    closeBlock("part status info closing brace", name);
}

void ioClothList(CClothList* list, const char* name) {
    openBlock("Cloth list opening brace", name);
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d // clothCount\n", gActorIo.indent, int(list->count));
        for (int i = 0; i < list->count; ++i) {
            writeQuotable(list->names[i], "cloth filename entry", name);
            writeText("%s\"%s\"\n", gActorIo.indent, list->names[i]);
        }
    } else {
        const int32_t count = readListCount(CLOTH_LIST_MAX, "cloth count", name);
        list->clear();
        for (int i = 0; i < count; ++i) {
            char fileName[CLOTH_NAME_SIZE];
            readQuotedOrFail(fileName, sizeof fileName, "cloth filename entry", name);
            list->add(fileName);
        }
    }
    closeBlock("Cloth list closing brace", name);
}

void ioRuleList(CRuleList* list, const char* name) {
    openBlock("Rule list opening brace", name);
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d // ruleCount\n", gActorIo.indent, int(list->count));
        for (int i = 0; i < list->count; ++i) {
            writeQuotable(list->conditions[i], "rule", name);
            writeQuotable(list->events[i], "rule", name);
            writeText("%s\"%s\" => \"%s\"\n", gActorIo.indent, list->conditions[i],
                      list->events[i]);
        }
    } else {
        const int32_t count = readListCount(RULE_LIST_MAX, "rule count", name);
        CRuleList read;
        for (int i = 0; i < count; ++i) {
            char condition[RULE_TEXT_SIZE], events[RULE_TEXT_SIZE];
            readQuotedOrFail(condition, sizeof condition, "rule", name);
            if (!expectChar('=') || nextChar() != '>') propertyIoError("rule", name);
            readQuotedOrFail(events, sizeof events, "rule", name);
            read.insert(i, condition, events);
        }
        *list = read;
    }
    closeBlock("Rule list closing brace", name);
}

// --- The actor block --------------------------------------------------------------------------

void CMorvexActor::save(std::FILE* file) {
    useCurrentTypeVersions();
    const char* className = getTypeName();
    if (name[0] == 0)
        GTFO("CMorvexActor::save - tried to save actor of class %s with no name", className);
    std::fprintf(file, "%s{ %s \"%s\"\n", gActorIo.indent, className, name);
    const SActorIoContext outer = gActorIo;
    gActorIo.file = file;
    gActorIo.mode = ACTOR_IO_WRITE;
    gActorIo.actor = this;
    setIndent(1);
    archive();
    setIndent(-1);
    std::fprintf(file, "%s} %s \"%s\"\n", gActorIo.indent, className, name);
    if (std::ferror(file)) GTFO("IO Error after writing actor of type %s", className);
    gActorIo = outer;
}

void CMorvexActor::load(std::FILE* file) {
    const char* className = getTypeName();
    const SActorIoContext outer = gActorIo;
    gActorIo.file = file;
    char readClass[ACTOR_TYPE_NAME_SIZE];
    char readName[BLOCK_NAME_SIZE];
    if (!readBlockLine('{', readClass, readName) || !equalFolded(readClass, className))
        GTFO("Start of actor file tag mismatch for class %s", className);
    if (!equalFolded(name, readName)) gSit->forgetActorNames(); // its entry would be wrong
    copyString(name, sizeof name, readName);
    gActorIo.mode = ACTOR_IO_READ;
    gActorIo.actor = this;
    archive();
    if (!readBlockLine('}', readClass, readName) || !equalFolded(readClass, className) ||
        !equalFolded(readName, name))
        GTFO("End of actor file tag mismatch for class %s name \"%s\"", className, name);
    if (std::ferror(file)) GTFO("IO Error after reading %s \"%s\"", className, name);
    gActorIo = outer;
}
