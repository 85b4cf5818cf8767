// actorchooser.cpp - the mission editor's actor chooser for a property: a pick list of the
// mission's actors of the wanted classes.
#include <cstddef>

#include "actors/actortype.h"
#include "actors/mission.h"
#include "ui/picklist.h"

// STAND-IN: the mission editor's chooser (its own list of the mission's actors) replaces this.
int CMorvexMission::chooseActor(CMorvexActor* owner, const char* prompt, CMorvexActor** reference,
                                int allowNone, const char* classExpression,
                                PropertyValidate validate, int /*flags*/) {
    const bool anyClass = classExpression == nullptr || classExpression[0] == 0;
    CPickList list;
    CMorvexActor* rows[MAX_MISSION_ACTORS];
    int count = 0;
    int selection = -1;
    for (CMorvexActor* a = firstActor; a && count < MAX_MISSION_ACTORS; a = a->next) {
        if (!anyClass && !isActorOfType(a, classExpression)) continue;
        if (a == *reference) selection = count;
        rows[count++] = a;
        list.add(a->name);
    }
    if (allowNone == 1) {
        if (*reference == nullptr) selection = count;
        list.add("(none)");
    }
    for (;;) {
        const int row = list.run(prompt, selection, 0);
        if (row < 0) return 0;
        CMorvexActor* chosen = row < count ? rows[row] : nullptr;
        if (validate && !validate(owner, &chosen)) {
            selection = row;
            continue;
        }
        *reference = chosen;
        return 1;
    }
}
