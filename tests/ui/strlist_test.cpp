// strlist_test.cpp - CStrList: growth by 21 slots, insertion, removal, sorting, columns, the
// case-insensitive finds, copying, the clipboard text and the fatal misuses; copyTabField.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"
#include "ui/edtools.h"
#include "ui/strlist.h"

// These tests use CStrList without any window and compare its contents through items(). Reading
// outside the list gives an empty string, while changing it with a bad index or range ends the
// program. Ranges name their first and last item, both included. Items are plain strings whose
// columns are separated by tabs, and copyTabField() takes such a string apart one field at a time.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Returns copies, so the result stays valid when the list changes afterwards.
std::vector<std::string> items(const CStrList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.getCount(); ++i) out.emplace_back(list.get(i));
    return out;
}

TEST(StrList, GrowsByTwentyOneSlots) {
    CStrList list;
    EXPECT_EQ(list.getCapacity(), 0);
    list.add("a");
    EXPECT_EQ(list.getCapacity(), 21);
    // Fills the other 20 slots of the first block. The list is then exactly full, and only the
    // 22nd item adds the next block: 21 + 21 = 42.
    for (int i = 2; i <= 21; ++i) list.add(std::to_string(i).c_str());
    EXPECT_EQ(list.getCapacity(), 21);
    list.add("22");
    EXPECT_EQ(list.getCapacity(), 42);
    EXPECT_EQ(list.getCount(), 22);
    list.allocate(30); // room already: nothing
    EXPECT_EQ(list.getCapacity(), 42);
    list.freeAll();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 0);
    list.sortAll(); // empty: nothing
}

TEST(StrList, InsertRemoveSortSwapSet) {
    CStrList list;
    list.add("delta");
    list.insert(0, "Bravo");
    list.insert(1, "alpha");
    // A null text is stored as an empty item, not skipped.
    list.add(nullptr);
    EXPECT_EQ(items(list), (std::vector<std::string>{"Bravo", "alpha", "delta", ""}));
    // Sorting ignores case. By byte value "Bravo" would come before "alpha", since B is 66 and a
    // is 97.
    list.sortAll();
    EXPECT_EQ(items(list), (std::vector<std::string>{"", "alpha", "Bravo", "delta"}));
    list.removeAt(0);
    list.swap(0, 2);
    EXPECT_EQ(items(list), (std::vector<std::string>{"delta", "Bravo", "alpha"}));
    // Sorts only items 1 and 2; "delta" stays in front although it is the largest.
    list.sort(1, 2);
    EXPECT_EQ(items(list), (std::vector<std::string>{"delta", "alpha", "Bravo"}));
    // The new text points into the item it replaces, so set() must copy it before the old text is
    // released. "alpha" from its third letter on is "pha".
    list.set(1, list.get(1) + 2); // a part of the old text
    list.set(2, nullptr);
    EXPECT_EQ(items(list), (std::vector<std::string>{"delta", "pha", ""}));
    // Removes items 0 and 1, which leaves one of three.
    list.remove(0, 1);
    EXPECT_EQ(items(list), (std::vector<std::string>{""}));
    EXPECT_STREQ(list.get(5), "");
    EXPECT_STREQ(list.get(-1), "");
}

TEST(StrList, ListsCopyAppendAndInsertIntoThemselves) {
    CStrList a;
    a.add("one");
    a.add("two");
    CStrList b(a);
    b.append(a);
    EXPECT_EQ(items(b), (std::vector<std::string>{"one", "two", "one", "two"}));
    // The source grows and shifts while it is being inserted, so the items must be taken as they
    // were before the call. The four go in after the first "one": index 1 is the copy's "one", and
    // index 5 is the old item 1, "two".
    b.insertList(1, b);
    EXPECT_EQ(items(b).size(), 8u);
    EXPECT_EQ(items(b)[1], "one");
    EXPECT_EQ(items(b)[5], "two");
    CStrList empty;
    empty.append(CStrList()); // nothing to append to nothing
    EXPECT_EQ(empty.getCount(), 0);
    b = empty;
    EXPECT_EQ(b.getCount(), 0);
    b.assign(a);
    EXPECT_EQ(items(b), items(a));
}

TEST(StrList, ColumnsAndFinds) {
    CStrList list;
    list.add("ABC\ty");
    list.add("abc");
    list.add("a\tb");
    // find() compares the whole text, so "ABC\ty" at index 0 does not match "abc".
    EXPECT_EQ(list.find("abc"), 1);
    EXPECT_EQ(list.find("ABC\tY"), 0);
    EXPECT_EQ(list.find("xyz"), -1);
    // findKey() compares only column 0 on both sides, so the differing second columns do not
    // matter. "b" is not found below because it stands in column 1.
    EXPECT_EQ(list.findKey("abc\tx"), 0);
    EXPECT_EQ(list.findKey("A"), 2);
    EXPECT_EQ(list.findKey("b"), -1);

    struct SCase {
        int index, column;
        const char* text;
    } cases[] = {{2, 0, "a"}, {2, 1, "b"}, {2, 3, ""}, {1, 1, ""}, {0, 1, "y"}, {9, 0, ""}};
    for (const SCase& c : cases) {
        // The buffer starts with junk to show that a missing column or item writes an empty string
        // and does not leave the buffer as it was.
        char column[16] = "junk";
        list.getColumn(c.index, column, sizeof column, c.column);
        EXPECT_STREQ(column, c.text) << c.index << " " << c.column;
    }
    // Columns are cut to the caller's buffer.
    list.add("longer than four\tx");
    // Five bytes hold four characters and the terminating zero.
    char small[5];
    list.getColumn(3, small, sizeof small, 0);
    EXPECT_STREQ(small, "long");

    // findKey compares 199 characters of column 0.
    const std::string key(250, 'k');
    // The two keys differ only in character 251, past the compared part, so they count as equal.
    // Four items come before this one, hence index 4.
    list.add((key + "A").c_str());
    EXPECT_EQ(list.findKey((key + "B").c_str()), 4);
}

TEST(StrList, CopyToClipboardJoinsTheItems) {
    plat::headless::reset();
    CStrList list;
    list.add("one\tx");
    list.add("two");
    list.copyToClipboard();
    // Every item is followed by a newline, the last one too, and tabs inside an item are kept.
    EXPECT_STREQ(gEdTools->getClipboardText(), "one\tx\ntwo\n");
    edtest::freeClipboardCopy();
}

TEST(StrList, TabFields) {
    char field[8];
    const char* text = "ab\tcd\t\tlonger field";
    // Each call returns where the next field starts, so the calls chain. The two tabs in a row
    // enclose an empty field that has to be reported, not skipped.
    const char* p = copyTabField(text, field, sizeof field);
    EXPECT_STREQ(field, "ab");
    p = copyTabField(p, field, sizeof field);
    EXPECT_STREQ(field, "cd");
    p = copyTabField(p, field, sizeof field);
    EXPECT_STREQ(field, "");
    p = copyTabField(p, field, sizeof field);
    // The field is cut to seven characters plus the zero, but the returned pointer still passes
    // the rest of it and stands at the end of the text.
    EXPECT_STREQ(field, "longer ");
    EXPECT_EQ(*p, 0);
}

TEST(StrList, MisuseIsFatal) {
    struct SCase {
        const char* name;
        void (*misuse)();
        const char* message;
    } cases[] = {
        {"shrink",
         [] {
             CStrList list;
             for (int i = 0; i < 10; ++i) list.add("x");
             // Ten items do not fit in five slots. Asking for less than the capacity is harmless
             // as long as the items fit, as allocate(30) on 42 slots shows above.
             list.allocate(5);
         },
         "CStrList::allocate - Can't shrink list!"},
        {"zero", [] { CStrList().allocate(0); }, "CStrList::allocate - invalid count: 0"},
        {"remove", [] { CStrList().remove(0, -1); }, "CStrList::remove - invalid range"},
        {"insert", [] { CStrList().insert(1, "x"); }, "CStrList::insert - invalid index"},
        {"sort",
         [] {
             CStrList list;
             list.add("x");
             // With one item the last valid index is 0, so a range ending at 1 is refused.
             list.sort(0, 1);
         },
         "CStrList::sort - invalid range!"},
        {"swap", [] { CStrList().swap(0, 0); }, "CStrList::swap - invalid indices"},
        {"set", [] { CStrList().set(0, "x"); }, "CStrList::set - invalid index"},
    };
    // Each misuse runs in a child process that must exit with code 1 and print the message.
    for (const SCase& c : cases)
        EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(1), c.message) << c.name;
}

} // namespace
