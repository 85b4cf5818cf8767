// registry_test.cpp - the actor class registry: the program's table, lookups by name hash,
// creation failures, kind tests and casts, class expressions and the version variables.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

// Checks the table of actor classes that the program keeps for its whole run, and the functions
// that search it, create from it and judge an actor's class by it. Lookups go from a name to its
// hash to a type record, and kind tests climb from that record through the parent pointers. The
// table and the version variables are shared by all tests, so a listener drops classes added
// during a test, and the test that resets the versions sets them current again. Calls that must
// stop the program run inside fatalTextOf, which returns the text.
GRIM_TEST_PROGRAM_FOLDER();

using testing::HasSubstr;

namespace {

// An actor of a given registered class.
class CTypedActor : public CMorvexActor {
public:
    // The type is borrowed, not owned, and must outlive the actor; the tests pass the global type
    // records.
    explicit CTypedActor(SActorType* type) : mType(type) {}
    // Kind tests ask the actor for its type here, so one small class can stand for a zombie or a
    // stranger without creating the real one.
    SActorType* getActorType() override { return mType; }

private:
    SActorType* mType;
};

// Every test of the program leaves the class registry as it found it: the classes a test
// registered for itself (CWidget, CBoxHolder) are dropped when it ends, so that the program's
// table and the class list of a mission file hold the program's classes whatever ran before.
class CRegistryPutBack : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { mCount = actorTypeCount(); }
    // Works because new classes go to the end of the table: everything past the count taken at the
    // start was added by the test.
    void OnTestEnd(const testing::TestInfo&) override { dropActorTypesAfter(mCount); }
    int mCount = 0;
};

// Runs during static initialisation, so the listener is in place before the first test. Append
// takes ownership of the object and returns nothing, hence the comma and true, which give the
// constant its value.
[[maybe_unused]] const bool sRegistryPutBack =
    (testing::UnitTest::GetInstance()->listeners().Append(new CRegistryPutBack), true);

} // namespace

TEST(ActorRegistry, TheProgramsClassesInTheirOrder) {
    ASSERT_EQ(actorTypeCount(), 113);
    EXPECT_EQ(ACTOR_CLASS_COUNT, 113);
    EXPECT_STREQ(actorTypeAt(0)->name, "CMorvexActor");
    EXPECT_EQ(actorTypeAt(0)->parent, nullptr);
    EXPECT_STREQ(actorTypeAt(1)->name, "CActorDestination");
    EXPECT_STREQ(actorTypeAt(112)->name, "CWayPoint");
    EXPECT_EQ(actorTypeAt(113), nullptr);
    // Parents come before their children; versions start current.
    for (int i = 0; i < actorTypeCount(); ++i) {
        const SActorType* t = actorTypeAt(i);
        SCOPED_TRACE(t->name);
        // Holds only while no earlier test has left the versions reset.
        EXPECT_EQ(*t->versionVar, t->currentVersion);
        if (t->parent) {
            bool before = false;
            // Searches just the rows before i, so a parent that is listed later, or not at all,
            // fails.
            for (int j = 0; j < i; ++j) before = before || actorTypeAt(j) == t->parent;
            EXPECT_TRUE(before);
        }
    }
    EXPECT_EQ(gTypeCZombie.parent, &gTypeCEnemy);
    EXPECT_EQ(gTypeCEnemy.parent, &gTypeCCharacter);
    EXPECT_EQ(gVersionCHostage, 12);
    // A null factory marks an abstract class. A factory alone does not make a class creatable:
    // CHostage has one and is still refused as not built in the creation test below.
    EXPECT_EQ(gTypeCCharacter.factory, nullptr);
    EXPECT_NE(gTypeCHostage.factory, nullptr);

    resetTypeVersions();
    EXPECT_EQ(gVersionCHostage, 1);
    EXPECT_EQ(gVersionCMorvexActor, 1);
    // Needed beyond the checks that follow: it undoes the reset for whatever runs next.
    useCurrentTypeVersions();
    EXPECT_EQ(gVersionCHostage, 12);
    EXPECT_EQ(gVersionCMorvexActor, 7);
}

// The hash folds letters to upper case and skips characters such as "_", "-" and blanks, so
// "C_HERO" and "chero" both find CHero. For the single letter A, code 65, it is 65 * 0x20001 =
// 0x820041, that is 65 plus 65 shifted left by 17.
TEST(ActorRegistry, NamesCompareByHash) {
    EXPECT_EQ(findActorType("chero"), &gTypeCHero);
    EXPECT_EQ(findActorType("C_HERO"), &gTypeCHero);
    EXPECT_EQ(findActorType("CHero"), &gTypeCHero);
    EXPECT_EQ(findActorType("CNoSuchClass"), nullptr);
    EXPECT_EQ(actorTypeHash("a-b c"), actorTypeHash("AB  C"));
    EXPECT_EQ(actorTypeHash(""), 0u);
    EXPECT_EQ(actorTypeHash("A"), 65u * 0x20001u);
}

TEST(ActorRegistry, CreationFailuresAreFatal) {
    const struct {
        const char* name;
        const char* fatal;
    } refused[] = {
        {"CCharacter", "Fatal: Can't create instance of abstract type CCharacter\n"},
        {"CNoSuchClass", "Fatal: Can't create actor of unknown class type: CNoSuchClass\n"},
        {"CHostage", "Fatal: Can't create actor of class CHostage: it is not built yet\n"},
    };
    for (const auto& r : refused)
        EXPECT_THAT(testhome::fatalTextOf([&r] { createActor(r.name); }), HasSubstr(r.fatal))
            << r.name;
    // The factory exists but returns null, which createActor reports as a lack of memory. The
    // record and version are static because the registry keeps pointers to them.
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static SActorType nullType;
                    static int32_t version = 1;
                    registerActorType(
                        &nullType, "CNullFactory",
                        [] { return static_cast<CMorvexActor*>(nullptr); }, &version, 1,
                        &gTypeCMorvexActor);
                    createActor("CNullFactory");
                }),
                HasSubstr("Fatal: Not enough memory to create CNullFactory\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    static SActorType extra[MAX_ACTOR_TYPES];
                    static int32_t version = 1;
                    // Starts at the present count, so the loop fills exactly the free rows,
                    // however many classes are registered.
                    for (int i = actorTypeCount(); i < MAX_ACTOR_TYPES; ++i) {
                        const std::string name = "CExtra" + std::to_string(i);
                        registerActorType(&extra[i], name.c_str(), nullptr, &version, 1, nullptr);
                    }
                    // If the table is not full by now, the child leaves without the fatal text and
                    // the comparison outside fails.
                    if (actorTypeCount() != MAX_ACTOR_TYPES) std::_Exit(3);
                    registerActorType(&extra[0], "COneTooMany", nullptr, &version, 1, nullptr);
                }),
                HasSubstr("Fatal: Too many actor types!\n"));
}

// Unlike findActorType, this lookup minds the case: "cdoor" is not built although "CDoor" is.
// Abstract, unknown and null names all answer 0.
TEST(ActorRegistry, OnlyBuiltRowsAnswerBuilt) {
    const struct {
        const char* name;
        int built;
    } rows[] = {{"CDoor", 1}, {"CHostage", 0}, {"CCharacter", 0}, {"CNoSuchClass", 0},
                {"cdoor", 0}};
    for (const auto& row : rows) EXPECT_EQ(isActorClassBuilt(row.name), row.built) << row.name;
    EXPECT_EQ(isActorClassBuilt(nullptr), 0);
}

// CStranger descends from CHero, so its cast to CHero gives back the same pointer. A null actor is
// of no kind, not even of the root class.
TEST(ActorRegistry, KindTestsAndCasts) {
    CTypedActor zombie(&gTypeCZombie);
    CTypedActor hero(&gTypeCStranger);
    EXPECT_EQ(isActorKindOf(&zombie, gTypeCEnemy.hash), 1);
    EXPECT_EQ(isActorKindOf(&zombie, gTypeCMorvexActor.hash), 1);
    EXPECT_EQ(isActorKindOf(&zombie, gTypeCHero.hash), 0);
    EXPECT_EQ(isActorKindOf(nullptr, gTypeCEnemy.hash), 0);
    EXPECT_EQ(actorCast(&hero, gTypeCHero.hash), &hero);
    EXPECT_EQ(actorCast(&hero, gTypeCEnemy.hash), nullptr);
    EXPECT_EQ(actorCast(nullptr, gTypeCHero.hash), nullptr);
    EXPECT_EQ(isActorOfType(nullptr, "CMorvexActor"), 0);
    EXPECT_EQ(isActorOfType(&zombie, "CEnemy"), 1);
}

TEST(ActorRegistry, ClassExpressionsRunLeftToRight) {
    // The three numbers are the answers for CZombie, CStranger and CHostage. Operators have equal
    // rank, so "CZombie | CHero & CNPC" gives a zombie (1 or 0) and 0 = 0, where C's ranking would
    // give 1. Two terms with no operator between them are joined by "or". An unreadable text
    // matches nothing, but a stray ")" merely ends the expression, and what was read before it
    // counts.
    const struct {
        const char* expression;
        int zombie, hero, npc;
    } cases[] = {
        {"CEnemy & !CZombie", 0, 0, 0},
        {"CEnemy && !CZombie", 0, 0, 0},
        {"CEnemy", 1, 0, 0},
        {"(CEnemy", 0, 0, 0},
        {"", 0, 0, 0},
        {"& CEnemy", 0, 0, 0},
        {"CEnemy ) CHero", 1, 0, 0},
        {"CEnemy !CZombie", 1, 1, 1},        // CEnemy or not CZombie
        {"CZombie | CHero & CNPC", 0, 0, 0}, // (A or B) and C
        {"CNPC | CHero & CHero", 0, 1, 0},
        {"CHero CNPC", 0, 1, 1},
        {"CHero || CNPC", 0, 1, 1},
        {"!(CEnemy | CNPC)", 0, 1, 0},
        {"\t( CEnemy )\n", 1, 0, 0},
        {"!!CZombie", 1, 0, 0},
        {"CEnemy $", 0, 0, 0},
        {"C_Enemy", 0, 0, 0}, // "_" is no name character in an expression
        {"cenemy", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(matchesClassExpression(&gTypeCZombie, c.expression), c.zombie);
        EXPECT_EQ(matchesClassExpression(&gTypeCStranger, c.expression), c.hero);
        EXPECT_EQ(matchesClassExpression(&gTypeCHostage, c.expression), c.npc);
    }
    // Malformed texts answer -1 and deep nesting is refused rather than recursed into.
    const char* cursor = "(CEnemy";
    EXPECT_EQ(evalClassExpression(&gTypeCZombie, cursor), -1);
    cursor = "CEnemy ) CHero";
    // The cursor is passed by reference and left on the first character not used, here the ")".
    EXPECT_EQ(evalClassExpression(&gTypeCZombie, cursor), 1);
    EXPECT_STREQ(cursor, ") CHero");
    cursor = "!CHero rest";
    // A term is one name with its "!", so reading stops before the blank.
    EXPECT_EQ(evalClassTerm(&gTypeCZombie, cursor), 1);
    EXPECT_STREQ(cursor, " rest");
    // The innermost name would match, so the 0 shows that the nesting was refused. The 20 levels
    // below must still work, which puts the limit somewhere between the two depths.
    const std::string deep = std::string(100000, '(') + "CZombie" + std::string(100000, ')');
    EXPECT_EQ(matchesClassExpression(&gTypeCZombie, deep.c_str()), 0);
    const std::string nested = std::string(20, '(') + "CZombie" + std::string(20, ')');
    EXPECT_EQ(matchesClassExpression(&gTypeCZombie, nested.c_str()), 1);
}
