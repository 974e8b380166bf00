/*
 * Compares the random generator with the Mersenne Twister of the standard library, then checks the
 * UIDs that the factory builds from a root, a random number, a time and a counter. The UID tests
 * cover uniqueness across threads, the length limit and the shape of the text. The default root is
 * shared by the process and is read when a factory is constructed, so the test that changes it
 * puts it back.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/dictionary/MUIDFactory.h"
#include "tagcore/foundation/MTRandomGenerator.h"

namespace {

TEST(MTRandomGenerator, EqualsStandardMT19937ForOddSeeds) {
    // Odd seeds only, as even ones are altered before use. The list includes the smallest odd seed
    // and the largest 32-bit one.
    for (unsigned seed : {1u, 4357u, 5489u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        MTRandomGenerator ours(seed);
        std::mt19937 reference(seed);
        // The generator has a state of 624 numbers, so 2000 draws rebuild it several times.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ours.GetRandomNumber(), reference()) << "seed " << seed << " draw " << i;
    }
}

// An even seed is raised to the next odd one, 4356 to 4357 and 0 to 1, so such pairs do not give
// independent sequences.
TEST(MTRandomGenerator, EvenSeedGivesTheSequenceOfTheNextOddSeed) {
    MTRandomGenerator even(4356), odd(4357);
    std::mt19937 reference(4357);
    for (int i = 0; i < 2000; ++i) {
        unsigned expected = reference();
        ASSERT_EQ(even.GetRandomNumber(), expected) << i;
        ASSERT_EQ(odd.GetRandomNumber(), expected) << i;
    }
    // Seed 0 is seed 1.
    MTRandomGenerator zero(0);
    std::mt19937 one(1);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(zero.GetRandomNumber(), one());
}

TEST(MTRandomGenerator, CopyContinuesTheSameSequenceAndReseedingRestarts) {
    MTRandomGenerator source(99);
    for (int i = 0; i < 700; ++i) // past one reload
        source.GetRandomNumber();
    // After 700 draws the source stands in the middle of its second block of 624, so the copy must
    // take over the position as well as the state.
    MTRandomGenerator copy(source);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(copy.GetRandomNumber(), source.GetRandomNumber());
    // The source is 1700 draws into its sequence; reseeding has to reset the position too.
    source.SetSeed(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(source.GetRandomNumber(), reference());
}

// The root, a random number, fourteen digits of time and a counter. UID components may not start
// with a zero, hence the [1-9] at the start of each one.
const std::regex kLayout(R"(1\.2\.840\.987654\.[1-9][0-9]*\.[1-9][0-9]{13}\.[1-9][0-9]*)");

TEST(MUIDFactory, UIDsFromFourThreadsAreUniqueShortAndWellFormed) {
    const int kThreads = 4, kEach = 25000;
    // Each thread writes to its own inner vector, and the outer one is sized before the threads
    // start, so the test needs no lock.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            made[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(MUIDFactory::GetInstance().GetUID().data());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& list : made)
        for (const std::string& uid : list) {
            ASSERT_LE(uid.size(), 64u);
            ASSERT_TRUE(std::regex_match(uid, kLayout)) << uid;
            // insert reports false when the text is already in the set, which names the first
            // repeated UID at once.
            ASSERT_TRUE(all.insert(uid).second) << "repeated " << uid;
        }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

// "root.random.datetime.counter" split into its last three parts.
struct Parts {
    std::string random, when;
    unsigned long counter;
};
// rootLength does not include the dot after the root. With a length of 3, "1.2.7.88.5" gives
// random "7", time "88" and counter 5.
Parts Split(const std::string& uid, size_t rootLength) {
    std::string rest = uid.substr(rootLength + 1);
    size_t a = rest.find('.'), b = rest.find('.', a + 1);
    return {rest.substr(0, a), rest.substr(a + 1, b - a - 1), std::stoul(rest.substr(b + 1))};
}

TEST(MUIDFactory, UIDsOfOneSecondShareTheTimeAndCountOn) {
    MUIDFactory factory;
    EXPECT_EQ(factory.GetRoot(), "1.2.840.987654");
    // Two calls may fall on either side of a change of second, so the test tries up to five times
    // for a pair with equal times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Parts first = Split(factory.GetUID().data(), 14);
        Parts second = Split(factory.GetUID().data(), 14);
        if (first.when != second.when)
            continue; // the second changed between the two calls
        EXPECT_EQ(second.counter, first.counter + 1);
        return;
    }
    FAIL() << "no two UIDs within one second";
}

TEST(MUIDFactory, EmptyRootAndOverlongUIDsGiveEmptyResults) {
    MUIDFactory factory;
    factory.SetRoot("");
    EXPECT_TRUE(factory.GetUID().isNull());

    // 50 + ".1" + "." + 14 + "." + counter is always more than 64 characters.
    MUIDFactory longRoot(RWCString(std::string(48, '1') + ".2"));
    EXPECT_TRUE(longRoot.GetUID().isNull());

    // 30 characters of root always fit.
    MUIDFactory shortRoot(RWCString("1.2.3.4.5.6.7.8.9.10.11.12.131"));
    RWCString uid = shortRoot.GetUID();
    // Index 0 means that the UID starts with the root and its dot.
    EXPECT_EQ(uid.index("1.2.3.4.5.6.7.8.9.10.11.12.131."), 0u);
    EXPECT_LE(uid.length(), 64u);
}

TEST(MUIDFactory, DefaultRootChangesOnlyLaterFactories) {
    MUIDFactory before;
    before.SetDefaultRoot("1.2.3");
    MUIDFactory after;
    EXPECT_EQ(after.GetRoot(), "1.2.3");
    EXPECT_EQ(MUIDFactory::GetInstance().GetRoot(), "1.2.840.987654");
    // Restores the default, which later factories in this process would otherwise pick up.
    after.SetDefaultRoot("1.2.840.987654");
    // A copy takes the root of its source, even though the default is different by now.
    MUIDFactory copy(after);
    EXPECT_EQ(copy.GetRoot(), "1.2.3");
}

} // namespace
