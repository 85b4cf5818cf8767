// filemanager_lists_test.cpp - the extract list's texture and model lines (display-list models
// walked for their textures, key-frame models into their frames) and the user name question.
#include "tests/editors/files/filemanager_testutil.h"

#include <cstring>

#include "foundation/debugmem.h"

namespace {

using fmtest::CFileManagerTest;

// Little-endian words of a display list, with fixed-width names.
struct SModelWords {
    std::string bytes;
    SModelWords& word(int32_t value) {
        // Low byte first: 65536 is stored as 0, 0, 1, 0. The cast to unsigned keeps the shift well
        // defined for negative values.
        for (int i = 0; i < 4; ++i) bytes += char(uint32_t(value) >> (8 * i));
        return *this;
    }
    SModelWords& name(const std::string& text, size_t width) {
        std::string field = text;
        // Pads with NULs to the fixed width, so "F.RAW" in 16 bytes gets 11 of them. A longer text
        // would be cut.
        field.resize(width, '\0');
        bytes += field;
        return *this;
    }
};

class FileManagerLists : public CFileManagerTest {
protected:
    // The lines a writer produced.
    template <typename Write>
    static std::string linesOf(Write write) {
        // The list must be closed before it is read, or lines still buffered in the stream would
        // be missing.
        gFileManager.openExtractFile();
        write(gFileManager.extractListStream);
        gFileManager.closeExtractFile();
        return testhome::readFile("level.lst");
    }
};

TEST_F(FileManagerLists, AModelListsItsTexturesAndItsFrameModels) {
    SModelWords frame;
    frame.word(20).word(65536).word(2).word(0).word(1).word(0).word(0).word(0);
    frame.word(13).word(0).name("F.RAW", 16).word(0);
    // This model is itself walked when house.bin names it, which is how F.RAW gets into the list.
    testhome::writeFile("models/frame0.bin", frame.bytes);

    SModelWords model;
    model.word(20).word(65536).word(2).word(0).word(1).word(1).word(2).word(3);
    model.word(13).word(0).name("DOOR.RAW", 16);
    model.word(64).word(0).name("WALL.RAW", 64);
    model.word(29).word(0).word(2).word(0).word(65536).word(0).word(0);
    model.name("A1.RAW", 32).name("A2.RAW", 32);
    model.word(32).word(0).word(1).word(65536).word(0).word(0).name("FRAME0.BIN", 256);
    for (int i = 0; i < 16; ++i) model.word(0);
    model.word(0);
    testhome::writeFile("models/house.bin", model.bytes);
    // Only the door has a palette file, so DOOR.RAW is followed by DOOR.ACT while WALL.RAW stands
    // alone.
    testhome::writeFile("art/door.act", std::string(768, '\0'));

    EXPECT_EQ(linesOf([](std::FILE* out) { gFileManager.addModelFiles(out, "house.bin"); }),
              "ART\\DOOR.RAW\nART\\DOOR.ACT\nART\\WALL.RAW\nART\\A1.RAW\nART\\A2.RAW\n"
              "MODELS\\FRAME0.BIN\nART\\F.RAW\n");
    // Any extension is replaced by RAW and ACT, and here the ACT line appears though no stone.act
    // was written.
    EXPECT_EQ(linesOf([](std::FILE* out) { gFileManager.addTextureFiles(out, "stone.tga"); }),
              "ART\\stone.RAW\nART\\stone.ACT\n");
    // A name without a dot is fatal. The death test runs it in a child process, so this one goes
    // on.
    EXPECT_DEATH(linesOf([](std::FILE* out) { gFileManager.extractTexture(out, "NODOT"); }),
                 "fileManger::extractTexture - Extension not found");
}

TEST_F(FileManagerLists, TheUserNameIsAskedForWhenTheSystemKnowsNone) {
    // Forgets the remembered name, so the next call has to find one again.
    setFileManagerUserForTest(nullptr);
    ASSERT_EQ(gFileManager.getUserName(), 1); // the system's login name
    EXPECT_STRNE(gFileManager.userName(), "");

    setFileManagerUserForTest(nullptr);
    setNoSystemUserForTest(true);
    dialogs::CDialogDriver driver;
    // An empty answer and one with a space are each refused with a box, and the question is then
    // asked again.
    driver.on("Enter user name", "enter")
        .on("Error: You must enter a user name.", "enter")
        .on("Enter user name", "type:bad name|enter")
        .on("Error: Name contains invalid characters", "enter")
        .on("Enter user name", "type:good_name_" + std::string(40, 'x') + "|enter");
    EXPECT_EQ(gFileManager.getUserName(), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The typed name has 50 characters and is cut to 31: the 10 of "good_name_" and 21 of the x's.
    EXPECT_STREQ(gFileManager.userName(), ("good_name_" + std::string(21, 'x')).c_str());
    // Remembered for the rest of the run.
    EXPECT_EQ(gFileManager.getUserName(), 1);

    setFileManagerUserForTest(nullptr);
    dialogs::CDialogDriver cancelled;
    cancelled.on("Enter user name", "esc");
    EXPECT_EQ(gFileManager.getUserName(), 0);
    EXPECT_TRUE(cancelled.finished()) << cancelled.pending();
    // The switch is global, so it is put back for the tests that follow.
    setNoSystemUserForTest(false);
}

} // namespace
