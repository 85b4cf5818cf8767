// scripttext.cpp - the script editor panel's text model: columns and character indexes (tabs to
// multiples of 8), the edit actions with the selection and the clipboard, search, the names the
// mission editor inserts, the syntax check with its missing sounds, and saving.
#include <algorithm>
#include <cstring>
#include <string>

#include "actors/script.h"
#include "editors/missions/scripttemplates.h"
#include "foundation/gtfo.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int TAB_COLUMNS = 8;

// A tab moves to the next multiple of TAB_COLUMNS, so it is one to eight columns wide: from column
// 5 it leads to 8, from column 8 to 16. Every other character takes one column.
int nextColumn(int column, char c) {
    return c == '\t' ? (column / TAB_COLUMNS + 1) * TAB_COLUMNS : column + 1;
}

// Gives "" outside the text, because the cursor and the selection may stand on lines after the
// last one.
std::string lineText(const CScript& script, int y) {
    return y >= 0 && y < script.text.getCount() ? script.text.get(y) : "";
}

void trimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// A normalised selection: first and last position (line, display column).
struct SSelection {
    // Columns are display columns, not character indexes; the last position is exclusive, so the
    // character standing there is not selected.
    int firstLine, firstColumn, lastLine, lastColumn;
};

// An anchorLine of -1 means no anchor. An anchor that coincides with the cursor counts as no
// selection either.
bool hasSelection(const SScriptEditor& e) {
    return e.anchorLine >= 0 && (e.anchorLine != e.cursorLine || e.anchorColumn != e.cursorColumn);
}

// Needs hasSelection() to be true. The cursor may lie before or after the anchor, so the two ends
// are swapped when the cursor comes first.
SSelection selection(const SScriptEditor& e) {
    SSelection s = {e.anchorLine, e.anchorColumn, e.cursorLine, e.cursorColumn};
    if (e.cursorLine < e.anchorLine ||
        (e.cursorLine == e.anchorLine && e.cursorColumn < e.anchorColumn))
        s = {e.cursorLine, e.cursorColumn, e.anchorLine, e.anchorColumn};
    return s;
}

} // namespace

// Finds the character whose columns include x; a column inside a tab gives the tab's own index.
// Past the end each column counts as one more character, so the result can exceed the line's
// length. For a line of "a", a tab and "b", x 5 gives 1, x 8 gives 2 and x 12 gives 3 + (12 - 9) =
// 6.
int CScript::editorX2Index(int x, int y) {
    if (y < 0) GTFO("CScript::editorX2Index - invalid y");
    const std::string line = lineText(*this, y);
    int column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const int next = nextColumn(column, line[i]);
        if (x < next) return static_cast<int>(i);
        column = next;
    }
    return static_cast<int>(line.size()) + std::max(0, x - column);
}

// Counterpart of editorX2Index, with the same rule of one column per character past the end. Going
// from column to index and back snaps a column inside a tab to the tab's start: with "a", a tab
// and "b", column 5 becomes index 1 and then column 1.
int CScript::editorIndex2X(int index, int y) {
    if (y < 0) GTFO("CScript::editorIndex2X - invalid y");
    const std::string line = lineText(*this, y);
    int column = 0;
    for (int i = 0; i < index; ++i)
        column = i < static_cast<int>(line.size())
                     ? nextColumn(column, line[static_cast<size_t>(i)])
                     : column + 1;
    return column;
}

// Stores editor.lineBuffer as line y, so callers fill the buffer first. Empty lines are added up
// to y when the text is shorter, which lets edits happen on the lines the cursor can reach after
// the text.
void CScript::editorPutLine(int y) {
    if (y < 0 || y >= text.getCount() + 10) GTFO("CScript::editorPutLine - invalid line number");
    while (text.getCount() <= y) text.add("");
    text.set(y, editor.lineBuffer.c_str());
    // Only ever raised here; shortening the longest line leaves the value as it was.
    editor.longestLine =
        std::max(editor.longestLine, editorIndex2X(static_cast<int>(editor.lineBuffer.size()), y));
}

namespace {

// The line's text with blanks up to the character index.
std::string padded(const std::string& line, size_t index) {
    // Never shortens the line. One blank per missing character agrees with editorX2Index, which
    // counts one character per column past the end.
    std::string out = line;
    if (out.size() < index) out.append(index - out.size(), ' ');
    return out;
}

// Brings the cursor within the text and scrolls it into view.
void settle(CScript& s) {
    SScriptEditor& e = s.editor;
    // The cursor may stand up to two lines beyond the last existing one (index count + 1), which
    // is why the scroll total below is count + 2.
    e.cursorLine = std::clamp(e.cursorLine, 0, s.text.getCount() + 1);
    e.cursorColumn = std::max(e.cursorColumn, 0);
    e.vScroll.total = s.text.getCount() + 2;
    // At least 1: with a height of 0 the scrolling below would set the position to cursorLine + 1,
    // beyond the cursor.
    e.vScroll.visible = std::max(e.visibleLines, 1);
    if (e.cursorLine < e.vScroll.position) e.vScroll.position = e.cursorLine;
    if (e.cursorLine >= e.vScroll.position + e.vScroll.visible)
        e.vScroll.position = e.cursorLine - e.vScroll.visible + 1;
    e.hScroll.visible = std::max(e.visibleColumns, 1);
    // Includes the cursor's column, since the cursor can stand to the right of the longest line.
    e.hScroll.total = std::max(e.longestLine, e.cursorColumn + 1);
    if (e.cursorColumn < e.hScroll.position) e.hScroll.position = e.cursorColumn;
    if (e.cursorColumn >= e.hScroll.position + e.hScroll.visible)
        e.hScroll.position = e.cursorColumn - e.hScroll.visible + 1;
}

// Deletes the selection (action 15); nothing without one.
void deleteSelection(CScript& s) {
    SScriptEditor& e = s.editor;
    if (!hasSelection(e)) {
        // Without this, an anchor equal to the cursor would turn into a selection as soon as the
        // following edit moves the cursor.
        e.anchorLine = -1;
        return;
    }
    const SSelection sel = selection(e);
    // Both indexes and the last line's text are taken before anything is removed, because the
    // removal shifts the lines they refer to.
    const size_t start = static_cast<size_t>(s.editorX2Index(sel.firstColumn, sel.firstLine));
    const size_t end = static_cast<size_t>(s.editorX2Index(sel.lastColumn, sel.lastLine));
    const std::string last = lineText(s, sel.lastLine);
    // Keeps what precedes the selection on the first line and what follows it on the last. With
    // "abcd" and "efgh" selected from index 2 to index 1 of the next line, "ab" and "fgh" become
    // "abfgh".
    std::string joined = padded(lineText(s, sel.firstLine), start).substr(0, start);
    if (end < last.size()) joined += last.substr(end);
    // The selection may end on a line after the text, so the removal stops at the last existing
    // line.
    const int lastExisting = std::min(sel.lastLine, s.text.getCount() - 1);
    if (lastExisting > sel.firstLine) s.text.remove(sel.firstLine + 1, lastExisting);
    e.lineBuffer = joined;
    s.editorPutLine(sel.firstLine);
    e.cursorLine = sel.firstLine;
    e.cursorColumn = s.editorIndex2X(static_cast<int>(start), sel.firstLine);
    e.anchorLine = -1;
}

// Joins the selected parts with line feeds, none after the last one. Without a selection the
// clipboard keeps its contents.
void copySelection(CScript& s) {
    SScriptEditor& e = s.editor;
    if (!hasSelection(e)) return;
    const SSelection sel = selection(e);
    std::string out;
    for (int y = sel.firstLine; y <= sel.lastLine; ++y) {
        const std::string line = lineText(s, y);
        const size_t from =
            y == sel.firstLine ? static_cast<size_t>(s.editorX2Index(sel.firstColumn, y)) : 0;
        const size_t to = y == sel.lastLine
                              ? static_cast<size_t>(s.editorX2Index(sel.lastColumn, y))
                              : line.size();
        // Only the selection's last line can be padded here. A selection within one line past its
        // end therefore copies blanks: with 3 characters and indexes 5 to 8, three blanks result.
        const std::string part = padded(line, to).substr(0, to);
        if (from < part.size()) out += part.substr(from);
        if (y != sel.lastLine) out += '\n';
    }
    gEdTools->setClipboardText(out.c_str());
}

// Inserts text at the cursor (line feeds split lines, carriage returns ignored); the cursor goes
// after it. Refused (false) when a line would exceed the line buffer.
bool insertAtCursor(CScript& s, const std::string& inserted) {
    SScriptEditor& e = s.editor;
    // Starts with one empty piece, so text without a line feed, or empty text, still gives a piece
    // to put back.
    std::vector<std::string> pieces(1);
    for (char c : inserted) {
        if (c == '\r') continue;
        if (c == '\n')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    const size_t index = static_cast<size_t>(s.editorX2Index(e.cursorColumn, e.cursorLine));
    const std::string line = padded(lineText(s, e.cursorLine), index);
    const std::string head = line.substr(0, index), tail = line.substr(index);
    // The head must be joined before endIndex is measured and the tail after it, so that endIndex
    // marks the end of the inserted text even with a single piece. Inserting "x", a line feed and
    // "y" at index 2 of "abcd" gives "abx" and "ycd", with endIndex 1.
    pieces.front() = head + pieces.front();
    const size_t endIndex = pieces.back().size();
    pieces.back() += tail;
    // All pieces are checked before the text is touched, so a refusal leaves both text and cursor
    // unchanged.
    for (const std::string& piece : pieces)
        if (piece.size() > static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) return false;
    while (s.text.getCount() < e.cursorLine) s.text.add("");
    for (size_t n = 0; n < pieces.size(); ++n) {
        const int y = e.cursorLine + static_cast<int>(n);
        // The first piece overwrites the cursor's line, whose tail has moved to the last piece;
        // each further piece needs a new line of its own.
        if (n > 0) s.text.insert(y, "");
        e.lineBuffer = pieces[n];
        s.editorPutLine(y);
    }
    e.cursorLine += static_cast<int>(pieces.size()) - 1;
    e.cursorColumn = s.editorIndex2X(static_cast<int>(endIndex), e.cursorLine);
    return true;
}

} // namespace

// Runs one edit action on the text, cursor and selection. Cases may leave the cursor out of range,
// as the line movements do, because settle() at the end clamps it and scrolls.
void CScript::editorAction(int action, int parameter) {
    SScriptEditor& e = editor;
    if (action < 0 || action > 18)
        GTFO("CScript::editorAction - unknown action: %d parm %d", action, parameter);
    if (action <= 9) {
        // Movements: parameter non-zero extends the selection from the old place.
        if (parameter) {
            // The anchor is set only when there is none, so repeated extending movements keep the
            // place where the selection began.
            if (e.anchorLine < 0) {
                e.anchorLine = e.cursorLine;
                e.anchorColumn = e.cursorColumn;
            }
        } else {
            e.anchorLine = -1;
        }
        e.blink = 0;
    }
    // Describes the cursor's line before the action. Cases that call deleteSelection() must not
    // use line or lineEnd afterwards, as both may be out of date.
    const std::string line = lineText(*this, e.cursorLine);
    const int lineEnd = editorIndex2X(static_cast<int>(line.size()), e.cursorLine);
    switch (action) {
    case 0:
        if (e.cursorColumn == 0) break;
        // Past the line's end there are no characters to step over, so the cursor moves by
        // columns. Within the line it moves by characters, crossing a tab in one step.
        if (e.cursorColumn > lineEnd)
            --e.cursorColumn;
        else
            e.cursorColumn =
                editorIndex2X(editorX2Index(e.cursorColumn, e.cursorLine) - 1, e.cursorLine);
        break;
    case 1:
        ++e.cursorColumn;
        break;
    case 2:
        --e.cursorLine;
        break;
    case 3:
        ++e.cursorLine;
        break;
    case 4:
        e.cursorLine -= e.visibleLines;
        // The view moves by the same amount as the cursor, which keeps the cursor's row on the
        // screen unless an end of the text is reached.
        e.vScroll.position = std::max(0, e.vScroll.position - e.visibleLines);
        break;
    case 5:
        e.cursorLine += e.visibleLines;
        e.vScroll.position += e.visibleLines;
        break;
    case 6:
        e.cursorColumn = 0;
        break;
    case 7:
        e.cursorColumn = lineEnd;
        break;
    case 8:
        e.cursorLine = e.cursorColumn = 0;
        break;
    case 9:
        e.cursorLine = text.getCount() + 1;
        e.cursorColumn = 0;
        break;
    case 10:
    case 11:
        break;
    case 12:
        // Copying must come first, since the deletion removes both the text and the anchor.
        copySelection(*this);
        deleteSelection(*this);
        break;
    case 13:
        copySelection(*this);
        break;
    case 14: {
        // Deleting first moves the cursor to the start of the old selection, which is where the
        // clipboard text then goes.
        deleteSelection(*this);
        const char* clip = gEdTools->getClipboardText();
        insertAtCursor(*this, clip ? clip : "");
        break;
    }
    case 15:
        deleteSelection(*this);
        break;
    case 16: {
        e.anchorLine = -1;
        const int index = editorX2Index(e.cursorColumn, e.cursorLine);
        // Past the line's end only the cursor moves back; the text does not change.
        if (e.cursorColumn > lineEnd) {
            --e.cursorColumn;
        } else if (index > 0) {
            e.lineBuffer = line;
            e.lineBuffer.erase(static_cast<size_t>(index) - 1, 1);
            editorPutLine(e.cursorLine);
            // The column is computed again from the index, because the removed character may have
            // been a tab.
            e.cursorColumn = editorIndex2X(index - 1, e.cursorLine);
        } else if (e.cursorLine > 0 && e.cursorLine < text.getCount()) {
            // At the start of a line it is appended to the one above: "ab" and "cd" become "abcd"
            // with the cursor at column 2. Nothing happens if the result would exceed
            // SCRIPT_EDITOR_LINE_MAX.
            const std::string previous = lineText(*this, e.cursorLine - 1);
            if (previous.size() + line.size() > static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) break;
            e.lineBuffer = previous + line;
            editorPutLine(e.cursorLine - 1);
            text.removeAt(e.cursorLine);
            --e.cursorLine;
            e.cursorColumn = editorIndex2X(static_cast<int>(previous.size()), e.cursorLine);
        } else if (e.cursorLine > 0) {
            // The cursor is on a line after the text, so there is nothing to join and it only goes
            // to the end of the line above.
            --e.cursorLine;
            e.cursorColumn =
                editorIndex2X(static_cast<int>(lineText(*this, e.cursorLine).size()), e.cursorLine);
        }
        break;
    }
    case 17: {
        e.anchorLine = -1;
        const size_t index = static_cast<size_t>(editorX2Index(e.cursorColumn, e.cursorLine));
        if (index < line.size()) {
            e.lineBuffer = line;
            e.lineBuffer.erase(index, 1);
            editorPutLine(e.cursorLine);
        } else if (e.cursorLine + 1 < text.getCount()) {
            const std::string next = lineText(*this, e.cursorLine + 1);
            if (index + next.size() > static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) break;
            // Blanks fill the gap up to the cursor, so the next line's text begins where the
            // cursor stands: "ab" with the cursor at column 4 and "cd" give "ab", two blanks and
            // "cd".
            e.lineBuffer = padded(line, index) + next;
            editorPutLine(e.cursorLine);
            text.removeAt(e.cursorLine + 1);
        }
        break;
    }
    case 18:
        // Outside insert mode the line is not split; the cursor just goes to the start of the next
        // one.
        if (!e.insertMode) {
            e.anchorLine = -1;
            ++e.cursorLine;
            e.cursorColumn = 0;
            break;
        }
        deleteSelection(*this);
        insertAtCursor(*this, "\n");
        break;
    }
    settle(*this);
}

// Searches without regard to ASCII case and wraps around the ends of the text. A match at the
// starting column itself counts. The match becomes the selection, with the cursor at its start and
// the anchor at its end. On failure, also for an empty search text, only the status changes.
int CScript::editorSearch(int column, int line, int backwards) {
    SScriptEditor& e = editor;
    const size_t wanted = std::strlen(e.searchText);
    const int count = text.getCount();
    auto matchAt = [&](const std::string& s, size_t at) {
        for (size_t k = 0; k < wanted; ++k)
            if (foldAscii(static_cast<unsigned char>(s[at + k])) !=
                foldAscii(static_cast<unsigned char>(e.searchText[k])))
                return false;
        return true;
    };
    int y = line;
    int start = -1; // the character index to start at; -1: the whole line
    if (column < 0) {
        // Begins at the end of the previous line.
        y = line - 1;
    } else {
        start = editorX2Index(column, std::max(line, 0));
    }
    if (wanted > 0 && count > 0) {
        // More rounds than there are lines, so that after wrapping the starting line is visited
        // again, this time whole, and a match on the other side of the starting column is found
        // too.
        for (int visited = 0; visited < count + 2; ++visited) {
            if (y < 0) y = count - 1;
            if (y >= count) y = 0;
            const std::string s = text.get(y);
            // Also keeps the unsigned subtraction below from wrapping around on lines shorter than
            // the search text.
            if (s.size() >= wanted) {
                const int last = static_cast<int>(s.size() - wanted);
                // The match nearest the start in the search's direction.
                const int step = backwards ? -1 : 1;
                // A backward start is limited to the last place where the text still fits: with 10
                // characters and a search text of 3, a start of 9 becomes 7. A forward start
                // beyond that place skips the line.
                int at = backwards ? (start < 0 ? last : std::min(start, last)) : std::max(start, 0);
                for (; at >= 0 && at <= last; at += step) {
                    if (!matchAt(s, static_cast<size_t>(at))) continue;
                    e.cursorLine = y;
                    e.cursorColumn = editorIndex2X(at, y);
                    e.anchorLine = y;
                    e.anchorColumn = editorIndex2X(at + static_cast<int>(wanted), y);
                    e.status = std::string("Found ") + e.searchText;
                    settle(*this);
                    return 1;
                }
            }
            start = -1;
            y += backwards ? -1 : 1;
        }
    }
    e.status = std::string("Can't find ") + e.searchText;
    return 0;
}

// With the cursor on a parameter of a recognised command, the text replaces that parameter's value
// and the rest of the line is rebuilt from the parsed pieces. Otherwise it is inserted at the
// cursor.
void CScript::editorInsertText(const char* inserted) {
    SScriptEditor& e = editor;
    const std::string line = lineText(*this, e.cursorLine);
    const int index = editorX2Index(e.cursorColumn, e.cursorLine);
    SCmdParse parse;
    const int n =
        index <= static_cast<int>(line.size())
            ? parse.bestParse(line.c_str(), index, gCommandTemplates, SCRIPT_COMMAND_TEMPLATES)
            : -1;
    e.anchorLine = -1;
    if (n >= 0 && std::strlen(inserted) <= static_cast<size_t>(CMDPARM_VALUE_MAX)) {
        copyString(parse.parms[n].value, sizeof parse.parms[n].value, inserted);
        std::string rebuilt;
        parse.buildLine(rebuilt);
        // A rebuilt line that is too long is dropped and the old line stays.
        if (rebuilt.size() <= static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX)) {
            e.lineBuffer = rebuilt;
            editorPutLine(e.cursorLine);
            // parmEnd() is asked after the value was replaced, so the cursor lands behind the new
            // value.
            e.cursorColumn = editorIndex2X(parse.parmEnd(n), e.cursorLine);
        }
    } else {
        insertAtCursor(*this, inserted);
    }
    settle(*this);
}

// Shows either the first error reported, with the cursor moved to its line, or the state of the
// sound files. Missing sounds are looked at only when there is no error.
void CScript::editorSyntaxCheck() {
    SScriptEditor& e = editor;
    buildStatements();
    int line = 0;
    const char* error = syntaxCheck(&line);
    if (error) {
        e.cursorLine = line;
        e.cursorColumn = 0;
        e.anchorLine = -1;
        e.status = error;
        settle(*this);
        return;
    }
    std::vector<std::string>& missing = gScriptShared.missingSounds;
    if (missing.empty()) {
        e.status = "Syntax check OK.";
        return;
    }
    e.status = std::to_string(missing.size()) + " sound files missing.";
    CPickList list;
    for (const std::string& name : missing) list.add(name.c_str());
    list.run("The following sound files are missing.", 0, 0);
    // The list is shared through gScriptShared, and missing is a reference to it; emptying it
    // keeps names already shown from staying there.
    missing.clear();
}

// Returns 1 only after commit() has succeeded. An empty text gives 0 without a message and without
// opening the file.
int CScript::editorSave(const char* name) {
    if (text.getCount() == 0) return 0;
    CSafeSave save("world", name);
    std::FILE* file = save.open("w");
    if (!file) {
        gEdTools->error("Can't create world\\%s", name);
        return 0;
    }
    for (int y = 0; y < text.getCount(); ++y) {
        std::string line = text.get(y);
        // Trailing blanks are cut from a copy, so the text in the editor keeps them. The cursor's
        // line is written as it stands.
        if (y != editor.cursorLine) trimRight(line);
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
    }
    if (!save.commit()) {
        gEdTools->error("Can't write world\\%s", name);
        return 0;
    }
    return 1;
}
