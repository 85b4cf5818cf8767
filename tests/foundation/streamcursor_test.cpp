// streamcursor_test.cpp - the text reader's cursor: the characters of a stream taken through it
// as the stream gives them, whatever its buffer, and the stream left right after them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/streamcursor.h"
#include "tests/support/textdamage.h"

namespace {

const size_t BUFFER_SIZES[] = {0, 1, 2, 3, 5, 8, 4096};

} // namespace

TEST(StreamCursor, TakesWhatTheStreamGivesAndLeavesItThere) {
    const std::string text = "ab\n  \t\r\n\vcd  line one\nline two\n\nx";
    for (size_t size : BUFFER_SIZES) {
        textdamage::CBufferedStream s(text, size);
        ASSERT_NE(s.stream, nullptr);
        {
            CStreamCursor in(s.stream);
            EXPECT_EQ(in.peek(), 'a') << size;
            EXPECT_EQ(in.take(), 'a') << size;
            EXPECT_TRUE(in.skipLine()) << size; // "b\n"
            EXPECT_EQ(in.peekAfterSpace(), 'c') << size;
            EXPECT_EQ(in.takeAfterSpace(), 'c') << size;
            EXPECT_EQ(in.takeAfterSpace(), 'd') << size;
        }
        // The stream stands after the cursor's characters; a new cursor goes on from the
        // stream's own reads.
        EXPECT_EQ(std::fgetc(s.stream), ' ') << size;
        {
            CStreamCursor in(s.stream);
            EXPECT_EQ(in.peekAfterSpace(), 'l') << size;
            std::string line;
            for (int c; (c = in.take()) != '\n';) line += char(c);
            EXPECT_EQ(line, "line one") << size;
            in.commit();
            EXPECT_EQ(std::fgetc(s.stream), 'l') << size; // read past the cursor ...
            EXPECT_EQ(std::ungetc('l', s.stream), 'l') << size;
        }
        {
            CStreamCursor in(s.stream); // ... and given back before the next one
            const char* text = nullptr;
            size_t length = 0;
            if (in.takeLineInPlace(&text, &length))
                EXPECT_EQ(std::string(text, length), "line two") << size;
            else
                EXPECT_TRUE(in.skipLine()) << size; // the line was not whole in the buffer
            EXPECT_TRUE(in.skipLine()) << size;     // the empty line
            EXPECT_EQ(in.take(), 'x') << size;
            EXPECT_FALSE(in.skipLine()) << size;
            EXPECT_EQ(in.peek(), EOF) << size;
            EXPECT_EQ(in.takeAfterSpace(), EOF) << size;
        }
        EXPECT_EQ(std::fgetc(s.stream), EOF) << size;
    }
}

TEST(StreamCursor, WindowScansInPlaceWithoutTaking) {
    for (size_t size : BUFFER_SIZES) {
        textdamage::CBufferedStream s("0123456789", size);
        ASSERT_NE(s.stream, nullptr);
        std::string seen;
        {
            CStreamCursor in(s.stream);
            size_t count = 0;
            for (const char* at; (at = in.window(&count)), count > 0;) {
                EXPECT_EQ(in.peek(), at[0]) << size;
                seen += at[0];
                in.advance(1);
                if (seen.size() == 4) break;
            }
        }
        EXPECT_EQ(seen, "0123") << size;
        EXPECT_EQ(std::fgetc(s.stream), '4') << size;
    }
}
