// edtools.h - CEditorTools: the editors' modal toolkit. A stack of at most five windows drawn
// over a saved copy of the whole screen, message and warning boxes, status lines, button choices,
// text and number prompts, a progress window with a time estimate, the editors' mouse pointer
// and the clipboard.
//
// The toolkit has no data of its own: its state is the two global records below (one toolkit
// per program), and every operation is reached through gEdTools. Every box runs its own loop
// that repaints its window, draws the pointer last and presents a frame each pass (pagePresent),
// so the editor's scene stays visible under it; every box closes its window before it returns,
// so boxes nest strictly. A box also ends, as Escape or Cancel would, when the program is
// quitting (the window was closed), so that no loop waits for input that cannot come.
//
// Fonts: every operation that measures or draws text uses gEdFont (ui/fonttable.h) and first
// stops with the fatal report "gEdFont must be set by the application." when it is null; the
// character width and line height are taken from it again at the start of each operation, so an
// application may change the font between boxes. Texts are drawn at full shade level.
//
// Texts given to the boxes are cut to the buffers named below. Misuse (no font, a sixth window,
// painting, popping or updating progress with no window open, a failed screen copy) is fatal.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "raster/screen.h"

class CStrList;
class CVector;

constexpr int EDTOOLS_MAX_WINDOWS = 5;
constexpr int EDTOOLS_MESSAGE_SIZE = 1024;     // bytes of each message buffer (1023 characters)
constexpr int EDTOOLS_HEADING_SIZE = 400;      // bytes of a window's wrapped heading
constexpr int EDTOOLS_HEADING_LINES = 20;      // lines of a wrapped heading
constexpr int EDTOOLS_HEADING_LINE_SIZE = 200; // bytes per wrapped line (199 characters)
constexpr int EDTOOLS_FILENAME_SIZE = 256;     // bytes inputFilename writes at most
constexpr uint32_t EDTOOLS_PROGRESS_REPAINT = 4718592; // clock ticks (4 s)

// The toolkit's colours: 8-bit colour indices (mapped to 16 or 32 bits per pixel through the
// screen's colour tables). setDefaultColours sets the values given.
struct SEdColours {
    int32_t windowFill;       // 0    inside of each window
    int32_t windowFrame;      // 7    outline; first line of each separator
    int32_t windowShadow;     // 7    right and bottom shadow; second separator line
    int32_t headingText;      // 251
    int32_t headingBand;      // 0    band behind the heading
    int32_t messageText;      // 255
    int32_t warningText;      // 255
    int32_t errorText;        // 255
    int32_t inputSelection;   // 4    selected text of a line editor
    int32_t inputText;        // 255
    int32_t inputCursor;      // 255
    int32_t statusText;       // 255  showStatus
    int32_t windowStatusText; // 255  windowStatus and the progress texts
    int32_t fileNameText;     // 255  labels of the file-name prompt
    int32_t fileNameAccepted; // 250  "Filename: " on the pass after Enter
    int32_t progressFill;     // 0
    int32_t progressBar;      // 4
    int32_t progressFrame;    // 255
    int32_t progressShadow;   // 255
    int32_t axisLabels;       // 255  X, Y, Z of the axis cross
    int32_t listText;         // 255  enabled pick-list items
    int32_t listDisabledText; // 248
    int32_t listSelection;    // 2    selected item's cell
    int32_t listChosen;       // 250  selected item's cell once chosen
    int32_t listSeparator;    // 7    lines between pick-list columns
    int32_t scrollTrackFill;  // 0
    int32_t scrollTrackFrame; // 7
    int32_t bevelFace;        // 7    inside of buttons, thumbs, check boxes
    int32_t buttonText;       // 0    labels, focus frame, hot-key underline
    int32_t arrow;            // 0    scroll-bar arrow glyphs
    int32_t bevelLight;       // 255  lit edges of a raised bevel
    int32_t bevelDark;        // 248  dark edges of a raised bevel
};
extern SEdColours gEdColours;

// One open window.
struct SEdWindow {
    int32_t left, top, right, bottom; // outer rectangle, screen pixels
    // What setWindow changed when the window opened; put back when it is popped.
    SClipWindow savedClip;
    int32_t savedWindowWidth, savedWindowHeight;
    SProjection savedProjection;
    char text[EDTOOLS_HEADING_SIZE]; // wrapped heading, lines joined by '\n'
    uint8_t* savedScreen;            // copy of every row, or null (flag bit 0)
    int32_t savedX, savedY, savedWidth, savedHeight;
    int32_t savedBitsPerPixel; // the copy is put back only into a screen of
                               // the same size and depth
    uint32_t progressStart;    // clock ticks when the progress window opened
    int32_t lastPercentage;    // -1 before the first repaint
    uint32_t lastRepaint;      // clock ticks of the last progress repaint
};

// The message buffers, one per kind of printf-style box.
enum EEdMessage {
    eEdMessage,
    eEdWarning,
    eEdError,
    eEdStatus,
    eEdWindowStatus,
    eEdConfirm,
    eEdYesNo,
    eEdYesAllNoCancel,
    eEdMessageKinds
};

// The toolkit's global state.
struct SEdToolsState {
    int32_t charWidth;                      // gEdFont's widest glyph
    int32_t lineHeight;                     // gEdFont's getCharBottom('j')
    int32_t windowCount;                    // 0 .. EDTOOLS_MAX_WINDOWS
    SEdWindow windows[EDTOOLS_MAX_WINDOWS]; // [n - 1]: the n-th open window
    char messages[eEdMessageKinds][EDTOOLS_MESSAGE_SIZE];
    int32_t pointerType;                 // 0 cross, 1 I-beam, 2 diagonal cross
    int32_t pointerWidth, pointerHeight; // pixels, odd
    char* clipboardCopy;                 // last clipboard text (debug heap) or null
};
extern SEdToolsState gEdToolsState;

class CEditorTools {
public:
    // Empties the window stack and sets the default colours.
    CEditorTools();
    // Pops every open window and frees the clipboard copy.
    ~CEditorTools();
    CEditorTools(const CEditorTools&) = delete;
    CEditorTools& operator=(const CEditorTools&) = delete;

    void setDefaultColours();

    // --- Windows ------------------------------------------------------------------------------
    // Pushes a window over (left, top)-(right, bottom), widened by the layout gaps and by the
    // wrapped heading `text` (null: none), and makes its client area the clip window. Flag bit
    // 0: save nothing under it. Fatal "Can't open another window!" with five open, "Out of
    // memory to open editor window." when the screen copy cannot be allocated.
    void openWindow(int left, int top, int right, int bottom, const char* text, int flags);
    // The same centred on the screen, widened to the text when a text is given.
    void openCenteredWindow(int width, int height, const char* text, int flags);
    // Copies the top window's saved screen back (nothing when it saved none).
    void paintWindowBackground();
    // Repaints the top window: background, frame, shadow and heading.
    void paintWindow();
    // The separator above a button area of `rows` button rows at the bottom of the top window.
    void paintWindowButtons(int rows);
    // paintWindowBackground, putHardwareFrame while a driver renders, popWindow.
    void closeWindow();
    // Frees the saved screen and restores the clip window and projection of before the window.
    void popWindow();
    // While the hardware driver renders: copy its frame into the software rows / back.
    void grabHardwareFrame();
    void putHardwareFrame();

    // --- Boxes --------------------------------------------------------------------------------
    // A box with the heading "Message", "Warning" or "Error"; waits for a key or a click on OK.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void messageBox(const char* heading, const char* text, int colour);
    // Clears the frame, draws the line centred on the screen and presents; does not wait.
    void showStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Repaints the top window with the line at its client area's top left and presents.
    void windowStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Opens a centred window, 4/5 of the screen wide and one line high, headed by the text;
    // the caller closes it.
    void showText(const char* text);
    // One button per string of the list ('^' marks the next character as the button's hot key;
    // the list's strings are replaced by their texts without it). Returns the button chosen or
    // -1 (Escape, or a null or empty list, for which no window opens).
    int choose(const char* text, CStrList* list, int vertical);
    // 1 when the first of two vertical buttons ("Yes, I know ...") is chosen, else 0.
    int confirm(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "^Yes" / "^No": 1 for yes, else 0.
    int askYesNo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "^Yes", "Yes to ^All", "^No", "^Cancel": 1, 2, 0, -1 (also -1 for Escape).
    int askYesAllNoCancel(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The editors' question before unsaved work is left: "Save changes?" over the vertical
    // buttons "[Y]es, Accept changes and write changes to <target>" and "[N]o, Abort changes and
    // don't save anything I've changed" (target: "ground type file", "set file"). 1 yes, 0 no,
    // -1 Escape.
    int askSaveChanges(const char* target);

    // --- Text and number prompts (1 accepted, 0 cancelled; a cancel leaves the value) ---------
    // Flag bit 0: start from the buffer's text. size: the buffer's size in bytes (the line
    // editor keeps at most 298 characters).
    int inputString(const char* prompt, char* buffer, int size, int flags);
    int inputHiddenString(const char* prompt, char* buffer, int size, int flags);
    // Flag bit 0: show the current value first. Typed numbers are read in the "C" locale; an
    // answer that is not a number, or whose value is out of the type's range, asks again after
    // an error box, and so does a value outside min .. max with checkRange.
    int inputInt(const char* prompt, int* value, int checkRange, int min, int max, int flags);
    int inputFloat(const char* prompt, float* value, int checkRange, float min, float max,
                   int flags);
    int inputDouble(const char* prompt, double* value, int checkRange, double min, double max,
                    int flags);
    // Three numbers separated by runs of blanks and commas.
    int inputVector(const char* prompt, CVector* vector, int flags);
    // A file name of at most 19 characters, upper case, without '\', ':', '/' or blanks; the
    // default extension is added when the name has no '.'. buffer must hold
    // EDTOOLS_FILENAME_SIZE bytes. Escape empties the buffer and returns 0.
    int inputFilename(const char* prompt, const char* directory, const char* defaultExtension,
                      char* buffer, int flags);

    // --- File choosers ------------------------------------------------------------------------
    // A pick list of the files matching the pattern in the folder, from the mounted archives
    // and the disk (ui/filelist.h). Flag bit 0: the list starts on the file whose name and
    // extension equal path. A choice puts the file's name and extension (no folder) into path
    // (MAX_PATH_SIZE bytes) and returns 1; Escape returns 0 and leaves path. Without a match the
    // error box "No files found" (translated) and 0.
    int chooseFile(const char* title, const char* folder, const char* pattern, char* path,
                   int flags);
    // A folder browser headed "<title>\n<folder>", starting in the program folder: the files
    // matching the pattern (null: "*.*"), then the folders ("..\t\t(DIR)" first among them) and
    // "(Change Path)", which asks for a folder (a program path, '/' counting as '\', absolute
    // or relative to the one shown). The browser keeps its folder itself; the process's current
    // folder never changes. Flag bit 0: start in path's folder (and in path itself when it is a
    // folder) with path's name preselected. A file choice puts its absolute program path
    // (backslashes, no drive, the names as shown) into path (MAX_PATH_SIZE bytes) and returns
    // 1; Escape returns 0.
    int browseForFile(const char* title, const char* pattern, char* path, int flags);

    // --- Progress -----------------------------------------------------------------------------
    // A centred window half the screen wide and six lines high headed by the title, showing 0 %.
    void openPercentageWindow(const char* title);
    // Shows done of total with a bar and, after 5 s, an estimate of the time left; repaints only
    // when the percentage changed or 4 s passed. Fatal with no window open. The caller closes
    // the window with closeWindow.
    void updatePercentageWindow(float done, float total);

    // --- Pointer and clipboard ----------------------------------------------------------------
    // Type 0 cross, 1 I-beam, 2 diagonal cross; 0 or less for the size takes the default. Fatal
    // "CEditorTools::setMousePointerType - invalid type!" for any other type.
    void setMousePointerType(int type, int height, int width);
    // The pointer at the mouse position in pointerColour; pixels off the screen are skipped, and
    // with clipToWindow also those outside the clip window.
    void drawMousePointer(int clipToWindow);
    // The palette index nearest to black, white, green or magenta, cycling with the clock.
    int pointerColour();
    // --- 3D markers, through the fixed-point pipeline in the current model frame -------------
    // Float positions enter multiplied by 256, angles in radians by 65536 / 2 pi, each taken to
    // the nearest integer. The markers use the vertex pool's slots 0 to 3.
    // An axis cross from the origin, size long, with the labels X, Y, Z at the visible ends.
    void drawCross3D(float size, int colour);
    // The axis cross placed at position, turned by angles (pitch x, heading y, bank z).
    void drawCrossAt(float size, int colour, const CVector& position, const CVector& angles);
    // A line in the current colour from `from` a fifth of the way towards `to`.
    void drawTick3D(const CVector& from, const CVector& to);
    // The corner brackets (a fifth of each edge) of the box between two corners.
    void drawBox3D(const CVector& corner1, const CVector& corner2, int colour);
    // drawBox3D of the box of these extents centred on the origin.
    void drawCube3D(const CVector& size, int colour);
    // drawCrossMarker at the projection of a position, when it is visible.
    void drawCrossMarkerAt(const CVector& position, int size);
    // An X of two diagonals, 2 x size + 1 pixels across, in the current colour; pixels off the
    // screen or outside the clip window are skipped.
    void drawCrossMarker(int x, int y, int size);
    // A diamond outline (corners size pixels left, right, above and below) at the projection of
    // a position, when it is visible, in the current colour; pixels off the screen or outside the
    // clip window are skipped.
    void drawDiamondAt(const CVector& position, int size);

    // --- Heap report --------------------------------------------------------------------------
    // The debug allocator's live blocks as "Blocks: %d Total: %.1fk Max: %.1fk", "Heap is
    // empty." without any, or "Memory corruption detected!" when a block is damaged (the
    // program goes on). Cut to size bytes.
    void heapReport(char* buffer, size_t size);

    // Puts the text (null: "") on the clipboard and keeps a copy.
    void setClipboardText(const char* text);
    // The clipboard's text (kept in the copy), or the previous copy when the clipboard cannot
    // be read, or "" when there is none. Valid until the next clipboard call.
    const char* getClipboardText();
};

// The program's toolkit.
extern CEditorTools* const gEdTools;

// An editor's way out while it holds unsaved work (Escape, or the window closed): the question
// askSaveChanges(target). Yes runs `save` (true once the work was written), No gives the work
// up; both then return true (the editor may leave). Escape, or a save that did not write,
// returns false (the editor stays). While the program is quitting the question waits for its
// answer and comes again until the work is saved or given up (through CQuitPostponed).
bool mayLeaveUnsavedWork(const char* target, const std::function<bool()>& save);

// While it lives, a quit that closing the window asked for waits: the program reads as not
// quitting, so that the boxes of an editor's way out (whether to save, the file name to save
// under) wait for their answers; when it ends, the quit stands again. Nests.
class CQuitPostponed {
public:
    CQuitPostponed();
    ~CQuitPostponed();
    CQuitPostponed(const CQuitPostponed&) = delete;
    CQuitPostponed& operator=(const CQuitPostponed&) = delete;
    // True when the program was quitting as it began.
    bool quitting() const { return mQuitting != 0; }

private:
    int32_t mQuitting;
};
