// scriptcommands.h - the script's command table and the argument helpers its commands share.
// Only actors/ and the script benchmark (bench/script_bench.cpp, its reference dispatch)
// include this header.
#pragma once

#include <string>
#include <vector>

class CScript;

constexpr int SCRIPT_SHORT_ARG = 100; // arguments of at most 99 characters
constexpr int SCRIPT_MID_ARG = 200;   // 199
constexpr int SCRIPT_TEXT_ARG = 300;  // 299
constexpr int SCRIPT_LONG_ARG = 500;  // 499

// What a command works on: the script, the statement's time budget (seconds, in and out) and the
// cursor, which stands after the command's name and must stand after the last character the
// command used when it returns.
struct SScriptCall {
    CScript& script;
    float& budget;
    const char* cursor;
    const char* statement;
};

// 1 finished, 0 stop for this frame, -1 error (scriptError).
using PScriptCommand = int (*)(SScriptCall& call);

struct SScriptCommand {
    const char* name;
    PScriptCommand run;
    // 1: the statement is handed whole to the event list; its rest is not tested.
    int eventList;
};

// The command whose name begins the statement (case ignored) and is not followed by a letter or
// digit, or null.
const SScriptCommand* findScriptCommand(const char* statement);
// Every command, for the benchmark's reference table.
const std::vector<SScriptCommand>& scriptCommands();

// Helpers (actors/scriptargs.cpp).
void trimInPlace(std::string& text);
void skipScriptBlanks(const char*& cursor);
// The parts of an argument text split at commas outside parentheses (at most maxParts, 0 no
// limit: the last part keeps its commas), each trimmed and not empty; 0 when one is empty.
int splitArgumentList(const char* argument, std::vector<std::string>& out, size_t maxParts);
// A parenthesised argument of up to 499 characters split as above; the cursor moves past it on
// success. 0 when the list does not have that shape.
int parseArgumentList(const char*& cursor, std::vector<std::string>& out, size_t maxParts);
// The whole text as a number (blanks after it allowed).
bool readNumber(const std::string& text, float& out);
bool readWhole(const std::string& text, int& out);
