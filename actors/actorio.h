// actorio.h - the actor text format: the value input/output that every class's archive calls
// (one routine serves writing and reading, selected by the mode of the current context), the
// nested blocks of compound values, and the actor block written by CMorvexActor::save and read by
// CMorvexActor::load (declared with the actor).
//
// Text form: every value on a line of its own, after the indentation (tabs); a scalar or vector
// line ends with "    // <name>" when a name is given; floats are written "%g" and read in any
// decimal form, in the "C" locale; strings stand between two double quotes and cannot hold one.
// An actor reference is its actor's quoted name, "(none)", or a reserved marker (0xFF000000 to
// 0xFFFFFFFF held in the pointer field) written as eight hex digits.
//
// Failures are fatal (this module's file and line): a malformed value, a missing line end before
// the end of the file, a file error after a line, a text that does not fit its field, a string
// holding a double quote on writing, and a list count above what the list holds all give
// "Error %sing actor property.\nActor name: %s\nActor type: %s\nProperty description: %s\n
// Property type: %s\n" (propertyIoError); an unreadable reference gives "Error reading actor
// pointer.\nOwner: %s\nDescription: %s\n". A reference to an actor missing from the mission is
// not fatal: the warning box "WARNING.  Can't find actor '%s' in %s property %s.  (Please note
// this in a bug report...)" and a null reference. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "actors/actor.h"

class CBox;
class CClothList;
class CDeformableModelInstance;
class CKeyFramedModelInstance;
class CMotionController;
class CRuleList;

constexpr int32_t ACTOR_IO_READ = 1;
constexpr int32_t ACTOR_IO_WRITE = 2;
constexpr int ACTOR_IO_INDENT_SIZE = 104; // bytes of the indentation text (103 tabs)
// Reference fields may hold these reserved markers in place of a pointer.
constexpr uintptr_t ACTOR_MARKER_FIRST = 0xFF000000u;
constexpr uintptr_t ACTOR_MARKER_LAST = 0xFFFFFFFFu;

// The input/output context: saved and restored (an assignment) around each actor block, so
// that blocks may nest. Valid only while a block is written or read.
struct SActorIoContext {
    std::FILE* file;
    int32_t mode;                      // ACTOR_IO_READ or ACTOR_IO_WRITE (0 outside a block)
    CMorvexActor* actor;               // the actor being read or written (for messages), or null
    char indent[ACTOR_IO_INDENT_SIZE]; // tabs written in front of every line
};
extern SActorIoContext gActorIo;

// Changes the indentation's length by delta, never below 0 nor above 103 tabs.
void setIndent(int delta);
// The fatal report of a property: filled with "save" or "load" by the mode, the current actor's
// name and class ("(unknown)" without one), the property name ("(unknown)" when null) and the
// type description.
[[noreturn]] void propertyIoError(const char* typeDescription, const char* propertyName);
// Reading: skips to and past the next line end (the end of the file first is an error).
// Writing: "    // <name>\n", or the line end alone without a name. In both modes a file
// error after the line is reported through propertyIoError.
void endPropertyLine(const char* typeDescription, const char* propertyName);

// The values, each acting in the current mode on the value it points at; name may be null.
void ioVector(CVector* value, const char* name);
// Memory holds pitch, heading, bank; the line holds pitch, bank, heading.
void ioEulerAngles(CVector* orient, const char* name);
// Set index, x, y, z.
void ioLocation4D(SLocation4D* location, const char* name);
// w, x, y, z.
void ioQuaternion(CQuat* value, const char* name);
void ioFloat(float* value, const char* name);
void ioInt(int32_t* value, const char* name);
// A text field of size bytes; reading refuses a text of size or more characters.
void ioString(char* text, size_t size, const char* name);
template <size_t N>
void ioString(char (&text)[N], const char* name) {
    ioString(text, N, name);
}
// As ioString; the comment is the name followed by " !LOCALIZE!".
void ioLocalizedString(char* text, size_t size, const char* name);
template <size_t N>
void ioLocalizedString(char (&text)[N], const char* name) {
    ioLocalizedString(text, N, name);
}
// The instance's model file name as a string; reading then sets it on the instance.
void ioModelInstanceName(CKeyFramedModelInstance* instance, const char* name);
void ioDeformableModelName(CDeformableModelInstance* instance, const char* name);
// An actor reference (see above). Reading looks the name up in the mission at once.
void ioActorPointer(CMorvexActor** reference, const char* name);

// Nested blocks: "{ // <name>", the content one tab deeper, "}".
// The motion controller's state lines.
void ioMotionState(CMotionController* controller, const char* name);
// The rigid box's state lines; a line the body refuses is a property error of type "sim box
// state info".
void ioSimBoxState(CBox* box, const char* name);
// The count 30, the instance's 30 part statuses (visible flags) and 30 part texture sets.
void ioPartStatus(CDeformableModelInstance* instance, const char* name);
// The cloth count and one quoted file name per line (at most 10, 39 characters each).
void ioClothList(CClothList* list, const char* name);
// The rule count and one line per rule: "\"<condition>\" => \"<event list>\"" (at most 5).
void ioRuleList(CRuleList* list, const char* name);
