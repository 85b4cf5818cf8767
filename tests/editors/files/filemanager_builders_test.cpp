// filemanager_builders_test.cpp - the file manager menu and its list builders: the extended
// response file's tags, the old-school response file, the sound folder's refresh with its
// time tolerance, a mission's files, a set's files, the boxes of operations that are not built
// yet, and the menu's lower-case keys reaching the sound tools.
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>

#include "foundation/strutil.h"
#include "sets/set.h"
#include "sound/sounderror.h"
#include "tests/actors/missiontest.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/skeletal/dfm_testutil.h"

namespace {

using fmtest::CFileManagerTest;
using fmtest::JULY_4_1999;

// Shared ground for the builder tests: a source folder outside the program folder and a driver
// that has already answered the questions opening each extended response file build. A test writes
// its input files, scripts the boxes it expects in order, runs one builder, then checks that the
// script was used up and what level.lst holds. Where an archive matters, its members or its
// absence are checked too.
class FileManagerBuilders : public CFileManagerTest {
protected:
    // A source folder of sound files outside the program folder, as a program path.
    std::string soundSource() {
        const std::string folder = mSource.path() + "/newsounds";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The response file chosen and the name and volume questions answered with their defaults.
    static dialogs::CDialogDriver& chooseResponseFile(dialogs::CDialogDriver& driver) {
        // The same driver is returned, so a test chains the box it expects last. Accepting the
        // defaults names the archive after the response file: LEVEL.VOX gives LEVEL.POD.
        return driver.on("Select response file.", "enter")
            .on("Enter POD name to build", "enter")
            .on("Enter volume name", "enter");
    }
    testhome::CTempFolder mSource;
};

TEST_F(FileManagerBuilders, AResponseFileBuildsItsTaggedLines) {
    const std::string source = soundSource();
    testhome::writeFile(source + "/hit.wav", "wave");
    testhome::writeFile(source + "/hit.sfx", "length=1");
    testhome::writeFile("art/door.raw", "door");
    // One line for each form the reader accepts: a bare path with blanks around it, a comment, an
    // empty line, a tag with a trailing comment, and a tag in capitals.
    testhome::writeFile("LEVEL.VOX", "  art\\door.raw  \n"
                                     "// a comment line\n"
                                     "\n"
                                     "sounds: " +
                                         source +
                                         "   // the new sounds\n"
                                         "FILE: art\\door.raw\n");
    dialogs::CDialogDriver driver;
    chooseResponseFile(driver).on("Successfully built LEVEL.POD", "enter");
    buildPodFromExtendedResponseFile();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The list keeps the order of the response file and repeats door.raw, which is named twice.
    // The sounds line becomes the copied wave followed by its definition.
    EXPECT_EQ(testhome::readFile("level.lst"),
              "art\\door.raw\nsound\\hit.wav\nsound\\hit.sfx\nart\\door.raw\n");
    EXPECT_EQ(testhome::readFile("sound/hit.wav"), "wave");
    // Four list lines give three members, because the repeated door.raw is stored once. The names
    // come back in capitals and in alphabetical order, not in list order.
    EXPECT_EQ(memberNames("LEVEL.POD"),
              (std::vector<std::string>{"ART\\DOOR.RAW", "SOUND\\HIT.SFX", "SOUND\\HIT.WAV"}));
    // The volume name starts 8 bytes into the archive. The comparison ends at the first NUL, so it
    // covers the name alone.
    EXPECT_STREQ(testhome::readFile("LEVEL.POD").c_str() + 8, "LEVEL");
}

TEST_F(FileManagerBuilders, AnUnknownTagStopsTheBuilder) {
    testhome::writeFile("art/door.raw", "door");
    // A good line comes first, so the refusal happens partway through the file and must still
    // leave no archive.
    testhome::writeFile("BAD.VOX", "art\\door.raw\nwav: boom.wav\n");
    dialogs::CDialogDriver driver;
    chooseResponseFile(driver).on("Error: Invalid tag \"wav\"", "enter");
    buildPodFromExtendedResponseFile();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_FALSE(testhome::exists("BAD.POD"));
}

TEST_F(FileManagerBuilders, AModelLineWhoseFileIsRefusedStopsTheBuilderWithABox) {
    // An earlier list with known text, so that each refused build below can be shown to leave it
    // as it was.
    testhome::writeFile("level.lst", "old\n");
    // The three model files break off early, each after a valid version line, so their loaders
    // open them and fail while reading.
    testhome::writeFile("models/cut.kfm", "// .KFM version\n8\n// counts\n25,16,1,1,1\n");
    testhome::writeFile("models/cut.dfm", "// version\n7\n// counts\n1,1,");
    testhome::writeFile("models/cut.cth", "// version\n3\n// mesh\n");
    // The first three texts end at the word "line", where the loader reports how far it got. The
    // fourth names a file that is not written at all, which is refused with a different message.
    const struct {
        const char* line;
        const char* box;
    } cases[] = {
        {"kfm: cut.kfm", "Error reading KFM model models\\cut.kfm models\\cut.kfm: line"},
        {"dfm: cut.dfm", "Deformable model file is corrupt models\\cut.dfm models\\cut.dfm: line"},
        {"cth: cut.cth", "CCloth::load - Bad cloth file models\\cut.cth models\\cut.cth: line"},
        {"kfm: missing.kfm", "Can't open keyframed model missing.kfm"},
    };
    // Each pass puts a plain path before the bad model line, then runs the whole builder again
    // with a fresh driver.
    for (const auto& c : cases) {
        testhome::writeFile("LEVEL.VOX", std::string("art\\door.raw\n") + c.line + "\n");
        dialogs::CDialogDriver driver;
        chooseResponseFile(driver).on(c.box, "enter");
        buildPodFromExtendedResponseFile();
        EXPECT_TRUE(driver.finished()) << c.line << ": " << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << c.line << ": " << driver.pending();
        EXPECT_FALSE(testhome::exists("LEVEL.POD")) << c.line;
        // The plain path was accepted before the model was refused, yet it must not reach
        // level.lst: the old text stays whole.
        EXPECT_EQ(testhome::readFile("level.lst"), "old\n") << c.line;
    }
}

TEST_F(FileManagerBuilders, AMissionLineListsTheMissionAndItsActorsFiles) {
    missiontest::install();
    testhome::writeFile("art/door.raw", "door");
    testhome::writeFile("models/crate.kfm", "crate");
    // The smallest mission that still leads to another file: one crate actor, no inventory actors
    // and no hero.
    testhome::writeFile(
        "world/level1.msn",
        missiontest::head() +
            "// actor count\n1\n// inventory actor count\n0\n// actor name "
            "list\nCCrate \"Crate0\"\n// actor data list\n{ CCrate \"Crate0\"\n"
            "\t0,0,0,0\n\t0,0,0\n\t0\n\t1\n\t\"\"\n\t0\n\t\"\"\n\t\"(none)\"\n\t{\n\t\t0\n\t}\n"
            "} CCrate \"Crate0\"\n" +
            missiontest::NO_GORE);
    testhome::writeFile("MISSION.VOX", "art\\door.raw\nmsn: level1.msn\n");
    dialogs::CDialogDriver mission;
    // A mission without heroes raises two warnings while it is read. Both are only answered, and
    // the build goes on to its success box.
    chooseResponseFile(mission)
        .on("Warning: mission has no hero placeholders, and no heros.", "enter")
        .on("Can't find hero placeholder for hero 0", "enter")
        .on("Successfully built MISSION.POD", "enter");
    buildPodFromExtendedResponseFile();
    EXPECT_TRUE(mission.finished()) << mission.pending();
    EXPECT_TRUE(mission.unexpected().empty()) << mission.pending();
    // The response file never names crate.kfm. It is listed because the mission holds a CCrate,
    // and it follows the mission's own line.
    EXPECT_EQ(testhome::readFile("level.lst"),
              "art\\door.raw\nWORLD\\level1.msn\nmodels\\crate.kfm\n");
    // The mission is a global that outlives this test, so it is let go before another test runs.
    gMission.release();
}

TEST_F(FileManagerBuilders, AnOldSchoolResponseFileIsCopiedUnchanged) {
    testhome::writeFile("art/door.raw", "door");
    // The carriage return is there on purpose: the check on level.lst below fails if the copy
    // changes line ends.
    testhome::writeFile("files.rsp", "art\\door.raw\r\n");
    dialogs::CDialogDriver driver;
    // Here the response file and archive names are typed, not chosen or defaulted, and "old"
    // becomes OLD.POD.
    driver.on("Enter response filename", "type:files.rsp|enter")
        .on("Enter name of .POD to build", "type:old|enter")
        .on("Enter volume name", "type:v|enter")
        .on("Successfully built OLD.POD", "enter");
    gFileManager.buildFromResponseFile();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("level.lst"), "art\\door.raw\r\n");
    EXPECT_EQ(memberNames("OLD.POD"), std::vector<std::string>{"ART\\DOOR.RAW"});

    dialogs::CDialogDriver missing;
    // With a name that cannot be opened, the error box follows at once and the archive and volume
    // names are not asked for.
    missing.on("Enter response filename", "type:nothere|enter")
        .on("Error: Unable to open response file nothere!", "enter");
    gFileManager.buildFromResponseFile();
    EXPECT_TRUE(missing.finished()) << missing.pending();
}

TEST_F(FileManagerBuilders, TheSoundRefreshCopiesOnlyWhatIsOutOfStep) {
    const std::string source = soundSource();
    testhome::writeFile(source + "/a.wav", "aaaa");
    testhome::writeFile(source + "/b.wav", "bbbb");
    testhome::writeFile(source + "/c.klp", "cc");
    testhome::writeFile(source + "/skip.txt", "not a sound");
    // One known time on all the sources lets the copies' times be compared exactly.
    for (const char* name : {"/a.wav", "/b.wav", "/c.klp"}) touch(source + name, JULY_4_1999);

    // The refresh writes its lines to the extract list that the caller has opened, so the list is
    // closed before it is read back. The later refreshes run without one and still copy.
    gFileManager.openExtractFile();
    refreshSoundDirectory(source.c_str());
    gFileManager.closeExtractFile();
    EXPECT_EQ(testhome::readFile("level.lst"), "sound\\a.wav\nsound\\b.wav\nsound\\c.klp\n");
    EXPECT_EQ(getFileTime("sound", "a.wav"), JULY_4_1999);
    EXPECT_FALSE(testhome::exists("sound/skip.txt"));

    // In step, 1 s off, 2 s off: only the last is copied, and takes the source's time.
    testhome::writeFile("sound/a.wav", "AAAA");
    // Capitals mark the copies in the sound folder. Both versions are four bytes long, so only
    // time can tell them apart, and the letters show which file was overwritten.
    testhome::writeFile("sound/b.wav", "BBBB");
    touch("sound/a.wav", JULY_4_1999 + 1);
    touch("sound/b.wav", JULY_4_1999 - 2);
    dialogs::CDialogDriver driver;
    refreshSoundDirectory(source.c_str());
    EXPECT_EQ(testhome::readFile("sound/a.wav"), "AAAA");
    EXPECT_EQ(testhome::readFile("sound/b.wav"), "bbbb");
    EXPECT_EQ(getFileTime("sound", "b.wav"), JULY_4_1999);
    EXPECT_TRUE(driver.wasShown("Copying "));

    // A second refresh copies nothing.
    dialogs::CDialogDriver again;
    // a.wav is still 1 s off and b.wav now has the source's time, so both fall within the
    // tolerance.
    refreshSoundDirectory(source.c_str());
    EXPECT_FALSE(again.wasShown("Copying "));
    EXPECT_TRUE(again.wasShown("Skipping files already in sync..."));
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Skipping files already in sync...");
}

TEST_F(FileManagerBuilders, TheMenuTakesLowerCaseKeysForTheSoundTools) {
    const std::string source = soundSource();
    testhome::writeFile(source + "/song.mp3", "mp3");
    dialogs::CDialogDriver driver;
    // The menu box is matched by an empty text and gets one key per visit. It returns after each
    // tool, so the script meets it three times: r, q, then Escape to leave.
    driver.on("", "type:r")
        .on("Enter source directory containing sound files", "type:" + source + "|enter")
        .on("", "type:q")
        .on("Error: Can't start sound output to test sounds", "enter")
        .on("", "esc");
    fileManagerMenu();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // r: the mp3 was copied, and the length tool ran on the copy in the sound folder, which
    // holds no MPEG frame, so it wrote no definition and reported the file. The user's folder
    // is only read.
    const std::string mp3 = "sound\\song.mp3";
    EXPECT_TRUE(driver.wasShown("Computing length of " + mp3));
    EXPECT_NE(testhome::readFile(SOUND_ERROR_LOG)
                  .find("Msg: storeMp3LengthInSfx - no MPEG audio frames in " + mp3),
              std::string::npos);
    EXPECT_FALSE(testhome::exists(source + "/song.sfx"));
    EXPECT_FALSE(testhome::exists("sound/song.sfx"));
    EXPECT_EQ(testhome::readFile("sound/song.mp3"), "mp3");
    // Only the mp3 is listed, since no definition was written to go with it.
    EXPECT_EQ(testhome::readFile("level.lst"), "sound\\song.mp3\n");
    // q: the folder check looked for orphaned definitions, then found no output in this test
    // program to play the files with.
    EXPECT_TRUE(driver.wasShown("Searching for orphaned sfx files"));
}

TEST_F(FileManagerBuilders, ASetBuildListsTheSetsFiles) {
    // A set of the geometry already loaded: reading it keeps the geometry and waits for nothing.
    copyString(gSet.geometryName, sizeof gSet.geometryName, "castle.geo");
    gSet.save("castle.set");
    dialogs::CDialogDriver driver;
    // Escape at the archive name ends the run after the listing is done, so the list can be
    // checked without building a POD or supplying the geometry's files.
    driver.on("Select set to build pod.", "enter").on("Enter name of .POD to build", "esc");
    buildPodFromSet();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The set's geometry name yields three lines: castle.geo itself and the same base name with
    // .zth and .thm.
    EXPECT_EQ(testhome::readFile("level.lst"),
              "models\\CASTLE.SET\ndata\\castle.geo\ndata\\castle.zth\ndata\\castle.thm\n");
}

TEST_F(FileManagerBuilders, ADeformableModelListsItsSkeletonAndTextures) {
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    // Each texture gets both a .raw and an .act file, so each adds two lines to the list.
    const char* art[] = {"skin", "face", "skin2", "face2"};
    for (const char* name : art) {
        testhome::writeFile(std::string("art/") + name + ".raw", "texels");
        testhome::writeFile(std::string("art/") + name + ".act", "palette");
    }
    testhome::writeFile("LEVEL.VOX", "dfm: hero.dfm\n");
    dialogs::CDialogDriver driver;
    chooseResponseFile(driver).on("Successfully built LEVEL.POD", "enter");
    buildPodFromExtendedResponseFile();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The single dfm line grows to ten: the model, its skeleton, and four textures of two files
    // each.
    EXPECT_EQ(testhome::readFile("level.lst"),
              "models\\hero.dfm\nDATA\\rig.skl\nART\\skin.RAW\nART\\skin.ACT\nART\\face.RAW\n"
              "ART\\face.ACT\nART\\skin2.RAW\nART\\skin2.ACT\nART\\face2.RAW\nART\\face2.ACT\n");
}

TEST_F(FileManagerBuilders, AClothListsItsMeshAndTextures) {
    // The cloth file refers to grid.kfm by name, so that mesh has to be saved as well before the
    // builder runs.
    testhome::writeFile("models/cape.cth", clothtest::cthText(3, "grid.kfm", {0}));
    clothtest::saveGrid("grid.kfm");
    testhome::writeFile("art/cloth.raw", "texels");
    testhome::writeFile("art/cloth.act", "palette");
    testhome::writeFile("LEVEL.VOX", "cth: cape.cth\n");
    dialogs::CDialogDriver driver;
    chooseResponseFile(driver).on("Successfully built LEVEL.POD", "enter");
    buildPodFromExtendedResponseFile();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The cloth comes first, then the mesh it names, then the texture's two files.
    EXPECT_EQ(testhome::readFile("level.lst"),
              "models\\cape.cth\nmodels\\grid.kfm\nART\\cloth.RAW\nART\\cloth.ACT\n");
}

} // namespace
