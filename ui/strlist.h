// strlist.h - CStrList, the growable list of heap strings with which the editors build menus,
// file lists and choices, and copyTabField.
//
// Each item is a heap copy of its text (debug allocator), owned by the list from insertion to
// removal or freeAll. An item may hold several columns separated by tab characters (column 0
// first); a missing column reads as empty. The operations that add, remove, sort or free are
// virtual, so that they work on a pick list (ui/picklist.h) too. Invalid indices and ranges and
// failed allocations are fatal reports. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int STRLIST_GROWTH = 21;    // slots added when the list is full: count + 21
constexpr int STRLIST_KEY_SIZE = 200; // bytes in which findKey compares column 0

class CStrList {
public:
    CStrList();
    // assign(other).
    CStrList(const CStrList& other);
    CStrList& operator=(const CStrList& other);
    // freeAll.
    virtual ~CStrList();

    // Frees every string and the item array; count and capacity become 0.
    virtual void freeAll();
    // Frees items first .. last (both included) and closes the gap. Fatal "CStrList::remove -
    // invalid range" unless 0 <= first <= last < count.
    virtual void remove(int first, int last);
    // Sorts items first .. last by a case-insensitive comparison of the whole item (equal items
    // keep no defined order); nothing when first >= last. Fatal "CStrList::sort - invalid
    // range!" for a range outside the items.
    virtual void sort(int first, int last);
    // Inserts a copy of text (null: "") before item index (count appends); a full list grows to
    // count + 21 slots. Fatal "CStrList::insert - invalid index", "CStrList::insert - out of
    // memory".
    virtual void insert(int index, const char* text);
    // Exchanges two items. Fatal "CStrList::swap - invalid indices".
    virtual void swap(int i, int j);

    void add(const char* text);         // insert(count, text)
    void append(const CStrList& other); // insertList(count, other)
    // Copies of the other list's items, in order, from index on (the other list may be this).
    void insertList(int index, const CStrList& other);
    // Room for n items. Fatal "CStrList::allocate - Can't shrink list!" below the count,
    // "CStrList::allocate - invalid count: %d" for n <= 0; nothing when there is room already.
    void allocate(int n);
    void removeAt(int index); // remove(index, index)
    void sortAll();           // sort(0, count - 1)
    // Replaces an item's text (null: ""). Fatal "CStrList::set - invalid index",
    // "CStrList::set - out of memory!".
    void set(int index, const char* text);
    // The item's text, valid until the item is replaced or removed or the list freed; "" for an
    // index outside the items.
    const char* get(int index) const;
    int getCount() const { return mCount; }
    int getCapacity() const { return mCapacity; }
    // Column `column` of the item into buffer (size bytes; cut to fit); "" when the item has
    // fewer columns.
    void getColumn(int index, char* buffer, size_t size, int column) const;
    // The first item equal to text without regard to case, or -1.
    int find(const char* text) const;
    // The first item whose column 0 equals column 0 of text without regard to case (both cut
    // to 199 characters), or -1.
    int findKey(const char* text) const;
    // Every item followed by '\n', as one text on the clipboard. Fatal "CStrList::copyToClipboard
    // - out of memory for %d items, %d bytes".
    void copyToClipboard() const;
    // freeAll, then copies of the other list's items.
    void assign(const CStrList& other);

protected:
    int32_t mCount = 0;
    int32_t mCapacity = 0;   // never shrinks except through freeAll
    char** mItems = nullptr; // mCapacity slots
};

// Copies source up to a tab or the end into destination (size bytes; cut to fit) and returns
// the position after the tab (the end of source when there is none).
const char* copyTabField(const char* source, char* destination, size_t size);
