// scripttemplates.h - the script language's command templates: one template per command and
// condition form, in a small grammar naming each parameter's kind, and the matching of a
// (possibly half-typed) script line against one template or the whole table. The script
// editor's tools (command entry, usage line, jump, event cross-reference, sounds used) work
// from here; the interpreter parses commands with its own rules.
//
// Template grammar: literal text with parameters "<word[:restriction]['display name']>". A blank
// of a template matches any run of blanks (also none) in the line; other literals match without
// regard to case. Template errors are shown in the toolkit's error box and fail the match; more
// than 10 parameters, more than 20 equal candidates and an unclosed display name are fatal (they
// can only come from the table). Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CCharacter;
class CMotionList;
class CStrList;

// Parameter kinds, in this order.
enum EParmKind : int32_t {
    kParmInt,
    kParmFloat,
    kParmText,
    kParmActor,
    kParmCondition,
    kParmLabel,
    kParmCamera,
    kParmActorVariable,
    kParmControlButton,
    kParmDamageType,
    kParmDeathType,
    kParmSfxSet,
    kParmSfxUsed,
    kParmWav,
    kParmWeather,
    kParmCounterSet,
    kParmCounterUsed,
    kParmLetterBoxMode,
    kParmFilename,
    kParmSpotLight,
    kParmEventCommand,
    kParmPersistentEventName,
    kParmGameFlagName,
    kParmMotionName,
    kParmMotionState,
    kParmDBTag,
    kParmHeroTask,
    kParmActorClass,
    kParmTimer,
    kParmRelOp,
    kParmBodyPartList,
    kParmIniVariable,
};
constexpr int PARM_KIND_COUNT = 32;
// Not a kind of the grammar: an event or flag name inside an event list or a condition.
constexpr int32_t PARM_EVENT_NAME = 32;

// The kind's word (its enumerator without "kParm"), also its default display name; "" outside.
const char* parmKindWord(int kind);
// A character of an event, flag or actor name: an ASCII letter or digit, '_' or '-'.
bool isScriptNameChar(char c);

// Capacities in characters (the buffers hold one more).
constexpr int CMDPARM_SEPARATOR_MAX = 100;
constexpr int CMDPARM_VALUE_MAX = 500;
constexpr int CMDPARM_RESTRICTION_MAX = 100;
constexpr int CMDPARM_NAME_MAX = 100;
constexpr int CMDPARSE_INDENT_MAX = 100;
constexpr int CMDPARSE_COMMAND_MAX = 100;
constexpr int CMDPARSE_MAX_PARMS = 10;
constexpr int CMDPARSE_TRAILING_MAX = 200;
constexpr int CMDPARSE_MAX_CANDIDATES = 20;

// One parameter of a matched line.
struct SCmdParm {
    char separator[CMDPARM_SEPARATOR_MAX + 1]; // the line's text before the value
    char value[CMDPARM_VALUE_MAX + 1];         // without blanks at either end
    int32_t kind;
    char restriction[CMDPARM_RESTRICTION_MAX + 1]; // "" when the template gives none
    char name[CMDPARM_NAME_MAX + 1];               // display name; the kind's word by default

    // Reads the parameter at templateText[position], which must be '<'; on success position is
    // left just after '>' and the result is 1; a template error shows its error box and gives 0.
    int setTemplateText(const char* templateText, int& position);
};

// One line matched against one template.
struct SCmdParse {
    const char* templateText;
    char indent[CMDPARSE_INDENT_MAX + 1];
    char commandName[CMDPARSE_COMMAND_MAX + 1];
    int32_t parmCount;
    SCmdParm parms[CMDPARSE_MAX_PARMS];
    char trailing[CMDPARSE_TRAILING_MAX + 1];

    // 0 the command name does not match (or a piece of the line exceeds its capacity); 1 the
    // line ends inside the command name; 2 the name matched, the rest not completely; 3 the
    // whole template matched. Results 1 to 3 leave the pieces in the record.
    int parse(const char* line, const char* templateText);
    // The parameter whose value holds the character index (both ends count), or -1.
    int parmAtIndex(int index) const;
    // The parameter under the index in the best matching template of the table, or -1 (the
    // record then holds that match). Candidates that disagree on the parameter are offered in
    // the pick list "Choose command form"; leaving it gives -1.
    int bestParse(const char* line, int index, const char* const* templates, int count);
    // Indent, command name, each separator and value, trailing text.
    void buildLine(std::string& out) const;
    // Where parameter n's separator begins; where its value ends (character indices).
    int parmStart(int n) const;
    int parmEnd(int n) const;
    // The character named by the parameter the restriction of parm points to (null: none).
    CCharacter* characterOfParm(const SCmdParm& parm) const;
    // That character's motion list (null: none).
    CMotionList* motionListOfParm(const SCmdParm& parm) const;
};

// The table: 120 command templates, then 21 condition templates.
constexpr int SCRIPT_COMMAND_TEMPLATES = 120;
constexpr int SCRIPT_CONDITION_TEMPLATES = 21;
extern const char* const gScriptTemplates[SCRIPT_COMMAND_TEMPLATES + SCRIPT_CONDITION_TEMPLATES];
extern const char* const* const gCommandTemplates;   // the first 120
extern const char* const* const gConditionTemplates; // the last 21

// The template with each parameter as "<display name>"; "Template bug, can't show usage" when it
// cannot be read.
void formatTemplateUsage(std::string& out, const char* templateText);

// Splits the line at the parameter under the character index: the kind of that parameter
// (PARM_EVENT_NAME inside an event list or condition), or -1 with the outputs untouched. Inside a
// condition parameter the condition is split into its pieces and a call is matched again with
// the condition templates. outParm and outParse (may be null) receive the parameter and the
// parse of the innermost template matched (for a name inside an event list or a condition, the
// outer parameter and its parse).
int splitLineAtParm(const char* line, std::string& before, std::string& value, std::string& after,
                    int index, SCmdParm* outParm, SCmdParse* outParse, const char* const* templates,
                    int count);
int splitCommandAtParm(const char* line, std::string& before, std::string& value,
                       std::string& after, int index, SCmdParm* outParm, SCmdParse* outParse);
int splitConditionAtParm(const char* condition, std::string& before, std::string& value,
                         std::string& after, int index, SCmdParm* outParm, SCmdParse* outParse);

// Splits a condition into its names and calls ("name(...)" up to the matching ')'), adding each
// piece to list: the piece whose start and end include *index (then moved to the piece's start),
// or -1.
int splitCondition(const char* condition, CStrList& list, int* index);
