// propertyedit.cpp - the mission editor's editing of one property sheet entry: the prompt or pick
// list of each kind, the checks of the new value and its storing, then the owner's setup where
// the entry asks for it.
//
// What a field cannot hold is refused with an error box and the prompt or list comes back:
// typed texts are limited to the smaller of the prompt's own limit and the field, picked names
// and a rule's two halves that do not fit their fields are refused, and so is a double quote in
// any text, since the actor text format writes texts between double quotes and cannot store one.
#include "actors/propertylist.h"

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/rulelist.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedinstance.h"
#include "sets/groundtypes.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/picklist.h"

namespace {

constexpr int PROMPT_SIZE = 400;          // bytes of a prompt or list heading
constexpr int TEXT_INPUT_SIZE = 300;      // bytes of the text a prompt edits (299 characters)
constexpr int CONDITION_INPUT_SIZE = 101; // a condition or event list: 100 characters at most
constexpr int RULE_INPUT_SIZE = 221;      // a rule: 220 characters at most
constexpr const char* NONE_ROW = "(none)";
constexpr const char* REMOVE_CLOTH_ROW = "(remove cloth)";

// The smaller of two buffer sizes.
int smallerSize(int a, size_t b) { return size_t(a) < b ? a : int(b); }

// Our check of a text for a field of `size` bytes: it must fit and hold no double quote. A
// refused text is shown in an error box naming `what`.
bool fitsField(const char* text, size_t size, const char* what) {
    if (std::strlen(text) >= size) {
        gEdTools->error("%s is too long: at most %d characters.", what, int(size) - 1);
        return false;
    }
    if (std::strchr(text, '"')) {
        gEdTools->error("%s can't hold a double quote (\").", what);
        return false;
    }
    return true;
}

// The text between begin and end with blanks removed at both ends, into out (size bytes; the
// caller's buffer holds the whole answer).
void trimmedCopy(const char* begin, const char* end, char* out, size_t size) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    copyStringN(out, size, begin, size_t(end - begin));
}

// A pick list of the files matching the pattern in the folder (archives and disk), sorted.
void fillFileList(CPickList& list, const char* folder, const char* pattern) {
    addFileEntries(&list, folder, pattern);
    list.sortAll();
}

// One edit of an entry for its owner.
class CPropertyEditor {
public:
    CPropertyEditor(CActorProperty& entry, CMorvexActor* owner) : mEntry(entry), mOwner(owner) {
        std::snprintf(mPrompt, sizeof mPrompt, "Enter %s for %s", entry.name, owner->name);
    }

    void run() {
        switch (mEntry.kind) {
        case ePropInt:
            return editNumber<int>();
        case ePropFloat:
            return editNumber<float>();
        case ePropVector:
            return editVector();
        case ePropString:
            return editText(mEntry.maximum.i + 1, nullptr);
        case ePropBool: {
            int32_t* flag = static_cast<int32_t*>(mEntry.data);
            *flag = *flag ? 0 : 1;
            return;
        }
        case ePropActor:
            return editActor();
        case ePropKeyframedModel:
        case ePropDeformableModel:
        case ePropFile:
            return editModelOrFile();
        case ePropSound:
            return editSound();
        case ePropGroundType:
            return editGroundType();
        case ePropCondition:
        case ePropEvent:
            return editText(CONDITION_INPUT_SIZE, syntaxCheck(mEntry.kind));
        case ePropState:
            return editState();
        case ePropCloth:
            return editCloth();
        case ePropChoice:
            return editChoice();
        case ePropRule:
            return editRule();
        case ePropCustom:
            if (mEntry.customEdit && mEntry.customEdit(mOwner, &mEntry)) thenSetup();
            return;
        case ePropAttackTypes:
            return editAttackTypes();
        default:
            GTFO("Unknown CActorProperty type: %d", int(mEntry.kind));
        }
    }

private:
    using SyntaxCheck = const char* (CEventList::*)(const char*);

    static SyntaxCheck syntaxCheck(int kind) {
        return kind == ePropCondition ? &CEventList::checkCondition : &CEventList::checkEventList;
    }

    bool accepts(const void* value) const {
        return mEntry.validate == nullptr || mEntry.validate(mOwner, value) != 0;
    }
    void thenSetup() const {
        if (mEntry.resetOwner == 1) mOwner->setup();
    }

    // The number prompts of kinds 0 and 1, starting from the value, with the entry's range when
    // its option is 1.
    int inputNumber(int* value) const {
        return gEdTools->inputInt(mPrompt, value, mEntry.option == 1, mEntry.minimum.i,
                                  mEntry.maximum.i, 1);
    }
    int inputNumber(float* value) const {
        return gEdTools->inputFloat(mPrompt, value, mEntry.option == 1, mEntry.minimum.f,
                                    mEntry.maximum.f, 1);
    }

    template <typename T>
    void editNumber() {
        T* data = static_cast<T*>(mEntry.data);
        T value = *data;
        while (inputNumber(&value))
            if (accepts(&value)) {
                *data = value;
                return thenSetup();
            }
    }

    void editVector() {
        CVector* data = static_cast<CVector*>(mEntry.data);
        CVector value = *data;
        while (gEdTools->inputVector(mPrompt, &value, 1)) {
            const CVector copy = value;
            if (accepts(&copy)) {
                *data = value;
                return thenSetup();
            }
        }
    }

    // Kinds 3, 11 and 12: a text prompt of at most limit - 1 characters (and what the field
    // holds), starting from the current text; check (when given) tests the syntax and its error
    // text goes to an error box.
    void editText(int limit, SyntaxCheck check) {
        char* data = static_cast<char*>(mEntry.data);
        char text[TEXT_INPUT_SIZE];
        copyString(text, sizeof text, data);
        const int size = smallerSize(smallerSize(limit, mEntry.dataSize), sizeof text);
        while (gEdTools->inputString(mPrompt, text, size, 1)) {
            if (!fitsField(text, mEntry.dataSize, mEntry.name)) continue;
            if (check) {
                const char* error = (gEventList.*check)(text);
                if (error) {
                    gEdTools->error("%s", error);
                    continue;
                }
            }
            if (!accepts(text)) continue;
            copyString(data, mEntry.dataSize, text);
            return thenSetup();
        }
    }

    // Kind 8: the sound system's prompt edits a copy; no validate call and no setup.
    void editSound() {
        char* data = static_cast<char*>(mEntry.data);
        char text[SFX_STRING_INPUT_SIZE];
        copyString(text, sizeof text, data);
        while (inputSfxString(text, mPrompt, smallerSize(int(sizeof text), mEntry.dataSize)))
            if (fitsField(text, mEntry.dataSize, mEntry.name)) {
                copyString(data, mEntry.dataSize, text);
                return;
            }
    }

    void editActor() {
        CMorvexActor** reference = static_cast<CMorvexActor**>(mEntry.data);
        CMorvexActor* chosen = *reference;
        if (!gSit->chooseActor(mOwner, mPrompt, &chosen, mEntry.option, mEntry.text,
                               mEntry.validate, 0))
            return;
        *reference = chosen;
        thenSetup();
    }

    // Kinds 6, 7 and 10.
    void editModelOrFile() {
        CPickList list;
        const char* heading = mPrompt;
        char modelPrompt[PROMPT_SIZE];
        size_t fieldSize = mEntry.dataSize;
        if (mEntry.kind == ePropFile) {
            fillFileList(list, mEntry.folder, mEntry.text);
        } else {
            const bool keyframed = mEntry.kind == ePropKeyframedModel;
            const char* current;
            if (keyframed) {
                const auto* instance = static_cast<CKeyFramedModelInstance*>(mEntry.data);
                current = instance->modelName;
                fieldSize = sizeof instance->modelName;
            } else {
                const auto* instance = static_cast<CDeformableModelInstance*>(mEntry.data);
                current = instance->getModelName();
                fieldSize = sizeof instance->modelName;
            }
            std::snprintf(modelPrompt, sizeof modelPrompt,
                          "Select model for actor %s.  Current model is %s.", mOwner->name,
                          current);
            heading = modelPrompt;
            fillFileList(list, "models", keyframed ? "*.kfm" : "*.dfm");
        }
        const int files = list.getCount();
        if (mEntry.option == 1) list.add(NONE_ROW);
        for (;;) {
            const int row = list.run(heading, -1, 0);
            if (row < 0) return;
            char name[MAX_PATH_SIZE] = "";
            if (row < files) entryFileName(list, row, name);
            if (!fitsField(name, fieldSize, mEntry.name) || !accepts(name)) continue;
            if (mEntry.kind == ePropKeyframedModel)
                static_cast<CKeyFramedModelInstance*>(mEntry.data)->setModelName(name);
            else if (mEntry.kind == ePropDeformableModel)
                static_cast<CDeformableModelInstance*>(mEntry.data)->setModelName(name);
            else
                copyString(static_cast<char*>(mEntry.data), mEntry.dataSize, name);
            return thenSetup();
        }
    }

    void editGroundType() {
        int32_t* type = static_cast<int32_t*>(mEntry.data);
        CPickList list;
        for (int32_t code = 0; code <= GROUND_TYPE_LAST; ++code) list.add(groundTypeName(code));
        const int row = list.run(mPrompt, *type, 0);
        if (row < 0) return;
        *type = row;
        thenSetup();
    }

    // The first motion of a state, or -1.
    static int firstMotionOf(const CMotionList& motions, int state) {
        for (int m = 0; m < motions.motionCount; ++m)
            if (motions.motions[m].state == state) return m;
        return -1;
    }

    void editState() {
        auto* instance = static_cast<CDeformableModelInstance*>(mEntry.data);
        const CMotionList* motions = instance->getMotionList();
        if (motions == nullptr) return;
        CPickList list;
        for (int s = 0; s < motions->stateCount; ++s) {
            const int m = firstMotionOf(*motions, s);
            char row[MOTION_STATE_NAME_SIZE + MOTION_NAME_SIZE + 2];
            std::snprintf(row, sizeof row, "%s\t%s", motions->stateNames[s],
                          m >= 0 ? motions->motions[m].name : "");
            list.add(row);
        }
        const int row = list.run(mPrompt, instance->getCurrentMotion()->state, 0);
        if (row < 0) return;
        const int motion = firstMotionOf(*motions, row);
        if (motion < 0) return; // a state without a motion cannot be shown
        instance->setMotion(motion, 0.0f);
        thenSetup();
    }

    void editCloth() {
        CClothList* cloths = static_cast<CClothList*>(mEntry.data);
        const int index = mEntry.option;
        const bool replacing = index < cloths->count;
        CPickList list;
        fillFileList(list, "models", "*.cth");
        const int files = list.getCount();
        char heading[PROMPT_SIZE];
        if (replacing) {
            std::snprintf(heading, sizeof heading, "Select %s for actor %s.  Current is %s.",
                          mEntry.name, mOwner->name, cloths->names[index]);
            list.add(REMOVE_CLOTH_ROW);
        } else {
            std::snprintf(heading, sizeof heading, "Add %s for actor %s.", mEntry.name,
                          mOwner->name);
        }
        for (;;) {
            const int row = list.run(heading, -1, 0);
            if (row < 0) return;
            if (row >= files) {
                cloths->remove(index);
            } else {
                char name[MAX_PATH_SIZE];
                entryFileName(list, row, name);
                if (!fitsField(name, CLOTH_NAME_SIZE, mEntry.name)) continue;
                if (replacing)
                    copyString(cloths->names[index], CLOTH_NAME_SIZE, name);
                else
                    cloths->add(name);
            }
            mOwner->setup();
            return;
        }
    }

    void editChoice() {
        int32_t* value = static_cast<int32_t*>(mEntry.data);
        const SPropertyChoice* table = mEntry.choices;
        const int count = table ? mEntry.option : 0;
        if (count == 2 && (*value == table[0].value || *value == table[1].value)) {
            *value = *value == table[0].value ? table[1].value : table[0].value;
            return;
        }
        CPickList list;
        int selection = -1;
        for (int i = 0; i < count; ++i) {
            list.add(table[i].text);
            if (table[i].value == *value) selection = i;
        }
        const int row = list.run(mPrompt, selection, 0);
        if (row >= 0) *value = table[row].value;
    }

    void editRule() {
        CRuleList* rules = static_cast<CRuleList*>(mEntry.data);
        const int index = mEntry.option;
        const bool replacing = index < rules->count;
        char text[RULE_INPUT_SIZE];
        if (replacing)
            std::snprintf(text, sizeof text, "%s => %s", rules->conditions[index],
                          rules->events[index]);
        else
            copyString(text, sizeof text, "Condition => Event");
        while (gEdTools->inputString(mPrompt, text, sizeof text, 1)) {
            if (text[0] == 0) {
                if (replacing) rules->remove(index);
                return;
            }
            const char* arrow = std::strstr(text, "=>");
            if (arrow == nullptr) {
                gEdTools->error("Please input rule as \"<condition> => <event>\"");
                continue;
            }
            char condition[RULE_INPUT_SIZE], events[RULE_INPUT_SIZE];
            trimmedCopy(text, arrow, condition, sizeof condition);
            trimmedCopy(arrow + 2, text + std::strlen(text), events, sizeof events);
            if (!fitsField(condition, RULE_TEXT_SIZE, "The rule's condition") ||
                !fitsField(events, RULE_TEXT_SIZE, "The rule's event list"))
                continue;
            const char* error = gEventList.checkCondition(condition);
            if (error == nullptr) error = gEventList.checkEventList(events);
            if (error) {
                gEdTools->error("%s", error);
                continue;
            }
            if (replacing) rules->remove(index);
            rules->insert(index < rules->count ? index : rules->count, condition, events);
            return;
        }
    }

    void editAttackTypes() {
        int32_t* mask = static_cast<int32_t*>(mEntry.data);
        int selection = 0;
        for (;;) {
            CPickList list;
            for (int bit = 0; bit < ATTACK_TYPE_COUNT; ++bit) {
                char row[PROMPT_SIZE];
                std::snprintf(row, sizeof row, "%s\t%s", ATTACK_TYPE_NAMES[bit],
                              (*mask & (1 << bit)) ? "enable" : "disabled");
                list.add(row);
            }
            const int row = list.run(mPrompt, selection, 0);
            if (row < 0) return;
            *mask ^= 1 << row;
            selection = row;
        }
    }

    CActorProperty& mEntry;
    CMorvexActor* mOwner;
    char mPrompt[PROMPT_SIZE];
};

} // namespace

void CActorProperty::edit(CMorvexActor* owner) {
    if (editable == 0) return;
    CPropertyEditor(*this, owner).run();
}
