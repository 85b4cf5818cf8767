// picklist.h - CPickList, the modal scrolling list through which the editors offer menus and
// choices: a CStrList shown in a window as a grid of cells (several item columns side by side
// when they fit, each item's tab-separated columns aligned), with an optional scroll bar, OK and
// Cancel buttons, type-ahead search, disabled items, hot keys and a double click to choose.
//
// run is the modal form; a caller with a frame loop of its own uses start, step and draw. Items
// must be complete and in order before any is disabled or given a hot key: from then on the
// list refuses insert, remove, sort and swap. Hot keys: a pressed key code (under the key-code
// mask 127 of run) of an enabled item chooses that item; a disabled item's key does nothing; a
// list with hot keys does no type-ahead search. Misuse is fatal. Main thread only.
#pragma once

#include <cstdint>

#include "ui/edcontrols.h"
#include "ui/strlist.h"

constexpr int PICKLIST_MAX_COLUMNS = 10;
constexpr int PICKLIST_TEXT_SIZE = 100;            // button and type-ahead texts (99 characters)
constexpr uint32_t PICKLIST_DOUBLE_CLICK = 294912; // clock ticks (0.25 s)

// What every pick list shares: the item under the last click (-1 after a layout) and the clock
// ticks of that click.
struct SPickListClicks {
    int32_t lastIndex;
    uint32_t lastTime;
};
extern SPickListClicks gPickListClicks;

class CPickList : public CStrList {
public:
    CPickList();
    // freeAll; the scroll bar and buttons give up the mouse capture.
    ~CPickList() override;

    // Null empties the text (the button disappears); fatal "CPickList::setOkButtonText - too
    // long!" / "CPickList::setCancelButtonText - too long!" for 100 characters or more.
    void setOkButtonText(const char* text);
    void setCancelButtonText(const char* text);
    // How many item columns to show; 0 or less: as many as fit.
    void setColumnCount(int n);
    // Fatal "CPickList::enableItem - invalid index" outside the items.
    void enableItem(int index, int enabled);
    int isItemEnabled(int index) const;
    // A key code (-1 none) per item; fatal "CPickList::setItemHotKey - invalid index".
    void setItemHotKey(int index, int key);
    int getItemHotKey(int index) const;

    // The string list's operations, refused once flags or hot keys exist.
    void remove(int first, int last) override;
    void sort(int first, int last) override;
    void insert(int index, const char* text) override;
    void swap(int i, int j) override;
    // Frees the flags and hot keys, then the strings.
    void freeAll() override;

    // The modal list: returns the chosen index, or -1 (Escape, Cancel, or an empty list, for
    // which no window opens). flags: openWindow's (bit 0: save nothing under the window).
    int run(const char* heading, int initialSelection, int flags);
    // Lays the list out, opens its window and sets the selection (clamped).
    void start(const char* heading, int initialSelection, int flags);
    // One pass of input: the chosen index, -1 cancelled, -2 going on.
    int step();
    // Paints the window, the cells, the scroll bar, the buttons and the pointer.
    void draw();
    // The keys (virtual, for lists with keys of their own): -1 to cancel, else 0.
    virtual int handleInput();
    // The item under a screen point, or -1.
    int hitTest(int x, int y) const;
    void clampSelection();

    // Layout and state (read by owners and tests; set by start and the input).
    int32_t columnWidths[PICKLIST_MAX_COLUMNS] = {};
    int32_t columnCount = 1;
    int32_t forcedItemColumns = -1;
    char okText[PICKLIST_TEXT_SIZE] = {};
    char cancelText[PICKLIST_TEXT_SIZE] = {};
    char typeAhead[PICKLIST_TEXT_SIZE] = {};
    int32_t chosen = 0;
    int32_t rowHeight = 0;
    int32_t margin = 8;
    int32_t selection = 0;
    int32_t top = 0;
    int32_t page = 0;
    int32_t rows = 1;
    int32_t cellWidth = 0;
    int32_t itemColumns = 1;
    int32_t scrollMode = 0; // 0 none, 1 vertical (by items), 2 horizontal (by item columns)
    int32_t focus = -1;     // -1 the list, 0 OK, 1 Cancel
    CEdScrollBar scrollBar;
    CEdButton okButton, cancelButton;
    int32_t clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0; // of the window

protected:
    void layout(const char* heading, int flags);
    // Stops with the first text when items were enabled or disabled, with the second when hot
    // keys were set.
    void refuseAfterFlags(const char* enabledText, const char* hotKeyText) const;
    // The scroll bar's values from the list (position, total, visible), and back.
    void feedScrollBar();
    bool hasOk() const { return okText[0] != 0; }
    bool hasCancel() const { return cancelText[0] != 0; }

    int32_t mButtonArea = 0; // pixels at the client's bottom taken by the buttons
    int32_t mEnableCount = 0;
    int32_t* mEnabled = nullptr; // debug heap, mEnableCount entries
    int32_t mHotKeyCount = 0;
    int32_t* mHotKeys = nullptr; // debug heap, mHotKeyCount entries
};
