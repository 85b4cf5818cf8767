// filmreel_test.cpp - the film reel and the film projector: a reel put in place spins and plays
// its movie with the start and loop sounds, the key reel alone raises the key event, taking it
// away stops the movie with one end sound; the stored blocks of both classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/filmreel.h"
#include "scene/moviescreen.h"
#include "tests/actors/widget.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using weapontest::played;

// Reduces the recorded sounds to their names, so a test can compare which sounds came and in what
// order with one vector.
std::vector<std::string> heardNames() {
    std::vector<std::string> names;
    for (const weapontest::SPlayed& p : played()) names.push_back(p.name);
    return names;
}

// Two reels share one projector, whose key reel is mReel. The movies differ in length, two frames
// for movie3 and one for reel9, so gMovieScreen.frameCount tells which reel's movie is loaded.
class FilmProjector : public testing::Test {
protected:
    void SetUp() override {
        registerActorClasses();
        weapontest::writeBoxModel("filmreel.kfm");
        // The text file holds the frame count and must agree with the .mov beside it, here two
        // frames of MOVIE_FRAME_BYTES.
        testhome::writeFile("movie3/movie3.txt", "2");
        testhome::writeFile("movie3/movie3.mov", std::string(2 * MOVIE_FRAME_BYTES, '\x40'));
        testhome::writeFile("reel9/reel9.txt", "1");
        testhome::writeFile("reel9/reel9.mov", std::string(MOVIE_FRAME_BYTES, '\x08'));
        gSit->init();
        gEventList.init();
        // Half a second a step; the expected spin angles below are worked out from it.
        gFrameSeconds = 0.5f;
        for (CFilmReel* reel : {&mReel, &mOther}) reel->setup();
        copyString(mReel.name, sizeof mReel.name, "Reel");
        copyString(mOther.name, sizeof mOther.name, "Other");
        // mReel gets no movie name here and keeps the default, movie3.
        copyString(mOther.movieName, sizeof mOther.movieName, "reel9");
        copyString(mProjector.name, sizeof mProjector.name, "Projector");
        mProjector.location = SLocation4D{5.0f, 0.0f, 5.0f, 0};
        mProjector.setup();
        mProjector.keyReel = &mReel;
        copyString(mProjector.keyEvent, sizeof mProjector.keyEvent, "reelIn");
    }
    void TearDown() override {
        // The movie screen, event list, frame step and models are global, so they are put back for
        // the next test.
        gMovieScreen.loadMovieScreen(nullptr);
        gEventList.init();
        gSit->release();
        gFrameSeconds = 0.0f;
        freeAllKeyFramedModels();
    }
    // The reel into the projector's place.
    void insert(CFilmReel& reel) {
        // Copying the projector's location makes the offset zero on every axis, and destActor is
        // set directly, without a pickup or drop.
        reel.location = mProjector.location;
        mProjector.destActor = &reel;
    }
    void step() { mProjector.process(); }

    CFilmReel mReel, mOther;
    CFilmProjector mProjector;
};

} // namespace

TEST_F(FilmProjector, APlacedReelPlaysItsMovieAndTakingItAwayEndsIt) {
    weapontest::CHeardSounds sounds;
    step();
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(gMovieScreen.frameCount, 0);

    insert(mReel);
    step();
    EXPECT_EQ(mProjector.running, 1);
    EXPECT_EQ(gMovieScreen.frameCount, 2);
    // One step of 0.5 s at -pi radians a second gives -pi/2, and the reel's own orientation takes
    // the same angle.
    EXPECT_FLOAT_EQ(mProjector.reelSpin, -3.14159265f * 0.5f);
    EXPECT_FLOAT_EQ(mReel.orient.y, -3.14159265f * 0.5f);
    EXPECT_TRUE(gEventList.isPendingEvent("reelIn"));
    step(); // the start sound has ended (the test's sounds end at once)
    EXPECT_EQ(heardNames(), (std::vector<std::string>{"35-start.wav", "35-loop.wav"}));

    // Two steps without a reel: an end sound repeated on the second would show up in the list
    // below.
    mProjector.destActor = nullptr;
    step();
    step();
    EXPECT_EQ(mProjector.running, 0);
    EXPECT_EQ(gMovieScreen.frameCount, 0) << "the movie stops";
    EXPECT_EQ(heardNames(),
              (std::vector<std::string>{"35-start.wav", "35-loop.wav", "35-end.wav"}));
    // The two steps with the reel in place made 2 x -pi/2 = -pi; the two after its removal added
    // nothing.
    EXPECT_FLOAT_EQ(mProjector.reelSpin, -3.14159265f) << "the reel stops";
}

TEST_F(FilmProjector, AnotherReelPlaysButRaisesNoKeyEvent) {
    weapontest::CHeardSounds sounds;
    insert(mOther);
    // Empties the list so that a pending event could come only from the step below.
    gEventList.init();
    step();
    EXPECT_EQ(gMovieScreen.frameCount, 1);
    EXPECT_FALSE(gEventList.isPendingEvent("reelIn"));
    // "none" is the default keyEvent of a new projector, so it must not be raised as an event
    // either.
    EXPECT_FALSE(gEventList.isPendingEvent("none"));
}

TEST_F(FilmProjector, AnActorAwayFromThePlaceDoesNotPlay) {
    weapontest::CHeardSounds sounds;
    insert(mReel);
    // 0.25 off on x alone is too far. Below, x comes back to 0.20 and z goes to 0.20, about 0.28
    // in a straight line, yet that counts as in place: the limit holds for each axis by itself,
    // not for the distance.
    mReel.location.x += 0.25f;
    step();
    EXPECT_EQ(mProjector.running, 0);
    mReel.location.x -= 0.05f;
    mReel.location.z += 0.2f;
    step();
    EXPECT_EQ(mProjector.running, 1) << "0.2 off on two axes is in place";
}

TEST_F(FilmProjector, TheStoredBlocksKeepTheirKeys) {
    // A name other than the default, so that a load which skipped the field would be noticed.
    copyString(mReel.movieName, sizeof mReel.movieName, "reel9");
    const std::string text = widgettest::saveText(mReel);
    EXPECT_NE(text.find("\t\"reel9\"    // movieName\n"), std::string::npos) << text;
    CFilmReel back;
    widgettest::loadText(back, text);
    EXPECT_STREQ(back.movieName, "reel9");
    EXPECT_EQ(widgettest::saveText(back), text);

    // Version 1 has no movie: the reel keeps "movie3".
    const size_t movie = text.rfind("\n", text.find("// movieName")) + 1;
    // Cuts the block at the start of the movieName line and closes it again, which leaves the text
    // a version 1 reel would have.
    const std::string v1 = text.substr(0, movie) + "} CFilmReel \"Reel\"\n";
    // The loader goes by this global version, so useCurrentTypeVersions() has to follow the load,
    // before anything else is saved or loaded.
    gVersionCFilmReel = 1;
    CFilmReel old;
    widgettest::loadText(old, v1);
    useCurrentTypeVersions();
    EXPECT_STREQ(old.movieName, "movie3");

    // The projector stores its key reel by name, so the reel must be in gSit for the load to turn
    // "Reel" back into the same pointer.
    gSit->addActor(&mReel);
    copyString(mProjector.keyEvent, sizeof mProjector.keyEvent, "open(gate)");
    const std::string projector = widgettest::saveText(mProjector);
    EXPECT_NE(projector.find("\t\"Reel\"\t\t// keyReel\n"), std::string::npos) << projector;
    CFilmProjector projectorBack;
    widgettest::loadText(projectorBack, projector);
    EXPECT_EQ(projectorBack.keyReel, &mReel);
    EXPECT_STREQ(projectorBack.keyEvent, "open(gate)");
    // mReel is a member of the fixture, so it is taken out of gSit before TearDown releases that.
    gSit->unlinkActor(&mReel);

    // The projector stands at (5, 0, 5) but the box is centred on x and z 0, so it is relative to
    // the projector: 2 wide, 3 high and 0.2 deep.
    CBoundingBox3D box;
    mProjector.getBoundingBox(box);
    EXPECT_EQ((std::vector<float>{box.minimum.x, box.minimum.y, box.minimum.z, box.maximum.x,
                                  box.maximum.y, box.maximum.z}),
              (std::vector<float>{-1.0f, 0.0f, -0.1f, 1.0f, 3.0f, 0.1f}));
}

// Runs without the fixture, so it registers the classes and writes the reel's model itself before
// creating the actors.
TEST(FilmReel, ClassesAndPickUp) {
    registerActorClasses();
    weapontest::writeBoxModel("filmreel.kfm");
    CMorvexActor* reel = createActor("CFilmReel");
    CMorvexActor* projector = createActor("CFilmProjector");
    ASSERT_NE(actorCast(projector, gTypeCActorDestination.hash), nullptr);
    EXPECT_STREQ(static_cast<CFilmReel*>(reel)->movieName, "movie3");
    EXPECT_STREQ(static_cast<CFilmProjector*>(projector)->actorClass, "CFilmReel");
    EXPECT_STREQ(static_cast<CFilmProjector*>(projector)->keyEvent, "none");
    weapontest::CTaker hero(&gTypeCStranger), other(&gTypeCZombie);
    // The answer depends on the taker's type: 2 for a CStranger, 0 for a CZombie.
    EXPECT_EQ(reel->getPickupType(&hero), 2);
    EXPECT_EQ(reel->getPickupType(&other), 0);
    reel->setCarrier(&hero);
    EXPECT_EQ(reel->getCarrier(), &hero);
    reel->dropAt(nullptr);
    EXPECT_EQ(reel->getCarrier(), nullptr);
    destroyActor(reel);
    destroyActor(projector);
    freeAllKeyFramedModels();
}

TEST_F(FilmProjector, AnotherActorInPlaceStopsTheProgram) {
    CFilmProjector taken;
    taken.location = mProjector.location;
    mProjector.destActor = &taken;
    // EXPECT_DEATH runs the step in a child process, so the fatal stop leaves this process and its
    // projector as they were.
    EXPECT_DEATH(mProjector.process(), "CFilmProjector::Need to put CFilmReel in place");
    // taken is a local and goes before the fixture's projector does, so the pointer to it is
    // cleared first.
    mProjector.destActor = nullptr;
}
