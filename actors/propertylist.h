// propertylist.h - an actor's property sheet: the typed entries that each class's
// buildPropertyList adds (each points straight at a field of the actor), the text of each value,
// and the sheet's layout, drawing and hit test in the small font of raster/screen.h. Editing one
// entry (CActorProperty::edit) is the mission editor's: it is declared here and defined in
// editors/actors/propertyedit.cpp.
//
// Limits: at most 40 entries, labels of at most 79 characters, folders of at most 19 and class
// expressions or file patterns of at most 99. Fatal reports (this module's file and line):
// "CActorPropertyList::snag - Too many actor properties!", "Unknown CActorProperty type: %d"
// (formatValue of a kind above 18), and ours for a label, folder or text that does not fit its
// field ("CActorPropertyList::snag - property label too long: %s", "CActorPropertyList::addFile -
// folder too long: %s", "CActorPropertyList - property text too long: %s"). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CClothList;
class CDeformableModelInstance;
class CKeyFramedModelInstance;
class CMorvexActor;
class CRuleList;
class CVector;

constexpr int MAX_ACTOR_PROPERTIES = 40;
constexpr int PROPERTY_NAME_SIZE = 80;
constexpr int PROPERTY_FOLDER_SIZE = 20;
constexpr int PROPERTY_TEXT_SIZE = 100;
constexpr int PROPERTY_VALUE_SIZE = 256; // bytes of a value's text (formatValue's buffer)
constexpr int PROPERTY_ROW_HEIGHT = 14;  // pixels from one row to the next

// The flags of an attack-type mask (kind 18), bit i named ATTACK_TYPE_NAMES[i].
constexpr int ATTACK_TYPE_COUNT = 2;
extern const char* const ATTACK_TYPE_NAMES[ATTACK_TYPE_COUNT]; // "thrust", "swing"

// The kinds of entries.
enum EPropertyKind {
    ePropInt = 0,
    ePropFloat = 1,
    ePropVector = 2,
    ePropString = 3,
    ePropBool = 4,
    ePropActor = 5,
    ePropKeyframedModel = 6,
    ePropDeformableModel = 7,
    ePropSound = 8,
    ePropGroundType = 9,
    ePropFile = 10,
    ePropCondition = 11,
    ePropEvent = 12,
    ePropState = 13,
    ePropCloth = 14,
    ePropChoice = 15,
    ePropRule = 16,
    ePropCustom = 17,
    ePropAttackTypes = 18,
};

class CActorProperty;

// Accepts (non-zero) or refuses (0) a new value for the owner; value points at the new value
// (an int32_t, a float, a CVector, a text, an actor pointer ...).
using PropertyValidate = int (*)(CMorvexActor* owner, const void* value);
// Kind 17: writes the value's text (at most PROPERTY_VALUE_SIZE bytes with its terminator).
using PropertyDisplay = void (*)(CMorvexActor* owner, CActorProperty* entry, char* buffer);
// Kind 17: edits the value; non-zero when it changed.
using PropertyEdit = int (*)(CMorvexActor* owner, CActorProperty* entry);

// One (text, value) pair of a choice table (kind 15).
struct SPropertyChoice {
    const char* text;
    int32_t value;
};

// An int or a float, by kind.
union UPropertyNumber {
    int32_t i;
    float f;
};

class CActorProperty {
public:
    int32_t kind;                  // EPropertyKind
    char name[PROPERTY_NAME_SIZE]; // the label shown on the sheet
    int32_t editable;              // 1; 0: shown but not edited
    int32_t resetOwner;            // 1: the owner's setup runs after a successful edit
    int32_t option;          // range flag, "(none)" allowed, index in a list or number of choices
    UPropertyNumber minimum; // kind 15 keeps its table in `choices` instead
    UPropertyNumber maximum; // kind 3: the text length limit
    void* data;              // the edited value (kind 17: none, see `display`)
    UPropertyNumber step;    // 1 for integers, 1.0 for floats
    char folder[PROPERTY_FOLDER_SIZE]; // kind 10: the data folder
    char text[PROPERTY_TEXT_SIZE];     // kind 5: class expression; kind 10: file pattern
    PropertyValidate validate;
    // Fields of their own for what does not fit a 32-bit word: the choice table (kind 15), the
    // two callbacks (kind 17), and the size of the text array `data` points at (kinds 3, 8, 10,
    // 11, 12), which no edit may write past.
    const SPropertyChoice* choices;
    PropertyDisplay display;
    PropertyEdit customEdit;
    size_t dataSize;

    // The value's text on the sheet into buffer (PROPERTY_VALUE_SIZE bytes).
    void formatValue(CMorvexActor* owner, char* buffer);

    // The mission editor's editing of this entry for its owner, through the toolkit's prompts
    // and pick lists (modal; nothing for a read-only entry). The new value is checked (the
    // validate callback, the condition and event-list syntax, what the field can hold: a text
    // that does not fit or holds a double quote is refused with an error box) and stored through
    // `data`; a refusal brings the prompt or list back, Escape keeps the value. Entries with
    // resetOwner 1 run the owner's setup after a change. Fatal "Unknown CActorProperty type: %d"
    // for a kind above 18. Defined by the mission editor (editors/actors/propertyedit.cpp).
    void edit(CMorvexActor* owner);
};

// The layout written by measure.
struct SPropertyLayout {
    int32_t totalWidth, totalHeight, colonX, valueX, leftX, rightX, topY;
};

class CActorPropertyList {
public:
    CMorvexActor* owner = nullptr;
    int32_t count = 0;
    CActorProperty entries[MAX_ACTOR_PROPERTIES];
    SPropertyLayout layout = {};

    CActorPropertyList() = default;
    void clear() { count = 0; }

    // Appends an entry: the kind, a copy of the name, editable 1, resetOwner 0, text empty, data
    // and validate; returns it for the adder to complete.
    CActorProperty* snag(int kind, const char* name, void* data, PropertyValidate validate);

    CActorProperty* addInt(const char* name, int32_t* value, PropertyValidate validate);
    CActorProperty* addIntRange(const char* name, int32_t* value, int32_t minimum, int32_t maximum,
                                PropertyValidate validate);
    CActorProperty* addFloat(const char* name, float* value, PropertyValidate validate);
    CActorProperty* addFloatRange(const char* name, float* value, float minimum, float maximum,
                                  PropertyValidate validate);
    CActorProperty* addVector(const char* name, CVector* value, PropertyValidate validate);
    CActorProperty* addBool(const char* name, int32_t* flag);
    // classExpression: the classes that may be chosen ("" or null: any).
    CActorProperty* addActor(const char* name, CMorvexActor** reference, int allowNone,
                             const char* classExpression, PropertyValidate validate);
    CActorProperty* addKeyframedModel(const char* name, CKeyFramedModelInstance* instance,
                                      int allowNone);
    CActorProperty* addDeformableModel(const char* name, CDeformableModelInstance* instance,
                                       int allowNone);
    CActorProperty* addGroundType(const char* name, int32_t* type);
    CActorProperty* addState(const char* name, CDeformableModelInstance* instance);
    // Entries for the cloths / rules (maximum negative: 10 / 5): `maximum` when below the list's
    // count, else count + 1 (the last offers to add one), never more than 10 / 5; labelled
    // "<name> <n>" from 1. Returns the first entry.
    CActorProperty* addClothList(const char* name, CClothList* list, int maximum);
    CActorProperty* addRuleList(const char* name, CRuleList* list, int maximum);
    CActorProperty* addEnum(const char* name, int count, const SPropertyChoice* table,
                            int32_t* value);
    CActorProperty* addCustom(const char* name, PropertyDisplay display, PropertyEdit edit);
    // Bit 1 "thrust", bit 2 "swing".
    CActorProperty* addAttackTypes(const char* name, int32_t* mask);

    // The text kinds take the array they fill, so that no edit writes past it. addString's limit
    // is cut to what the array holds.
    CActorProperty* addStringField(const char* name, char* text, size_t size, int maximumLength,
                                   PropertyValidate validate);
    CActorProperty* addTextField(int kind, const char* name, char* text, size_t size);
    CActorProperty* addFileField(const char* name, char* text, size_t size, const char* folder,
                                 const char* pattern, int allowNone);
    template <size_t N>
    CActorProperty* addString(const char* name, char (&text)[N], int maximumLength,
                              PropertyValidate validate) {
        return addStringField(name, text, N, maximumLength, validate);
    }
    template <size_t N>
    CActorProperty* addSound(const char* name, char (&text)[N]) {
        return addTextField(ePropSound, name, text, N);
    }
    template <size_t N>
    CActorProperty* addFile(const char* name, char (&text)[N], const char* folder,
                            const char* pattern, int allowNone) {
        return addFileField(name, text, N, folder, pattern, allowNone);
    }
    template <size_t N>
    CActorProperty* addCondition(const char* name, char (&text)[N]) {
        return addTextField(ePropCondition, name, text, N);
    }
    template <size_t N>
    CActorProperty* addRaiseEvent(const char* name, char (&text)[N]) {
        return addTextField(ePropEvent, name, text, N);
    }

    // The sheet between left and right from top: the layout record (colon x = left + widest
    // label + width of ": " + 2, value x = colon x + width of ": ", top y = top + 3, height
    // count x 14 + 6).
    void measure(int left, int top, int right);
    // Draws every row (text at top y + 2 + 14 i; the selected row filled with colour 250 when
    // editable, 7 when not, outlined in 0), the text without background; the small font's
    // opaque flag is restored afterwards.
    void draw(int selectedRow);
    // The row under the point, or -1.
    int rowAt(int x, int y) const;
};
