#include "platform/os/HandleTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : unsigned { kWhole = 1, kPart = 2, kOther = 4 };

// An object that writes its name into the log when it is destroyed; a part it owns, if any, leaves the table
// then, as the toolkit's objects do.
struct Tracked {
    Tracked(std::vector<std::string>& theLog, std::string theName, HandleTable* theTable = nullptr)
        : log(theLog), name(std::move(theName)), table(theTable) {}
    ~Tracked() {
        if (part) {
            table->remove(part);
            delete part;
        }
        log.push_back(name);
    }
    std::vector<std::string>& log;
    std::string name;
    HandleTable* table;
    Tracked* part = nullptr;
};

void DeleteTracked(void* object) {
    delete static_cast<Tracked*>(object);
}

class HandleTableTest : public ::testing::Test {
protected:
    Tracked* owned(const std::string& name, bool locked = false, const void* keeps = nullptr) {
        auto* object = new Tracked(itsLog, name, &itsTable);
        itsTable.addOwned(object, kWhole, object, &DeleteTracked, locked, keeps);
        return object;
    }

    HandleTable itsTable;
    std::vector<std::string> itsLog;
};

TEST_F(HandleTableTest, AFreedObjectGoesWithItsLastHoldAndIsRefusedFromTheFree) {
    Tracked* object = owned("object");
    {
        HandleTable::Hold first = itsTable.hold(object, kWhole);
        HandleTable::Hold second = itsTable.hold(object, kWhole);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first.get(), object);
        EXPECT_TRUE(itsTable.free(object, kWhole));
        // Refused from the free on, though still alive for the holders.
        EXPECT_FALSE(itsTable.hold(object, kWhole));
        EXPECT_FALSE(itsTable.has(object, kWhole));
        EXPECT_FALSE(itsTable.free(object, kWhole));
        {
            HandleTable::Hold moved(std::move(first));
            EXPECT_FALSE(first);
        }
        EXPECT_TRUE(itsLog.empty());
    }
    EXPECT_EQ(itsLog, std::vector<std::string>{"object"});
    EXPECT_EQ(itsTable.count(), 0u);
}

TEST_F(HandleTableTest, HandlesOfNoObjectOfTheKindsAreRefused) {
    Tracked* object = owned("object");
    Tracked elsewhere(itsLog, "elsewhere");
    itsTable.add(&elsewhere, kOther);
    const struct {
        const void* handle;
        unsigned kinds;
    } refused[] = {{nullptr, ~0u},
                   {object, kPart | kOther},
                   {reinterpret_cast<const char*>(object) + 8, kWhole},
                   {reinterpret_cast<const void*>(0xDEADBEEF), ~0u},
                   {&elsewhere, kWhole}};
    for (const auto& c : refused) {
        EXPECT_FALSE(itsTable.hold(c.handle, c.kinds)) << c.handle;
        EXPECT_FALSE(itsTable.has(c.handle, c.kinds)) << c.handle;
        EXPECT_FALSE(itsTable.free(c.handle, c.kinds)) << c.handle;
    }
    // An object owned elsewhere is held but never freed by the table.
    EXPECT_TRUE(itsTable.hold(&elsewhere, kOther));
    EXPECT_FALSE(itsTable.free(&elsewhere, kOther));
    itsTable.remove(&elsewhere);
    EXPECT_FALSE(itsTable.has(&elsewhere, kOther));
    EXPECT_TRUE(itsTable.free(object, kWhole));
    EXPECT_EQ(itsLog, std::vector<std::string>{"object"});
}

// A part held by one call keeps its whole alive through the whole's free; from the free on the part is
// refused, and it leaves the table when its whole destroys it.
TEST_F(HandleTableTest, AHeldPartKeepsItsWholeAlive) {
    Tracked* whole = owned("whole");
    whole->part = new Tracked(itsLog, "part");
    itsTable.addPart(whole->part, kPart, whole);
    const void* part = whole->part;
    {
        HandleTable::Hold held = itsTable.hold(part, kPart);
        ASSERT_TRUE(held);
        EXPECT_EQ(held.owned(), whole);
        // Only the whole is freed by the table.
        EXPECT_FALSE(itsTable.free(part, kPart));
        EXPECT_TRUE(itsTable.free(whole, kWhole));
        EXPECT_FALSE(itsTable.hold(part, kPart));
        EXPECT_TRUE(itsLog.empty());
    }
    EXPECT_EQ(itsLog, (std::vector<std::string>{"part", "whole"}));
    EXPECT_EQ(itsTable.count(), 0u);
}

// An owned object taken over by a whole is the whole's: the table no longer frees it on its own, a part is
// not taken over twice, and an object destroyed by its owner is never deleted again.
TEST_F(HandleTableTest, AnAdoptedObjectBelongsToItsWhole) {
    Tracked* whole = owned("whole");
    Tracked* loose = owned("loose");
    EXPECT_TRUE(itsTable.adopt(loose, kWhole, whole));
    whole->part = loose;
    EXPECT_FALSE(itsTable.adopt(loose, kWhole, whole));
    EXPECT_FALSE(itsTable.free(loose, kWhole));
    EXPECT_EQ(itsTable.hold(loose, kWhole).owned(), whole);
    EXPECT_TRUE(itsLog.empty());
    // Handed back: the table owns it again, the whole no more.
    whole->part = nullptr;
    itsTable.addOwned(loose, kWhole, loose, &DeleteTracked);
    EXPECT_TRUE(itsTable.free(whole, kWhole));
    EXPECT_EQ(itsLog, std::vector<std::string>{"whole"});
    // Destroyed by someone else while held: the holder sees it go, the table deletes nothing.
    HandleTable::Hold held = itsTable.hold(loose, kWhole);
    itsTable.remove(loose);
    delete loose;
    EXPECT_FALSE(itsTable.hold(loose, kWhole));
    EXPECT_EQ(held.owned(), nullptr);
    EXPECT_EQ(itsLog, (std::vector<std::string>{"whole", "loose"}));
}

// An object that borrows from another keeps it alive: the lender, freed first, goes after the borrower.
TEST_F(HandleTableTest, ABorrowerKeepsItsLenderAlive) {
    Tracked* lender = owned("lender");
    Tracked* borrower = owned("borrower", false, lender);
    EXPECT_TRUE(itsTable.free(lender, kWhole));
    EXPECT_TRUE(itsLog.empty());
    EXPECT_FALSE(itsTable.hold(lender, kWhole));
    EXPECT_TRUE(itsTable.free(borrower, kWhole));
    EXPECT_EQ(itsLog, (std::vector<std::string>{"borrower", "lender"}));
}

// From the free on nothing is handed out from a whole, though a call still holds it: no part, no object that
// keeps it alive, no object it takes over. The refused objects stay the caller's.
TEST_F(HandleTableTest, NothingIsHandedOutFromAFreedWhole) {
    Tracked* whole = owned("whole");
    Tracked* loose = owned("loose");
    Tracked part(itsLog, "part");
    itsTable.addPart(&part, kPart, whole);
    {
        HandleTable::Hold held = itsTable.hold(whole, kWhole);
        EXPECT_TRUE(itsTable.free(whole, kWhole));
        Tracked other(itsLog, "other");
        for (const void* from : {static_cast<const void*>(whole), static_cast<const void*>(&part)}) {
            EXPECT_FALSE(itsTable.addPart(&other, kPart, from));
            EXPECT_FALSE(itsTable.addOwned(&other, kOther, &other, &DeleteTracked, false, from));
            EXPECT_FALSE(itsTable.adopt(loose, kWhole, from));
        }
        EXPECT_FALSE(itsTable.has(&other, ~0u));
        // The loose object is still the table's own, and nothing made was deleted.
        EXPECT_TRUE(itsTable.has(loose, kWhole));
        EXPECT_TRUE(itsLog.empty());
    }
    EXPECT_EQ(itsLog, (std::vector<std::string>{"other", "whole"}));
    // Nor from what is not in the table at all.
    EXPECT_FALSE(itsTable.addPart(&part, kPart, reinterpret_cast<const void*>(0xDEADBEEF)));
    EXPECT_TRUE(itsTable.free(loose, kWhole));
    itsTable.remove(&part);
}

// A call that holds an object the table owns keeps it alive when a whole takes it over meanwhile and is freed:
// the hold keeps the new owner alive.
TEST_F(HandleTableTest, AHoldTakenBeforeAnAdoptStaysGood) {
    Tracked* whole = owned("whole");
    Tracked* loose = owned("loose");
    HandleTable::Hold held = itsTable.hold(loose, kWhole);
    ASSERT_TRUE(itsTable.adopt(loose, kWhole, whole));
    whole->part = loose;
    EXPECT_TRUE(itsTable.free(whole, kWhole));
    EXPECT_FALSE(itsTable.hold(loose, kWhole));
    EXPECT_TRUE(itsLog.empty());
    HandleTable::Hold moved;
    moved = std::move(held);
    EXPECT_EQ(moved.get(), loose);
    moved = HandleTable::Hold();
    EXPECT_EQ(itsLog, (std::vector<std::string>{"loose", "whole"}));
    EXPECT_EQ(itsTable.count(), 0u);
}

// Calls on a locked object run one after another; a thread may hold it again while it holds it; a call that
// waited for an object freed meanwhile is refused.
TEST_F(HandleTableTest, ALockedObjectIsHeldByOneThreadAtATime) {
    Tracked* object = owned("object", true);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                HandleTable::Hold held = itsTable.hold(object, kWhole);
                ASSERT_TRUE(held);
                ASSERT_TRUE(itsTable.hold(object, kWhole));
                const int now = ++inside;
                most = std::max(most.load(), now);
                --inside;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1);

    HandleTable::Hold first = itsTable.hold(object, kWhole);
    std::atomic<bool> refused{false};
    std::thread waiter([&] { refused = !itsTable.hold(object, kWhole); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(itsTable.free(object, kWhole));
    { HandleTable::Hold gone(std::move(first)); }
    waiter.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(itsLog, std::vector<std::string>{"object"});
}

} // namespace
