// scriptxref.cpp - the script editor's event cross-reference: the records that statements, event
// lists and conditions give, their sorted list with its chooser, and the lists of sounds and
// labels a script uses.
#include <algorithm>
#include <cstring>

#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/script.h"
#include "editors/missions/scripttemplates.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// The record a parameter's value gives by its kind, -1 for kinds that give none (conditions and
// event lists are handled by their callers).
int xrefKindOfParm(const SCmdParm& parm) {
    // The numbers are indexes into the label table of xrefKindLabel, so a new kind needs an entry
    // in both places. Kinds 0 and 1 are missing here because xrefTestedEvents and xrefStatement
    // give those themselves.
    switch (parm.kind) {
    case kParmActor:
        // An actor parameter written with a leading '@' is recorded as an actor variable that is
        // read (11), any other value as an actor (7).
        return parm.value[0] == '@' ? 11 : 7;
    case kParmActorVariable:
        return 10;
    case kParmSfxSet:
        return 8;
    case kParmSfxUsed:
        return 9;
    case kParmCounterSet:
        return 5;
    case kParmCounterUsed:
        return 6;
    case kParmPersistentEventName:
        return 2;
    case kParmGameFlagName:
        return 3;
    case kParmTimer:
        return 4;
    case kParmIniVariable:
        return 12;
    default:
        return -1;
    }
}

// The position of an actor in the mission's list (a fixed order for sorting).
int actorOrder(const CMorvexActor* actor) {
    // The list is walked on each call, so the cost of a comparison in the sort grows with the
    // number of actors.
    int n = 0;
    for (const CMorvexActor* a = gMission.firstActor; a; a = a->next, ++n)
        if (a == actor) return n;
    // An actor that is not in the list gets the list's length and so sorts after all that are.
    return n;
}

} // namespace

// Maps a record's kind to its text in the chooser. Kinds 5 and 6, a counter set and a counter
// used, share one label, and a kind outside 0 to 12 gives the question marks instead of reading
// past the table.
const char* xrefKindLabel(int kind) {
    static const char* const labels[] = {
        "Event tested",
        "Event raised",
        "Persistent event",
        "Game flag",
        "Timer",
        "Counter",
        "Counter",
        "Actor referenced",
        "Sfx set",
        "Sfx referenced",
        "Actor variable set",
        "Actor variable referenced",
        "Ini file variable",
    };
    return kind >= 0 && kind < 13 ? labels[kind] : "????";
}

void CScript::addXRef(const SEventXRef& record) { xrefs.push_back(record); }

// Removing a record moves the later ones down by one, so indexes a caller holds beyond this one
// are stale afterwards.
void CMorvexMission::removeEventXRef(CScript* script, int index) {
    if (index < 0 || index >= static_cast<int>(script->xrefs.size()))
        GTFO("CMorvexMission::removeEventXRef - invalid index");
    script->xrefs.erase(script->xrefs.begin() + index);
}

namespace {

// Copies the place (actor, property, line) from source and fills in the rest. The name comes with
// a length because xrefStatement passes a stretch in the middle of its text. A name too long for
// the record is cut to fit, and an empty one gives no record.
void addNamed(CScript& script, const SEventXRef& source, const char* name, size_t length,
              int kind) {
    if (length == 0) return;
    SEventXRef record = source;
    copyStringN(record.name, sizeof record.name, name, std::min(length, sizeof record.name - 1));
    record.kind = kind;
    // No row in the chooser yet; chooseXRef assigns it.
    record.row = -1;
    script.addXRef(record);
}

// The records of a matched template's parameters.
void xrefParms(CScript& script, const SCmdParse& parse, const SEventXRef& source) {
    // Conditions and event lists are followed into their own text, which can lead back here
    // through xrefStatement or xrefTestedEvents. The same source goes down with them, so a name
    // nested in a parameter still points at the statement or property that holds it.
    for (int n = 0; n < parse.parmCount; ++n) {
        const SCmdParm& parm = parse.parms[n];
        if (parm.kind == kParmCondition) {
            script.xrefTestedEvents(parm.value, source);
        } else if (parm.kind == kParmEventCommand) {
            script.xrefRaisedEvents(parm.value, source);
        } else {
            const int kind = xrefKindOfParm(parm);
            if (kind >= 0) addNamed(script, source, parm.value, std::strlen(parm.value), kind);
        }
    }
}

// The first template of the table that matches the text completely, or -1.
int completeMatch(SCmdParse& parse, const char* text, const char* const* templates, int count) {
    // Every template begins with a literal, which a complete match's first non-blank character
    // equals: the others are passed over without matching.
    const char* first = text;
    while (*first == ' ' || *first == '\t') ++first;
    // Both sides are folded, so the case of the first letter does not rule a template out.
    const unsigned char wanted = foldAscii(static_cast<unsigned char>(*first));
    // The order of the table decides when several templates fit. On success parse holds the
    // parameters of the template returned; after -1 the callers must not read it.
    for (int n = 0; n < count; ++n)
        if (foldAscii(static_cast<unsigned char>(templates[n][0])) == wanted &&
            parse.parse(text, templates[n]) == 3)
            return n;
    return -1;
}

} // namespace

// Command templates are tried first, so a name that is also a complete command counts as the
// command. Only text that matches none is considered as an event name.
void CScript::xrefStatement(const char* text, const SEventXRef& source) {
    SCmdParse parse;
    if (completeMatch(parse, text, gCommandTemplates, SCRIPT_COMMAND_TEMPLATES) >= 0) {
        xrefParms(*this, parse, source);
        return;
    }
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    const char* end = at;
    while (isScriptNameChar(*end)) ++end;
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // The name must be the whole text apart from blanks around it: " alarm " raises alarm, while
    // "alarm now" gives no record.
    if (end > at && *rest == '\0') addNamed(*this, source, at, static_cast<size_t>(end - at), 1);
}

void CScript::xrefRaisedEvents(const char* eventList, const SEventXRef& source) {
    std::string list = eventList;
    size_t start = 0;
    // Each element between semicolons is taken as a statement of its own: "a;b" gives "a" and "b".
    // The loop ends after the element that has no semicolon behind it, so the last one is handled
    // too.
    for (;;) {
        const size_t semicolon = list.find(';', start);
        const std::string element = list.substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        xrefStatement(element.c_str(), source);
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
}

void CScript::xrefTestedEvents(const char* condition, const SEventXRef& source) {
    CStrList pieces;
    int index = -1;
    splitCondition(condition, pieces, &index);
    for (int n = 0; n < pieces.getCount(); ++n) {
        const char* piece = pieces.get(n);
        // A piece with a parenthesis is a condition with parameters and has to match a template;
        // if none fits, it gives no record. A bare piece is the name of a tested event, except for
        // the three constant words.
        if (std::strchr(piece, '(')) {
            SCmdParse parse;
            if (completeMatch(parse, piece, gConditionTemplates, SCRIPT_CONDITION_TEMPLATES) >= 0)
                xrefParms(*this, parse, source);
        } else if (!equalFolded(piece, "none") && !equalFolded(piece, "true") &&
                   !equalFolded(piece, "false")) {
            addNamed(*this, source, piece, std::strlen(piece), 0);
        }
    }
}

void CScript::buildEventXRef() {
    // The list is built afresh, so rows and indexes from an earlier build no longer hold.
    xrefs.clear();
    buildStatements();
    for (const SScriptStatement& statement : statements) {
        SEventXRef source = {};
        source.actor = nullptr;
        // Without an actor the line identifies the place, and the property index stays unused.
        source.propertyIndex = -1;
        source.line = statement.line;
        xrefStatement(statement.text.c_str(), source);
    }
    // Runs before the sort, so that records added during this call are put in order with the
    // script's own.
    gMission.buildEventXRef();
    // Orders by name without regard to case, then by kind, then the script's records before those
    // of actors. Actors follow their order in the mission and then their properties; script
    // records follow their lines.
    std::stable_sort(xrefs.begin(), xrefs.end(), [](const SEventXRef& a, const SEventXRef& b) {
        const int byName = compareFolded(a.name, b.name);
        if (byName != 0) return byName < 0;
        if (a.kind != b.kind) return a.kind < b.kind;
        if ((a.actor == nullptr) != (b.actor == nullptr)) return a.actor == nullptr;
        if (a.actor) {
            const int orderA = actorOrder(a.actor), orderB = actorOrder(b.actor);
            if (orderA != orderB) return orderA < orderB;
            return a.propertyIndex < b.propertyIndex;
        }
        return a.line < b.line;
    });
}

// Shows each name as a heading with its places indented below it. Returns 1 with value set when a
// heading is chosen, and 0 when the user cancels or picks a place.
int CScript::chooseXRef(const char* title, std::string& value) {
    CPickList list;
    for (SEventXRef& record : xrefs) {
        char row[XREF_NAME_SIZE + 200];
        if (record.actor) {
            CActorPropertyList properties;
            record.actor->buildPropertyList(&properties);
            // An index outside the actor's present properties shows an empty name.
            const char* property =
                record.propertyIndex >= 0 && record.propertyIndex < properties.count
                    ? properties.entries[record.propertyIndex].name
                    : "";
            std::snprintf(row, sizeof row, "\t%s\t%s\t%s", xrefKindLabel(record.kind),
                          record.actor->name, property);
        } else {
            std::snprintf(row, sizeof row, "\t%s\tScript\tLn %d", xrefKindLabel(record.kind),
                          record.line);
        }
        // Headings are compared with case, unlike in the sort, so "Door" and "door" get one each.
        // Place rows begin with a tab, which keeps them apart from names.
        int nameRow = -1;
        for (int n = 0; n < list.getCount() && nameRow < 0; ++n)
            if (std::strcmp(list.get(n), record.name) == 0) nameRow = n;
        if (nameRow < 0) {
            list.add(record.name);
            record.row = list.getCount();
            list.add(row);
            continue;
        }
        // A further place goes directly under its heading, and the rows already at or below that
        // point move down. With heading A in row 0 and its first place in row 1, the second place
        // takes row 1 and the first becomes row 2. The stored rows must follow each insertion,
        // since the choice is looked up by them.
        record.row = nameRow + 1;
        for (SEventXRef& other : xrefs)
            if (&other != &record && other.row >= record.row) ++other.row;
        list.insert(record.row, row);
    }
    if (list.getCount() == 0) {
        gEdTools->error("Nothing to choose from!");
        return 0;
    }
    list.setColumnCount(1);
    // The chooser opens on the row that equals the current value, or at the top if there is none.
    int start = 0;
    for (int n = 0; n < list.getCount(); ++n)
        if (value == list.get(n)) start = n;
    const int chosen = list.run(title, start, 0);
    if (chosen < 0) return 0;
    for (const SEventXRef& record : xrefs) {
        if (record.row != chosen) continue;
        if (record.actor) {
            gMission.saveUndo(record.actor);
        } else if (editor.cursorLine != record.line - 1) {
            editor.cursorLine = record.line - 1;
            editor.cursorColumn = 0;
            editor.anchorLine = -1;
        }
        return 0;
    }
    // No record has this row, so it is a heading and its text is the name itself.
    value = list.get(chosen);
    return 1;
}

void CScript::listSoundsUsed(CStrList& list) {
    buildStatements();
    for (const SScriptStatement& statement : statements) {
        for (int t = 0; t < SCRIPT_COMMAND_TEMPLATES; ++t) {
            SCmdParse parse;
            // Only a complete match counts. The search goes on after one, so a statement that fits
            // several templates with a sound is listed for each.
            if (parse.parse(statement.text.c_str(), gCommandTemplates[t]) != 3) continue;
            for (int n = 0; n < parse.parmCount; ++n) {
                if (parse.parms[n].kind != kParmWav) continue;
                char row[CMDPARM_VALUE_MAX + 40];
                std::snprintf(row, sizeof row, "%s\tScript line %d", parse.parms[n].value,
                              statement.line);
                list.add(row);
            }
        }
    }
}

void CScript::listLabels(CStrList& list) {
    // Reads the statements as they were last built; unlike listSoundsUsed it does not rebuild
    // them.
    for (const SScriptStatement& statement : statements) {
        const char* at = statement.text.c_str();
        while (*at == ' ' || *at == '\t') ++at;
        if (*at != ':') continue;
        ++at;
        while (*at == ' ' || *at == '\t') ++at;
        // The label ends at the first blank, so ": start again" lists "start".
        const char* end = at;
        while (*end && *end != ' ' && *end != '\t') ++end;
        list.add(std::string(at, static_cast<size_t>(end - at)).c_str());
    }
}
