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
#include "foundation/streamcursor.h"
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
//
// Every reading operation takes the characters of gActorIo.file through a cursor over the
// stream's buffer (foundation/streamcursor.h) and leaves the stream right after what it took, so
// that a class's own reading of the stream between two values finds it there.

bool isSpace(int c) { return CStreamCursor::isSpace(c); }

// After skipping blanks and line ends, the next character must be c (taken).
bool expectChar(CStreamCursor& in, char c) { return in.takeAfterSpace() == c; }

// A token: its characters in place in the stream's buffer or copied into buffer, and the end
// of the memory that may be read after them (the buffer's; null for a copy).
struct SToken {
    const char* text;
    size_t length;
    const char* readable = nullptr;
};

// After skipping blanks and line ends, the characters that `allowed` accepts (the first other
// character stays); length 0 when there are none or more than TOKEN_SIZE - 1.
template <typename Allowed>
SToken readToken(CStreamCursor& in, char (&buffer)[TOKEN_SIZE], Allowed allowed) {
    in.peekAfterSpace();
    size_t count = 0;
    const char* at = in.window(&count);
    size_t n = 0;
    while (n < count && allowed(static_cast<unsigned char>(at[n]))) ++n;
    if (n < count) { // the token ends inside the buffer: read in place
        if (n > TOKEN_SIZE - 1) return {buffer, 0};
        in.advance(n);
        return {at, n, at + count};
    }
    n = 0;
    int c;
    while ((c = in.peek()) != EOF && allowed(c)) {
        if (n + 1 >= TOKEN_SIZE) return {buffer, 0};
        buffer[n++] = char(c);
        in.take();
    }
    buffer[n] = 0;
    return {buffer, n};
}

bool isNumberChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-';
}

// A token's text less a leading '+' that another sign does not follow.
const char* afterPlus(const SToken& token) {
    const char* first = token.text;
    if (token.length > 1 && first[0] == '+' && first[1] != '-' && first[1] != '+') ++first;
    return first;
}

// A float in any decimal notation ("%f"): the whole token must be the number.
bool readFloat(CStreamCursor& in, float* out) {
    char buffer[TOKEN_SIZE];
    const SToken token = readToken(in, buffer, isNumberChar);
    if (token.length == 0) return false;
    const char* first = afterPlus(token);
    const char* last = token.text + token.length;
    float value = 0;
    const auto result = fromCharsDecimal(first, last, value, token.readable);
    if (result.ec != std::errc() || result.ptr != last) return false;
    *out = value;
    return true;
}

bool isIntChar(int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// A decimal integer ("%d") that fits 32 bits.
bool readInt(CStreamCursor& in, int32_t* out) {
    // The plain form, blanks, a '-' or not and one to nine digits that end in the buffer, is
    // taken in place; every other token goes the general way.
    in.peekAfterSpace();
    size_t count = 0;
    const char* at = in.window(&count);
    const char* const end = at + count;
    const bool minus = count > 0 && *at == '-';
    const char* p = at + (minus ? 1 : 0);
    const char* const start = p;
    int32_t number = 0;
    while (p < end && p - start < 9 && *p >= '0' && *p <= '9') number = number * 10 + (*p++ - '0');
    if (p > start && p < end && !isIntChar(static_cast<unsigned char>(*p))) {
        in.advance(size_t(p - at));
        *out = minus ? -number : number;
        return true;
    }
    char buffer[TOKEN_SIZE];
    const SToken token = readToken(in, buffer, isIntChar);
    if (token.length == 0) return false;
    const char* first = afterPlus(token);
    const char* last = token.text + token.length;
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

// A comma, then a float.
bool readCommaFloat(CStreamCursor& in, float* out) {
    return in.take() == ',' && readFloat(in, out);
}

enum EQuoted { eQuotedOk, eQuotedBad, eQuotedTooLong };

// The rest of a quoted text, its opening double quote taken: the text (possibly empty) and the
// closing double quote. A text of size or more characters is refused, never cut.
EQuoted readQuotedRest(CStreamCursor& in, char* out, size_t size) {
    size_t count = 0;
    const char* at = in.window(&count);
    const void* quote = count ? std::memchr(at, '"', count) : nullptr;
    if (quote) { // the text lies in the buffer
        const size_t n = size_t(static_cast<const char*>(quote) - at);
        if (n >= size) return eQuotedTooLong;
        std::memcpy(out, at, n);
        out[n] = 0;
        in.advance(n + 1);
        return eQuotedOk;
    }
    size_t n = 0;
    int c;
    while ((c = in.take()) != EOF && c != '"') {
        if (n + 1 >= size) return eQuotedTooLong;
        out[n++] = char(c);
    }
    if (c == EOF) return eQuotedBad;
    out[n] = 0;
    return eQuotedOk;
}

// After skipping blanks and line ends: a double quote, then as readQuotedRest.
EQuoted readQuoted(CStreamCursor& in, char* out, size_t size) {
    return expectChar(in, '"') ? readQuotedRest(in, out, size) : eQuotedBad;
}

// A quoted text into a field of size bytes, or the property error.
void readQuotedOrFail(CStreamCursor& in, char* out, size_t size, const char* description,
                      const char* name) {
    if (readQuoted(in, out, size) != eQuotedOk) propertyIoError(description, name);
}

// The rest of a value's line skipped (see endPropertyLine), or the property error.
void endLine(CStreamCursor& in, const char* typeDescription, const char* propertyName) {
    if (!in.skipLine() || in.failed()) propertyIoError(typeDescription, propertyName);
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
    CStreamCursor in(gActorIo.file);
    readQuotedOrFail(in, text, size, "String", name);
    endLine(in, "String", name);
}

// Opening and closing lines of a nested block.
void openBlock(const char* description, const char* name) {
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s{ // %s\n", gActorIo.indent, name ? name : "");
    } else {
        CStreamCursor in(gActorIo.file);
        if (!expectChar(in, '{') || !in.skipLine()) propertyIoError(description, name);
    }
    setIndent(1);
}

void closeBlock(const char* description, const char* name) {
    setIndent(-1);
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s}\n", gActorIo.indent);
        if (std::ferror(gActorIo.file)) propertyIoError(description, name);
    } else {
        CStreamCursor in(gActorIo.file);
        if (!expectChar(in, '}') || !in.skipLine()) propertyIoError(description, name);
    }
}

// Reads the count line of a list ("%d", the rest of its line skipped): 0..maximum.
int32_t readListCount(CStreamCursor& in, int32_t maximum, const char* description,
                      const char* name) {
    int32_t count = 0;
    if (!readInt(in, &count) || count < 0 || count > maximum || !in.skipLine())
        propertyIoError(description, name);
    return count;
}

// One block line "{ <class> \"<name>\"" or "} <class> \"<name>\"": false when it is malformed or
// a text does not fit.
bool readBlockLine(CStreamCursor& in, char brace, char (&className)[ACTOR_TYPE_NAME_SIZE],
                   char (&actorName)[BLOCK_NAME_SIZE]) {
    if (!expectChar(in, brace)) return false;
    in.peekAfterSpace();
    size_t count = 0;
    const char* at = in.window(&count);
    size_t n = 0;
    while (n < count && n < sizeof className && !isSpace(static_cast<unsigned char>(at[n]))) ++n;
    if (n == sizeof className) return false; // too long for the field
    if (n < count) { // the name (not empty) and the blank after it lie in the buffer
        std::memcpy(className, at, n);
        className[n] = 0;
        in.advance(n + 1);
    } else {
        n = 0;
        int c;
        for (c = in.take(); c != EOF && !isSpace(c); c = in.take()) {
            if (n + 1 >= sizeof className) return false;
            className[n++] = char(c);
        }
        className[n] = 0;
        if (n == 0 || c == EOF) return false;
    }
    if (readQuoted(in, actorName, sizeof actorName) != eQuotedOk || actorName[0] == 0) return false;
    for (const char* p = actorName; *p; ++p)
        if (*p < ' ' || *p > '~') return false;
    in.peekAfterSpace();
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
        CStreamCursor in(gActorIo.file);
        if (!in.skipLine()) propertyIoError(typeDescription, propertyName);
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
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    CVector v;
    if (!readFloat(in, &v.x) || !readCommaFloat(in, &v.y) || !readCommaFloat(in, &v.z))
        propertyIoError(TYPE, name);
    *value = v;
    endLine(in, TYPE, name);
}

void ioEulerAngles(CVector* orient, const char* name) {
    static const char* const TYPE = "Euler PBH orientation";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s,%s,%s", gActorIo.indent, formatG(orient->x).text, formatG(orient->z).text,
                  formatG(orient->y).text);
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    float pitch = 0, bank = 0, heading = 0;
    if (!readFloat(in, &pitch) || !readCommaFloat(in, &bank) || !readCommaFloat(in, &heading))
        propertyIoError(TYPE, name);
    *orient = CVector(pitch, heading, bank);
    endLine(in, TYPE, name);
}

void ioLocation4D(SLocation4D* location, const char* name) {
    static const char* const TYPE = "4D location";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d,%s,%s,%s", gActorIo.indent, int(location->set), formatG(location->x).text,
                  formatG(location->y).text, formatG(location->z).text);
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    SLocation4D l{};
    if (!readInt(in, &l.set) || !readCommaFloat(in, &l.x) || !readCommaFloat(in, &l.y) ||
        !readCommaFloat(in, &l.z))
        propertyIoError(TYPE, name);
    *location = l;
    endLine(in, TYPE, name);
}

void ioQuaternion(CQuat* value, const char* name) {
    static const char* const TYPE = "Quaternion";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s,%s,%s,%s", gActorIo.indent, formatG(value->w).text, formatG(value->x).text,
                  formatG(value->y).text, formatG(value->z).text);
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    CQuat q{};
    if (!readFloat(in, &q.w) || !readCommaFloat(in, &q.x) || !readCommaFloat(in, &q.y) ||
        !readCommaFloat(in, &q.z))
        propertyIoError(TYPE, name);
    *value = q;
    endLine(in, TYPE, name);
}

void ioFloat(float* value, const char* name) {
    static const char* const TYPE = "Floating point value";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%s", gActorIo.indent, formatG(*value).text);
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    if (!readFloat(in, value)) propertyIoError(TYPE, name);
    endLine(in, TYPE, name);
}

void ioInt(int32_t* value, const char* name) {
    static const char* const TYPE = "Integer value";
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        writeText("%s%d", gActorIo.indent, int(*value));
        endPropertyLine(TYPE, name);
        return;
    }
    CStreamCursor in(gActorIo.file);
    if (!readInt(in, value)) propertyIoError(TYPE, name);
    endLine(in, TYPE, name);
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
    CStreamCursor in(gActorIo.file);
    const int c = in.peekAfterSpace();
    if (c == '"') {
        in.take();
        char target[REFERENCE_SIZE];
        if (readQuotedRest(in, target, sizeof target) != eQuotedOk || target[0] == 0) fail();
        in.commit(); // the stream stands after the name while the mission is asked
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
        char buffer[TOKEN_SIZE];
        const SToken token = readToken(in, buffer, [](int ch) {
            return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') ||
                   (ch >= 'A' && ch <= 'F') || ch == 'x' || ch == 'X';
        });
        if (token.length == 0) fail();
        const char* first = token.text;
        const char* last = token.text + token.length;
        if (token.length >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
            first += 2;
        uint32_t value = 0;
        const auto result = std::from_chars(first, last, value, 16);
        // Only a marker may come back from a number: any other value would become a pointer.
        if (result.ec != std::errc() || result.ptr != last || value < ACTOR_MARKER_FIRST) fail();
        *reference = reinterpret_cast<CMorvexActor*>(uintptr_t(value));
    }
    if (!in.skipLine()) fail();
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
        CStreamCursor in(gActorIo.file);
        int32_t count = 0;
        if (!readInt(in, &count) || count < 0 || count > PART_STATUS_COUNT)
            propertyIoError("part status entry", name);
        instance->markAllPartsVisible();
        for (int i = 0; i < count; ++i)
            if (!readInt(in, &instance->partVisible[i])) propertyIoError("part status entry", name);
        instance->clearPartFlags();
        for (int i = 0; i < count; ++i)
            if (!readInt(in, &instance->partTextureSet[i]))
                propertyIoError("part texture entry", name);
        in.peekAfterSpace();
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
        CStreamCursor in(gActorIo.file);
        const int32_t count = readListCount(in, CLOTH_LIST_MAX, "cloth count", name);
        list->clear();
        for (int i = 0; i < count; ++i) {
            char fileName[CLOTH_NAME_SIZE];
            readQuotedOrFail(in, fileName, sizeof fileName, "cloth filename entry", name);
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
        CStreamCursor in(gActorIo.file);
        const int32_t count = readListCount(in, RULE_LIST_MAX, "rule count", name);
        // The list as a new one holds it, then the rules read in place (every text fits its
        // row: a longer one is refused as it is read).
        list->count = 0;
        std::memset(list->conditions, 0, sizeof list->conditions);
        std::memset(list->events, 0, sizeof list->events);
        for (int i = 0; i < count; ++i) {
            readQuotedOrFail(in, list->conditions[i], RULE_TEXT_SIZE, "rule", name);
            if (!expectChar(in, '=') || in.take() != '>') propertyIoError("rule", name);
            readQuotedOrFail(in, list->events[i], RULE_TEXT_SIZE, "rule", name);
            list->count = i + 1;
        }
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
    bool opened;
    {
        CStreamCursor in(file);
        opened = readBlockLine(in, '{', readClass, readName);
    }
    if (!opened || !equalFolded(readClass, className))
        GTFO("Start of actor file tag mismatch for class %s", className);
    if (!equalFolded(name, readName)) gSit->forgetActorNames(); // its entry would be wrong
    copyString(name, sizeof name, readName);
    gActorIo.mode = ACTOR_IO_READ;
    gActorIo.actor = this;
    archive();
    bool closed;
    {
        CStreamCursor in(file);
        closed = readBlockLine(in, '}', readClass, readName);
    }
    if (!closed || !equalFolded(readClass, className) || !equalFolded(readName, name))
        GTFO("End of actor file tag mismatch for class %s name \"%s\"", className, name);
    if (std::ferror(file)) GTFO("IO Error after reading %s \"%s\"", className, name);
    gActorIo = outer;
}
