// msgtable_test.cpp - the message table (loading, limits, lookup) and decryptMessage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "tests/support/testhome.h"

// Feeds small message tables, written to the temporary folder by writeTable, to loadMessageTable
// and checks what translate and the OS font globals give back. A second group scrambles strings
// with the local scramble helper and has decryptMessage restore or refuse them. The loaded table,
// gOsFontFlag and gOsFontFace belong to the whole process. A test that loads a table here
// therefore declares a STableGoneAfter first, while the tests that expect a fatal stop load inside
// EXPECT_EXIT, whose child process takes the change with it when it ends.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// A printf format rather than finished text: whoever expands it must pass the flag and then the
// face, in that order.
const char* const HEADER = "; Grimholt message table\n"
                           "0\n"
                           "; use the OS fonts\n"
                           "%d\n"
                           "; OS font face\n"
                           "\"%s\"\n";

// Writes a table into the temporary folder and returns its path.
std::string writeTable(const char* name, const std::string& body, int osFontFlag = 0,
                       const char* face = "Sans", const char* header = HEADER) {
    char head[512];
    // A header without conversions, such as version1 in BadTablesAreFatal, also works here, since
    // snprintf ignores arguments left over.
    std::snprintf(head, sizeof head, header, osFontFlag, face);
    testhome::writeFile(name, head + body);
    return testhome::hostFile(name);
}

std::string entry(const std::string& key, const std::string& value) {
    // Nothing is escaped, so a quote inside a key or value would reach the file as it is.
    return "\"" + key + "\", \"" + value + "\"\n";
}

std::string entries(int count) {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += entry("text " + std::to_string(i), "texte " + std::to_string(i));
    return body;
}

// A scrambled built-in string with its lead-in and text, as the program stores it.
std::vector<char> scramble(const std::string& plain, uint8_t key) {
    std::vector<char> out(plain.begin(), plain.end());
    out.push_back(0);
    // The key takes the place of the first character, so the x of "xy~:" is only a placeholder.
    out[0] = char(key);
    uint8_t k = key;
    // The byte at the marker position is masked with the key itself and each later byte with the
    // next step of it. The loop covers the terminator too, so the end of the text shows only after
    // decoding.
    for (size_t i = DECRYPT_MARKER_POSITION; i < out.size(); ++i) {
        out[i] = char(uint8_t(out[i]) ^ k);
        k = decryptKeyStep(k);
    }
    return out;
}

// For a test that loads a table in this process: when it ends, a table of no entries takes the
// loaded one's place and the OS font's flag and face are back as found, so that the texts of the
// tests after pass through untranslated.
struct STableGoneAfter {
    // Flag and face are copied when the object is made, so it must be declared before the load
    // whose effect it undoes.
    const int32_t flag = gOsFontFlag;
    const std::string face = gOsFontFace;
    ~STableGoneAfter() {
        // The load goes first because the header of none.txt sets the flag and face as well;
        // restored before it, they would end up as 0 and "Sans".
        loadMessageTable(writeTable("none.txt", "").c_str());
        std::remove(testhome::hostFile("none.txt").c_str());
        gOsFontFlag = flag;
        std::snprintf(gOsFontFace, sizeof gOsFontFace, "%s", face.c_str());
    }
};

} // namespace

// A missing file is no fatal stop. The text is compared by pointer, so a translated copy would
// fail, and exit code 2 keeps a failed check apart from the 1 of a fatal stop.
TEST(MsgTableTest, WithoutATableTextsPassThrough) {
    EXPECT_EXIT(
        {
            const char* text = "Unable to open file";
            loadMessageTable(testhome::hostFile("absent.txt").c_str());
            std::exit(translate(text) == text && gOsFontFlag == 0 &&
                              std::strcmp(gOsFontFace, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53"
                                                       "\x83\x56\x83\x62\x83\x4e") == 0
                          ? 0
                          : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MsgTableTest, AnUnsortedTableTranslatesExactKeysOnly) {
    const STableGoneAfter gone;
    // The keys are in no order, and the second entry has blanks before its opening quote.
    const std::string path = writeTable(
        "unsorted.txt",
        entry("Quit", "Beenden") + "   " + entry("Windows is reporting ", "Windows meldet ") +
            entry("Load game", "Spiel laden") + entry("Abort", "Abbrechen") +
            entry("MB of system RAM.", "MB Arbeitsspeicher.") + entry("Zebra", "Zebra!"),
        1, "MS Mincho");
    loadMessageTable(path.c_str());
    EXPECT_EQ(gOsFontFlag, 1);
    EXPECT_STREQ(gOsFontFace, "MS Mincho");
    // A null expected marks a text the table lacks; translate must then return the very pointer it
    // was given.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Quit", "Beenden"},
        {"Abort", "Abbrechen"},
        {"Zebra", "Zebra!"},
        {"Load game", "Spiel laden"},
        {"Windows is reporting ", "Windows meldet "},
        {"MB of system RAM.", "MB Arbeitsspeicher."},
        {"Windows is reporting", nullptr}, // without the trailing blank
        {"quit", nullptr},                 // case counts
        {"Quit ", nullptr},
        {"", nullptr},
        {"Unknown", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected)
            EXPECT_STREQ(translate(c.text), c.expected);
        else
            EXPECT_EQ(translate(c.text), c.text); // the text itself, not a copy
    }
    EXPECT_EQ(translate(nullptr), nullptr);
}

TEST(MsgTableTest, CrlfTablesAndBlankLinesParse) {
    const STableGoneAfter gone;
    // The header passed here has CRLF ends and two blank lines after the version; the body starts
    // with a blank line and has another between its entries.
    const std::string path =
        writeTable("crlf.txt", "\r\n\"Yes\", \"Ja\"\r\n\r\n\"No\", \"Nein\"\r\n", 0, "Sans",
                   "; comment\r\n0\r\n\r\n\r\n; flag\r\n%d\r\n; face\r\n\"%s\"\r\n");
    loadMessageTable(path.c_str());
    EXPECT_STREQ(translate("Yes"), "Ja");
    EXPECT_STREQ(translate("No"), "Nein");
    EXPECT_STREQ(gOsFontFace, "Sans");
}

TEST(MsgTableTest, FieldLengthsAtTheirLimitsLoad) {
    const STableGoneAfter gone;
    // Together with the refused lengths of 128 and 256 in BadTablesAreFatal, these fix the limits
    // at 127 and 255 characters. The entries add up as 1 + 498 + 1 = 500.
    const std::string key(127, 'k');
    const std::string value(255, 'v');
    const std::string path =
        writeTable("limits.txt", entry(key, value) + entries(498) + entry("last", "letzte"));
    loadMessageTable(path.c_str()); // 500 entries, the longest fields
    EXPECT_EQ(translate(key.c_str()), value);
    EXPECT_STREQ(translate("text 0"), "texte 0");
    EXPECT_STREQ(translate("text 497"), "texte 497");
    EXPECT_STREQ(translate("last"), "letzte");
}

TEST(MsgTableTest, BadTablesAreFatal) {
    struct SCase {
        const char* name;
        std::string body;
        const char* header;
        const char* message; // a regular expression; the file name is appended for reads
        bool namesFile;
    };
    const char* const version1 = "; c\n1\n; c\n0\n; c\n\"Sans\"\n";
    // Each row breaks one rule: 501 entries is one past the limit, and nocomma.txt has three good
    // entries first, so that the fault is met partway through the file.
    const SCase cases[] = {
        {"many.txt", entries(501), HEADER, "Too many messages in ", true},
        {"version.txt", entries(2), version1, "Unknown message file version", false},
        {"longkey.txt", entry(std::string(128, 'k'), "v"), HEADER, "Error reading ", true},
        {"longvalue.txt", entry("k", std::string(256, 'v')), HEADER, "Error reading ", true},
        {"nocomma.txt", entries(3) + "\"Yes\" \"Ja\"\n", HEADER, "Error reading ", true},
        {"emptykey.txt", entry("", "nothing"), HEADER, "Error reading ", true},
        {"noface.txt", entries(1), "; c\n0\n; c\n0\n; c\nSans\n", "Error reading ", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTable(c.name, c.body, 0, "Sans", c.header);
        const std::string pattern =
            std::string(c.message) + (c.namesFile ? std::string(".*/") + c.name : "");
        EXPECT_EXIT(loadMessageTable(path.c_str()), testing::ExitedWithCode(1), pattern);
    }
}

TEST(MsgTableTest, DecryptMessageRestoresScrambledStrings) {
    // Plain strings carry the marker in the clear and are returned after the lead-in as they
    // are.
    char plain[] = "ab~:IDKFA";
    // Taking sizeof includes the terminator, so the comparison after the call would also notice a
    // change to the last byte.
    const std::string before(plain, sizeof plain);
    EXPECT_STREQ(decryptMessage(plain), "IDKFA");
    EXPECT_EQ(std::string(plain, sizeof plain), before);

    for (uint8_t key : {0x01, 0x5A, 0xB5, 0xFF}) {
        // The cast makes the trace print a number instead of a character.
        SCOPED_TRACE(int(key));
        std::vector<char> scrambled = scramble("xy~:give me the crown", key);
        EXPECT_STREQ(decryptMessage(scrambled.data()), "give me the crown");
    }
    // With no text, the scrambled terminator comes directly after the four bytes of the lead-in.
    std::vector<char> empty = scramble("xy~:", 0x33);
    EXPECT_STREQ(decryptMessage(empty.data()), "");
}

TEST(MsgTableTest, DecryptMessageStopsOnDamagedStrings) {
    std::vector<char> wrongKey = scramble("xy~:secret", 0x5A);
    // The new key differs in its lowest bit, so the byte at the marker position decodes one bit
    // off and the marker check fails.
    wrongKey[0] = char(0x5B);
    EXPECT_EXIT(decryptMessage(wrongKey.data()), testing::ExitedWithCode(1),
                "decryptMessage - invalid initial mask value!");

    // The terminator right after the marker, inside the lead-in.
    std::vector<char> shortOne = scramble("xy~", 0x5A);
    EXPECT_EXIT(decryptMessage(shortOne.data()), testing::ExitedWithCode(1),
                "decryptMessage - premature null terminator!");

    // No terminator within 100,000 bytes.
    std::vector<char> endless = scramble("xy~:" + std::string(100100, 'z'), 0x5A);
    endless.back() = 'z'; // the terminator's byte no longer decodes to 0
    EXPECT_EXIT(decryptMessage(endless.data()), testing::ExitedWithCode(1),
                "decryptMessage - error decrypting text!");
}

// Damaged tables (bytes flipped, dropped or duplicated, the file cut short) either load or stop
// with one of the table's fatal texts; they never crash or read outside their fields.
TEST(MsgTableTest, DamagedTablesLoadOrStopCleanly) {
    char head[256];
    std::snprintf(head, sizeof head, HEADER, 1, "Sans");
    const std::string valid =
        std::string(head) + entries(40) + entry(std::string(127, 'k'), std::string(255, 'v'));
    // The fixed seed repeats the same damage on every run, so a failing round can be run again.
    uint32_t state = 99;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    const char damage[] = {'"', ',', ' ', '\n', '\r', '\0', 'x', '\xff'};
    for (int round = 0; round < 15; ++round) {
        std::string text = valid;
        for (int edits = 1 + int(next() % 4); edits > 0; --edits) {
            // The remainder needs a text that is not empty, which the last line of the loop keeps
            // true after each edit.
            const size_t at = next() % text.size();
            switch (next() % 4) {
            case 0:
                text[at] = damage[next() % sizeof damage];
                break;
            case 1:
                // The count may reach past the end; erase, like substr in the next case, stops at
                // the end of the text.
                text.erase(at, 1 + next() % 300);
                break;
            case 2:
                text.insert(at, text.substr(at, next() % 400));
                break;
            default:
                text.resize(at);
                break;
            }
            // Cutting at position 0 or erasing everything leaves nothing, and the next edit would
            // divide by zero.
            if (text.empty()) text = "x";
        }
        const std::string name = "damaged" + std::to_string(round) + ".txt";
        testhome::writeFile(name, text);
        const std::string path = testhome::hostFile(name);
        EXPECT_EXIT(
            {
                loadMessageTable(path.c_str());
                std::exit(0);
            },
            [](int status) {
                // Death by a signal fails WIFEXITED, so a crash cannot pass for a fatal stop. The
                // empty alternative in the pattern stands for a load that printed nothing.
                return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
            },
            "^$|Error reading|Too many messages in|Unknown message file version");
    }
}
