// propertylist.cpp - the property sheet: entries and their adders, the values' texts, and the
// sheet's layout, drawing and hit test.
#include "actors/propertylist.h"

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/rulelist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/screen.h"
#include "scene/models/keyframedinstance.h"
#include "sets/groundtypes.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"

namespace {

// draw picks between the two fill colours by the entry's editable flag, so a selected read-only
// row looks different; the frame colour is the same for both.
constexpr int SELECTED_EDITABLE_COLOUR = 250;
constexpr int SELECTED_READ_ONLY_COLOUR = 7;
constexpr int OUTLINE_COLOUR = 0;

// Copies a text into an entry's field, refusing one that does not fit.
void copyField(char* out, size_t size, const char* text) {
    // A null text is stored as an empty string, so callers may leave out a class expression or
    // file pattern. The report can only be reached with a non-null text.
    if (!copyString(out, size, text ? text : ""))
        GTFO("CActorPropertyList - property text too long: %s", text);
}

// The entry count of a cloth or rule list: `maximum` (the limit when negative) below the count,
// else count + 1, never above the limit.
int listRows(int maximum, int count, int limit) {
    // With limit 10: maximum -1 and 3 items give 4 rows, the fourth being the offer to add;
    // maximum 2 and 3 items give 2 rows and no offer. A full list of 10 first yields 11, which the
    // last line cuts back to 10.
    const int m = maximum < 0 ? limit : maximum;
    const int rows = m < count ? m : count + 1;
    return rows < limit ? rows : limit;
}

} // namespace

// The order is tied to the mask bits: formatValue tests 1 << index, so index 0 names mask value 1
// and index 1 names mask value 2. Reordering the names would change what stored masks display.
const char* const ATTACK_TYPE_NAMES[ATTACK_TYPE_COUNT] = {"thrust", "swing"};

// --- Entries ----------------------------------------------------------------------------------

CActorProperty* CActorPropertyList::snag(int kind, const char* name, void* data,
                                         PropertyValidate validate) {
    // Checked before the slot is addressed, because entries is a fixed array. Being fixed, it also
    // keeps the returned pointers at the same place while more entries are added.
    if (count >= MAX_ACTOR_PROPERTIES)
        GTFO("CActorPropertyList::snag - Too many actor properties!");
    // clear only resets count, so a slot may still hold an entry of an earlier sheet. Wiping it
    // whole means that option, limits, step, choices and callbacks start at zero and an adder sets
    // only what its kind needs.
    CActorProperty* entry = &entries[count];
    *entry = CActorProperty{};
    if (!copyString(entry->name, sizeof entry->name, name))
        GTFO("CActorPropertyList::snag - property label too long: %s", name);
    // The slot counts as used only once its label has been accepted.
    ++count;
    entry->kind = kind;
    entry->editable = 1;
    entry->resetOwner = 0;
    entry->text[0] = 0;
    entry->data = data;
    entry->validate = validate;
    return entry;
}

CActorProperty* CActorPropertyList::addInt(const char* name, int32_t* value,
                                           PropertyValidate validate) {
    CActorProperty* entry = snag(ePropInt, name, value, validate);
    entry->step.i = 1;
    return entry;
}

// option 1 marks the limits as in force; a plain addInt leaves it at 0, so its zeroed minimum and
// maximum are not mistaken for a range.
CActorProperty* CActorPropertyList::addIntRange(const char* name, int32_t* value, int32_t minimum,
                                                int32_t maximum, PropertyValidate validate) {
    CActorProperty* entry = addInt(name, value, validate);
    entry->option = 1;
    entry->minimum.i = minimum;
    entry->maximum.i = maximum;
    return entry;
}

CActorProperty* CActorPropertyList::addFloat(const char* name, float* value,
                                             PropertyValidate validate) {
    CActorProperty* entry = snag(ePropFloat, name, value, validate);
    entry->step.f = 1.0f;
    return entry;
}

// The limits go into the f member of the unions, matching the kind; reading them through i would
// give the float's bit pattern.
CActorProperty* CActorPropertyList::addFloatRange(const char* name, float* value, float minimum,
                                                  float maximum, PropertyValidate validate) {
    CActorProperty* entry = addFloat(name, value, validate);
    entry->option = 1;
    entry->minimum.f = minimum;
    entry->maximum.f = maximum;
    return entry;
}

CActorProperty* CActorPropertyList::addVector(const char* name, CVector* value,
                                              PropertyValidate validate) {
    return snag(ePropVector, name, value, validate);
}

// The flag is a 32-bit integer, not a C++ bool, and formatValue reads it as such; any non-zero
// value shows as TRUE.
CActorProperty* CActorPropertyList::addBool(const char* name, int32_t* flag) {
    return snag(ePropBool, name, flag, nullptr);
}

// Takes the address of the actor's pointer, not the pointer itself, so the sheet shows whatever
// the reference holds at the moment it is drawn.
CActorProperty* CActorPropertyList::addActor(const char* name, CMorvexActor** reference,
                                             int allowNone, const char* classExpression,
                                             PropertyValidate validate) {
    CActorProperty* entry = snag(ePropActor, name, reference, validate);
    entry->option = allowNone;
    copyField(entry->text, sizeof entry->text, classExpression);
    return entry;
}

// data is the model instance itself rather than a field of the owner, and formatValue reads the
// model name from it without a null check, so instance must not be null.
CActorProperty* CActorPropertyList::addKeyframedModel(const char* name,
                                                      CKeyFramedModelInstance* instance,
                                                      int allowNone) {
    CActorProperty* entry = snag(ePropKeyframedModel, name, instance, nullptr);
    entry->option = allowNone;
    entry->resetOwner = 1;
    return entry;
}

CActorProperty* CActorPropertyList::addDeformableModel(const char* name,
                                                       CDeformableModelInstance* instance,
                                                       int allowNone) {
    CActorProperty* entry = snag(ePropDeformableModel, name, instance, nullptr);
    entry->option = allowNone;
    entry->resetOwner = 1;
    return entry;
}

CActorProperty* CActorPropertyList::addGroundType(const char* name, int32_t* type) {
    return snag(ePropGroundType, name, type, nullptr);
}

CActorProperty* CActorPropertyList::addState(const char* name, CDeformableModelInstance* instance) {
    CActorProperty* entry = snag(ePropState, name, instance, nullptr);
    entry->resetOwner = 1;
    return entry;
}

// Each row points at the same list and differs only in option, its index there. The result is null
// when there are no rows, which happens for maximum 0 with a list that is not empty.
CActorProperty* CActorPropertyList::addClothList(const char* name, CClothList* list, int maximum) {
    CActorProperty* first = nullptr;
    const int rows = listRows(maximum, list->count, CLOTH_LIST_MAX);
    for (int i = 0; i < rows; ++i) {
        // The 16 spare bytes let a name of the longest allowed length take its number without
        // being cut here, so that snag sees the full label and reports it if it is too long.
        char label[PROPERTY_NAME_SIZE + 16];
        std::snprintf(label, sizeof label, "%s %d", name, i + 1);
        CActorProperty* entry = snag(ePropCloth, label, list, nullptr);
        entry->option = i;
        entry->resetOwner = 1;
        if (!first) first = entry;
    }
    return first;
}

// Works like addClothList, but leaves resetOwner at 0, so editing a rule does not ask for the
// owner's setup to run again.
CActorProperty* CActorPropertyList::addRuleList(const char* name, CRuleList* list, int maximum) {
    CActorProperty* first = nullptr;
    const int rows = listRows(maximum, list->count, RULE_LIST_MAX);
    for (int i = 0; i < rows; ++i) {
        char label[PROPERTY_NAME_SIZE + 16];
        std::snprintf(label, sizeof label, "%s %d", name, i + 1);
        CActorProperty* entry = snag(ePropRule, label, list, nullptr);
        entry->option = i;
        if (!first) first = entry;
    }
    return first;
}

// Only the pointer to the table is kept, so the table must outlive the sheet; option holds its
// length, which bounds the search in formatValue.
CActorProperty* CActorPropertyList::addEnum(const char* name, int count,
                                            const SPropertyChoice* table, int32_t* value) {
    CActorProperty* entry = snag(ePropChoice, name, value, nullptr);
    entry->option = count;
    entry->choices = table;
    return entry;
}

// There is no data pointer: both callbacks get the owner and the entry and find the value
// themselves. formatValue calls display unconditionally, so it must not be null.
CActorProperty* CActorPropertyList::addCustom(const char* name, PropertyDisplay display,
                                              PropertyEdit edit) {
    CActorProperty* entry = snag(ePropCustom, name, nullptr, nullptr);
    entry->display = display;
    entry->customEdit = edit;
    return entry;
}

CActorProperty* CActorPropertyList::addAttackTypes(const char* name, int32_t* mask) {
    return snag(ePropAttackTypes, name, mask, nullptr);
}

CActorProperty* CActorPropertyList::addStringField(const char* name, char* text, size_t size,
                                                   int maximumLength, PropertyValidate validate) {
    CActorProperty* entry = snag(ePropString, name, text, validate);
    entry->option = 1;
    // One byte is kept for the terminator: an array of 32 with maximumLength 40 is limited to 31,
    // while maximumLength 20 stays 20.
    const int fits = int(size) - 1;
    entry->maximum.i = maximumLength < fits ? maximumLength : fits;
    entry->dataSize = size;
    return entry;
}

// Shared by the sound, condition, event and file kinds. The caller's kind decides how the text is
// treated, and dataSize records the capacity of the array because data alone does not carry it.
CActorProperty* CActorPropertyList::addTextField(int kind, const char* name, char* text,
                                                 size_t size) {
    CActorProperty* entry = snag(kind, name, text, nullptr);
    entry->dataSize = size;
    return entry;
}

CActorProperty* CActorPropertyList::addFileField(const char* name, char* text, size_t size,
                                                 const char* folder, const char* pattern,
                                                 int allowNone) {
    CActorProperty* entry = addTextField(ePropFile, name, text, size);
    if (!copyString(entry->folder, sizeof entry->folder, folder ? folder : ""))
        GTFO("CActorPropertyList::addFile - folder too long: %s", folder);
    copyField(entry->text, sizeof entry->text, pattern);
    entry->resetOwner = 1;
    entry->option = allowNone;
    return entry;
}

// --- Values' texts ----------------------------------------------------------------------------

void CActorProperty::formatValue(CMorvexActor* owner, char* buffer) {
    // buffer must really have this many bytes; its size is not passed in. It is emptied first
    // because the attack-type case appends to it and tests whether it is still empty.
    const size_t size = PROPERTY_VALUE_SIZE;
    buffer[0] = 0;
    switch (kind) {
    case ePropInt:
        std::snprintf(buffer, size, "%d", int(*static_cast<int32_t*>(data)));
        break;
    case ePropFloat:
        // %g keeps six significant digits, so the sheet may show a rounded value: 0.1234567
        // appears as 0.123457.
        std::snprintf(buffer, size, "%g", double(*static_cast<float*>(data)));
        break;
    case ePropVector: {
        const CVector* v = static_cast<CVector*>(data);
        std::snprintf(buffer, size, "%g,%g,%g", double(v->x), double(v->y), double(v->z));
        break;
    }
    case ePropString:
    case ePropSound:
    case ePropCondition:
    case ePropEvent:
        // For these kinds data is the character array itself, not a pointer to a string pointer.
        copyString(buffer, size, static_cast<const char*>(data));
        break;
    case ePropBool:
        copyString(buffer, size, *static_cast<int32_t*>(data) ? "TRUE" : "FALSE");
        break;
    case ePropActor: {
        CMorvexActor* actor = *static_cast<CMorvexActor**>(data);
        copyString(buffer, size, actor ? actor->name : "(none)");
        break;
    }
    case ePropKeyframedModel:
        copyString(buffer, size, static_cast<CKeyFramedModelInstance*>(data)->modelName);
        break;
    case ePropDeformableModel:
        copyString(buffer, size, static_cast<CDeformableModelInstance*>(data)->getModelName());
        break;
    case ePropGroundType:
        copyString(buffer, size, groundTypeName(*static_cast<int32_t*>(data)));
        break;
    case ePropFile: {
        const char* file = static_cast<const char*>(data);
        copyString(buffer, size, file[0] ? file : "(none)");
        break;
    }
    case ePropState: {
        const CDeformableModelInstance* instance = static_cast<CDeformableModelInstance*>(data);
        // The state name and current motion are asked for only when there is a motion list; the
        // motion is dereferenced below, so this test has to come first.
        if (instance->getMotionList() == nullptr) {
            copyString(buffer, size, "(none)");
            break;
        }
        std::snprintf(buffer, size, "%s (%s)", instance->getStateName(),
                      instance->getCurrentMotion()->name);
        break;
    }
    case ePropCloth: {
        const CClothList* list = static_cast<CClothList*>(data);
        // The list is read at each call, so an offer row turns into a named row as soon as its
        // index falls below the count. A further offer row appears only when the sheet is built
        // again.
        copyString(buffer, size, option < list->count ? list->names[option] : "(add a new cloth)");
        break;
    }
    case ePropChoice: {
        // Stays in place when the value matches no entry or there is no table. With duplicate
        // values the first match supplies the text.
        const char* text = "??????";
        for (int i = 0; choices && i < option; ++i)
            if (choices[i].value == *static_cast<int32_t*>(data)) {
                text = choices[i].text;
                break;
            }
        copyString(buffer, size, text);
        break;
    }
    case ePropRule: {
        const CRuleList* list = static_cast<CRuleList*>(data);
        if (option < list->count)
            std::snprintf(buffer, size, "%s => %s", list->conditions[option], list->events[option]);
        else
            copyString(buffer, size, "(add a rule)");
        break;
    }
    case ePropCustom:
        display(owner, this, buffer);
        break;
    case ePropAttackTypes: {
        const int32_t mask = *static_cast<int32_t*>(data);
        // Mask 3 gives "thrust, swing" and mask 2 gives "swing". Bits beyond the named ones are
        // ignored, so mask 4 reads "(none)".
        for (int bit = 0; bit < ATTACK_TYPE_COUNT; ++bit) {
            if ((mask & (1 << bit)) == 0) continue;
            if (buffer[0]) appendFormat(buffer, size, ", ");
            appendFormat(buffer, size, "%s", ATTACK_TYPE_NAMES[bit]);
        }
        if (buffer[0] == 0) copyString(buffer, size, "(none)");
        break;
    }
    default:
        GTFO("Unknown CActorProperty type: %d", int(kind));
    }
}

// --- The sheet --------------------------------------------------------------------------------

void CActorPropertyList::measure(int left, int top, int right) {
    // Widths come from the values as they are now, so measure has to run before draw and rowAt,
    // and again after entries or values change.
    int maxName = 0, maxValue = 0;
    for (int i = 0; i < count; ++i) {
        char value[PROPERTY_VALUE_SIZE];
        entries[i].formatValue(owner, value);
        const int nameWidth = textWidth(entries[i].name);
        const int valueWidth = textWidth(value);
        if (nameWidth > maxName) maxName = nameWidth;
        if (valueWidth > maxValue) maxValue = valueWidth;
    }
    const int colonWidth = textWidth(": ");
    // With left 10, a widest label of 60 and a colon width of 6, the colon starts at 78 and the
    // values at 84.
    layout.colonX = left + maxName + colonWidth + 2;
    layout.valueX = layout.colonX + colonWidth;
    layout.leftX = left;
    layout.rightX = right;
    layout.topY = top + 3;
    layout.totalWidth = maxValue + maxName + colonWidth;
    // The 6 extra pixels are the 3 that topY leaves above the first row and 3 more below the last:
    // three rows give 48.
    layout.totalHeight = count * PROPERTY_ROW_HEIGHT + 6;
}

void CActorPropertyList::draw(int selectedRow) {
    const int savedOpaque = getTextOpaque();
    // Text is drawn without its background so that it does not paint over the fill of the selected
    // row, which is why the fill also comes first.
    setTextOpaque(0);
    for (int i = 0; i < count; ++i) {
        const int rowTop = layout.topY + PROPERTY_ROW_HEIGHT * i;
        // A selectedRow outside the list, such as -1, matches no row and nothing is highlighted.
        if (i == selectedRow)
            fillRectFramed(
                layout.leftX + 1, rowTop, layout.rightX - 1, rowTop + PROPERTY_ROW_HEIGHT - 1,
                entries[i].editable ? SELECTED_EDITABLE_COLOUR : SELECTED_READ_ONLY_COLOUR,
                OUTLINE_COLOUR);
        const int y = rowTop + 2;
        char value[PROPERTY_VALUE_SIZE];
        entries[i].formatValue(owner, value);
        // Labels are right-aligned: each one ends where the colon begins, whatever its width.
        drawString(entries[i].name, layout.colonX - textWidth(entries[i].name), y);
        drawString(": ", layout.colonX, y);
        drawString(value, layout.valueX, y);
    }
    setTextOpaque(savedOpaque);
}

int CActorPropertyList::rowAt(int x, int y) const {
    // Inverts the row placement of draw: with topY 103, a y of 131 gives 28 / 14, row 2. Both side
    // edges count as inside the sheet.
    const int row = (y - layout.topY) / PROPERTY_ROW_HEIGHT;
    if (row < 0 || row >= count || x < layout.leftX || x > layout.rightX) return -1;
    return row;
}
