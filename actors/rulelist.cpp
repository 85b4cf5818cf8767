// rulelist.cpp - the rule list's record, insertion and removal.
#include "actors/rulelist.h"

#include <cstring>

#include "actors/eventlist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

// Keeps rules packed at the front of two parallel text tables, so row i of one pairs with row i of
// the other and row order is priority. Insertion and removal shift both tables together; firing
// scans from row 0 and hands the matching row's event text to gEventList.
CRuleList::CRuleList() {
    std::memset(conditions, 0, sizeof conditions);
    std::memset(events, 0, sizeof events);
}

void CRuleList::insert(int index, const char* condition, const char* eventList) {
    if (index < 0 || index > count) GTFO("CRuleList::insert - invalid index");
    if (count >= RULE_LIST_MAX) GTFO("CRuleList::insert - list full");
    // A text that does not fit its row is refused whole, never cut.
    if (std::strlen(condition) >= size_t(RULE_TEXT_SIZE) ||
        std::strlen(eventList) >= size_t(RULE_TEXT_SIZE))
        GTFO("CRuleList::insert - rule text too long");
    // Runs from the end down so that no row is overwritten before it is copied: with count 3 and
    // index 1, row 2 goes to 3, then row 1 to 2.
    for (int i = count; i > index; --i) {
        std::memcpy(conditions[i], conditions[i - 1], RULE_TEXT_SIZE);
        std::memcpy(events[i], events[i - 1], RULE_TEXT_SIZE);
    }
    copyString(conditions[index], RULE_TEXT_SIZE, condition);
    copyString(events[index], RULE_TEXT_SIZE, eventList);
    ++count;
}

void CRuleList::remove(int index) {
    if (index < 0 || index >= count) GTFO("CRuleList::remove - invalid index");
    // Removing the last rule moves nothing; lowering the count is enough to drop it.
    for (int i = index; i + 1 < count; ++i) {
        std::memcpy(conditions[i], conditions[i + 1], RULE_TEXT_SIZE);
        std::memcpy(events[i], events[i + 1], RULE_TEXT_SIZE);
    }
    --count;
}

int CRuleList::findFirstTrue() const {
    for (int i = 0; i < count; ++i)
        if (gEventList.testCondition(conditions[i])) return i;
    return -1;
}

int CRuleList::fire() const {
    const int index = findFirstTrue();
    if (index < 0) return 0;
    gEventList.raiseEventList(events[index]);
    return 1;
}
