// inputscript.cpp - parser of the headless backend's input script.
#include "platform/inputscript.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace plat {
namespace {

// Turns the text of an input script into a list of events in frame order. parseInputScript cuts
// the text into lines, takes the frame and the verb off each one, looks the verb up in VERBS and
// checks the arguments the verb needs. A line that fails a check is counted and reported, and
// parsing goes on with the next. Events are collected in script order and sorted once at the end,
// and no state is kept between calls.
struct SVerbName {
    const char* name;
    int verb;            // -1: "key"
};

constexpr SVerbName VERBS[] = {
    {"key", -1}, {"down", eVerbDown}, {"up", eVerbUp}, {"char", eVerbChar},
    {"mouse", eVerbMouse}, {"press", eVerbPress}, {"release", eVerbRelease},
    {"activate", eVerbActivate}, {"close", eVerbClose}, {"shot", eVerbShot}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the rest of a line into blank-separated words, stopping at a comment.
int splitWords(std::string_view s, std::string_view* words, int max) {
    // The words are views into s, so they are valid only as long as the script text is.
    int n = 0;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        // '#' is tested only where a word begins, so "a#b.png" stays one word while "30 #x" gives
        // just "30".
        if (i >= s.size() || s[i] == '#') break;
        size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        // The surplus word is not stored; max + 1 only says "too many", which fails the caller's
        // exact counts. With max 2, "mouse 1 2 3" gives 3 and is refused.
        if (n == max) return max + 1;
        words[n++] = s.substr(start, i - start);
    }
    return n;
}

// A decimal number in [lo, hi]; false for anything else.
bool parseNumber(std::string_view w, long long lo, long long hi, long long& out) {
    // Twelve digits at most keep v far inside long long, so the loop cannot overflow. Leading
    // zeros count towards the twelve, and a sign is refused as a non-digit.
    if (w.empty() || w.size() > 12) return false;
    long long v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool endsWithPng(std::string_view w) {
    // Five characters at least, so a bare ".png" with no name before it is refused.
    if (w.size() < 5) return false;
    std::string_view e = w.substr(w.size() - 4);
    return e[0] == '.' && std::tolower(static_cast<unsigned char>(e[1])) == 'p' &&
           std::tolower(static_cast<unsigned char>(e[2])) == 'n' &&
           std::tolower(static_cast<unsigned char>(e[3])) == 'g';
}

} // namespace

int parseInputScript(std::string_view text, const char* fileName, std::FILE* errors,
                     HostVector<SScriptEvent>& events) {
    events.clear();
    int bad = 0;
    int lineNo = 0;
    size_t pos = 0;
    // Captures by reference, so it reports the line being parsed. The line is counted even when
    // there is no stream to report to.
    auto fail = [&](const char* problem, std::string_view detail) {
        ++bad;
        if (!errors) return;
        HostString quoted;
        if (!detail.empty()) {
            quoted = " '";
            quoted.append(detail.data(), detail.size());
            quoted += "'";
        }
        std::fprintf(errors, "%s:%d: %s%s (line skipped)\n", fileName ? fileName : "", lineNo,
                     problem, quoted.c_str());
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // When the last line has no newline this becomes size + 1, which still ends the loop.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') continue;

        // FRAME and VERB.
        size_t s = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        std::string_view frameWord = line.substr(s, i - s);
        while (i < line.size() && isBlank(line[i])) ++i;
        s = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        std::string_view verbWord = line.substr(s, i - s);
        std::string_view rest = line.substr(i);

        long long frame = 0;
        // The upper limit leaves room in the 32-bit frame for the + 1 that "key" adds below.
        if (!parseNumber(frameWord, 1, 0x7FFFFFFF, frame)) {
            fail("the frame must be a number from 1, not", frameWord);
            continue;
        }
        if (verbWord.empty() || verbWord[0] == '#') {
            fail("a verb is missing", {});
            continue;
        }
        const SVerbName* verb = nullptr;
        for (const SVerbName& v : VERBS)
            if (verbWord == v.name) verb = &v;
        if (!verb) {
            fail("unknown verb", verbWord);
            continue;
        }

        SScriptEvent ev{uint32_t(frame), verb->verb, 0, 0, {}, lineNo};
        // Handled before splitWords, because the text may hold blanks and '#'. With two blanks
        // after the verb, the second belongs to the text.
        if (verb->verb == eVerbChar) {
            // The text: everything after the one blank that follows the verb.
            std::string_view t = rest.empty() ? rest : rest.substr(1);
            if (t.empty()) {
                fail("char needs a text", {});
                continue;
            }
            ev.text.assign(t.data(), t.size());
            events.push_back(std::move(ev));
            continue;
        }

        std::string_view w[3];
        int n = splitWords(rest, w, 2);
        long long a = 0, b = 0;
        // A continue in here goes on with the next script line, so a rejected event never reaches
        // the push_back below.
        switch (verb->verb) {
        case -1:
        case eVerbDown:
        case eVerbUp:
            if (n != 1 || !parseNumber(w[0], 1, 511, a)) {
                fail("expects one key code from 1 to 511:", verbWord);
                continue;
            }
            ev.a = int(a);
            break;
        case eVerbMouse:
            if (n != 2 || !parseNumber(w[0], 0, 65535, a) || !parseNumber(w[1], 0, 65535, b)) {
                fail("mouse expects X and Y from 0 to 65535", {});
                continue;
            }
            ev.a = int(a);
            ev.b = int(b);
            break;
        case eVerbPress:
        case eVerbRelease:
            if (n != 1 || !parseNumber(w[0], 1, 3, a)) {
                fail("expects a button 1 (left), 2 (right) or 3 (middle):", verbWord);
                continue;
            }
            ev.a = int(a);
            break;
        case eVerbActivate:
            if (n != 1 || !parseNumber(w[0], 0, 1, a)) {
                fail("activate expects 0 or 1", {});
                continue;
            }
            ev.a = int(a);
            break;
        case eVerbClose:
            if (n != 0) {
                fail("close takes no arguments", {});
                continue;
            }
            break;
        case eVerbShot:
            if (n != 1 || !endsWithPng(w[0])) {
                fail("shot expects one file name ending in .png", {});
                continue;
            }
            ev.text.assign(w[0].data(), w[0].size());
            break;
        default:
            break;
        }
        // "10 key 30" becomes a down of key 30 at frame 10 and an up at frame 11. The down is
        // pushed as a copy, since ev is reused for the up.
        if (verb->verb == -1) {
            ev.verb = eVerbDown;
            events.push_back(ev);
            ev.verb = eVerbUp;
            ev.frame += 1;
        }
        events.push_back(std::move(ev));
    }
    // Needed even for a script written in frame order: "10 key 30" followed by "10 down 31" is
    // collected as frames 10, 11, 10. The sort must be stable to keep the script order within a
    // frame.
    std::stable_sort(
        events.begin(), events.end(),
        [](const SScriptEvent& x, const SScriptEvent& y) { return x.frame < y.frame; });
    return bad;
}

} // namespace plat
