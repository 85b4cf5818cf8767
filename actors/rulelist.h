// rulelist.h - CRuleList: a prop's small ordered set of rules, each a condition with the event
// list to raise when it holds (doors and levers embed one; the property sheet edits it).
//
// Index errors, a full list and a text that does not fit its row are programming errors and
// stop the program: "CRuleList::insert - invalid index", "CRuleList::insert - list full",
// "CRuleList::insert - rule text too long" and "CRuleList::remove - invalid index". Main thread
// only.
#pragma once

#include <cstdint>

constexpr int RULE_LIST_MAX = 5;    // rules a list holds
constexpr int RULE_TEXT_SIZE = 100; // bytes of a condition or an event list (99 characters)

class CRuleList {
public:
    int32_t count = 0;                              // 0..RULE_LIST_MAX
    char conditions[RULE_LIST_MAX][RULE_TEXT_SIZE]; // rule i: condition i ...
    char events[RULE_LIST_MAX][RULE_TEXT_SIZE];     // ... with event list i

    // An empty list (rows beyond the count hold nothing in particular).
    CRuleList();

    // Inserts the rule before index (index == count appends); the later rules move up.
    void insert(int index, const char* condition, const char* eventList);
    // Removes rule index; the later rules move down.
    void remove(int index);

    // The index of the first rule whose condition holds now, or -1; later conditions are not
    // evaluated (their random draws and queries do not run).
    int findFirstTrue() const;
    // Raises the event list of the first rule whose condition holds and returns 1; 0 when none
    // holds.
    int fire() const;
};
