// strlist.cpp - CStrList, the list of heap strings, and copyTabField.
#include "ui/strlist.h"

#include <algorithm>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"

namespace {

// A heap copy of text (null: ""), or null when the allocation fails.
char* heapCopy(const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(DEBUG_MALLOC(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// Column 0 of text, cut to the key buffer.
void keyOf(const char* text, char (&key)[STRLIST_KEY_SIZE]) {
    copyTabField(text ? text : "", key, sizeof key);
}

} // namespace

CStrList::CStrList() = default;

// Virtual calls made from here reach CStrList's own versions, since no derived part exists yet.
CStrList::CStrList(const CStrList& other) : CStrList() { assign(other); }

CStrList& CStrList::operator=(const CStrList& other) {
    // Assigning a list to itself must be skipped: assign frees the old items before it reads the
    // other list.
    if (this != &other) assign(other);
    return *this;
}

// A derived class has already been destroyed here, so it must free its own data in its own
// destructor.
CStrList::~CStrList() { CStrList::freeAll(); }

void CStrList::freeAll() {
    for (int i = 0; i < mCount; ++i) DEBUG_FREE(mItems[i]);
    if (mItems) DEBUG_FREE(mItems);
    // Null and zeros leave a valid empty list, which can be filled or freed again.
    mItems = nullptr;
    mCount = 0;
    mCapacity = 0;
}

void CStrList::remove(int first, int last) {
    if (first < 0 || last >= mCount || last < first) GTFO("CStrList::remove - invalid range");
    for (int i = first; i <= last; ++i) DEBUG_FREE(mItems[i]);
    const int removed = last - first + 1;
    // Closes the gap by moving pointers only. Removing 1 to 2 of 5 items moves 5 - 2 - 1 = 2
    // pointers from slot 3 to slot 1. Capacity stays, and slots past the count hold stale
    // pointers.
    std::memmove(mItems + first, mItems + last + 1, size_t(mCount - last - 1) * sizeof(char*));
    mCount -= removed;
}

void CStrList::sort(int first, int last) {
    // Tested before the range check, so that sortAll on an empty list, which passes 0 and -1, is
    // harmless.
    if (first >= last) return;
    if (first < 0 || last >= mCount) GTFO("CStrList::sort - invalid range!");
    std::sort(mItems + first, mItems + last + 1,
              [](const char* a, const char* b) { return compareFolded(a, b) < 0; });
}

void CStrList::insert(int index, const char* text) {
    if (index < 0 || index > mCount) GTFO("CStrList::insert - invalid index");
    // The first insert makes 21 slots, the 22nd makes 42. Only the pointer array may move, so text
    // may point into an item of this list.
    if (mCount + 1 > mCapacity) allocate(mCount + STRLIST_GROWTH);
    char* copy = heapCopy(text);
    if (!copy) GTFO("CStrList::insert - out of memory");
    std::memmove(mItems + index + 1, mItems + index, size_t(mCount - index) * sizeof(char*));
    mItems[index] = copy;
    ++mCount;
}

void CStrList::swap(int i, int j) {
    if (i < 0 || i >= mCount || j < 0 || j >= mCount) GTFO("CStrList::swap - invalid indices");
    std::swap(mItems[i], mItems[j]);
}

// Goes through the virtual insert, so a derived list can refuse the addition.
void CStrList::add(const char* text) { insert(mCount, text); }

void CStrList::append(const CStrList& other) { insertList(mCount, other); }

void CStrList::insertList(int index, const CStrList& other) {
    // An empty source must leave here, because allocate treats a count of 0 as fatal.
    if (other.mCount == 0) return;
    // Inserting from itself would raise the loop's bound with each insert, and the loop would not
    // end; a temporary copy holds the source still.
    if (&other == this) {
        const CStrList copy(other);
        insertList(index, copy);
        return;
    }
    allocate(mCount + other.mCount);
    for (int i = 0; i < other.mCount; ++i) insert(index + i, other.mItems[i]);
}

// Reserves slots without changing the count. A request between count and capacity does nothing. In
// an empty list mItems is null, and the reallocation makes the first array.
void CStrList::allocate(int n) {
    if (n < mCount) GTFO("CStrList::allocate - Can't shrink list!");
    if (n <= 0) GTFO("CStrList::allocate - invalid count: %d", n);
    if (mCapacity >= n) return;
    void* grown = DEBUG_REALLOC(mItems, size_t(n) * sizeof(char*));
    if (!grown) GTFO("CStrList::insert - out of memory");
    mItems = static_cast<char**>(grown);
    mCapacity = n;
}

void CStrList::removeAt(int index) { remove(index, index); }

void CStrList::sortAll() { sort(0, mCount - 1); }

// Count and order stay as they are, so data that a derived list keeps by index still belongs to
// the right item.
void CStrList::set(int index, const char* text) {
    if (index < 0 || index >= mCount) GTFO("CStrList::set - invalid index");
    // A fresh copy first: the new text may be (a part of) the old one.
    char* copy = heapCopy(text);
    if (!copy) GTFO("CStrList::set - out of memory!");
    DEBUG_FREE(mItems[index]);
    mItems[index] = copy;
}

const char* CStrList::get(int index) const {
    return index >= 0 && index < mCount ? mItems[index] : "";
}

void CStrList::getColumn(int index, char* buffer, size_t size, int column) const {
    if (!buffer || size == 0) return;
    const char* p = get(index);
    // Skips one tab per column: for column 2 of "a\tb\tc", p passes two tabs and stops at "c".
    for (int c = 0; c < column; ++c) {
        const char* tab = std::strchr(p, '\t');
        if (!tab) {
            buffer[0] = 0;
            return;
        }
        p = tab + 1;
    }
    copyTabField(p, buffer, size);
}

int CStrList::find(const char* text) const {
    for (int i = 0; i < mCount; ++i)
        if (equalFolded(mItems[i], text ? text : "")) return i;
    return -1;
}

int CStrList::findKey(const char* text) const {
    char key[STRLIST_KEY_SIZE];
    keyOf(text, key);
    for (int i = 0; i < mCount; ++i) {
        // Both sides are cut by keyOf in the same way, so "Foo\t12" matches "foo\tbar", and longer
        // keys that differ only past the cut match too.
        char itemKey[STRLIST_KEY_SIZE];
        keyOf(mItems[i], itemKey);
        if (equalFolded(itemKey, key)) return i;
    }
    return -1;
}

void CStrList::copyToClipboard() const {
    // Starts at 1 for the final zero; each item adds its length and a newline. "ab" and "c" need 1
    // + 3 + 2 = 6 bytes.
    size_t bytes = 1;
    for (int i = 0; i < mCount; ++i) bytes += std::strlen(mItems[i]) + 1;
    char* text = static_cast<char*>(DEBUG_MALLOC(bytes));
    if (!text)
        GTFO("CStrList::copyToClipboard - out of memory for %d items, %d bytes", mCount,
             int(bytes));
    char* p = text;
    for (int i = 0; i < mCount; ++i) {
        const size_t length = std::strlen(mItems[i]);
        std::memcpy(p, mItems[i], length);
        p += length;
        *p++ = '\n';
    }
    *p = 0;
    gEdTools->setClipboardText(text);
    DEBUG_FREE(text);
}

// Other must not be this list, since freeAll would empty it before the copy; operator= checks for
// that.
void CStrList::assign(const CStrList& other) {
    freeAll();
    if (other.mCount == 0) return;
    allocate(other.mCount);
    for (int i = 0; i < other.mCount; ++i) add(other.mItems[i]);
}

// The returned position does not depend on the cut, so repeated calls walk the columns: "ab\tcd"
// with size 2 stores "a" and returns "cd". After the last column it stays at the terminator and
// further calls read empty fields.
const char* copyTabField(const char* source, char* destination, size_t size) {
    const char* tab = std::strchr(source, '\t');
    const size_t length = tab ? size_t(tab - source) : std::strlen(source);
    copyStringN(destination, size, source, length);
    return tab ? tab + 1 : source + length;
}
