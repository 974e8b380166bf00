/*
 * Checks the ordered, sorted and linked-list collections for element order, search results, range
 * errors and ownership. The pointer collections hold addresses of Entry objects, and the tests
 * separate search by value, which goes through Entry's comparisons, from search by identity, which
 * goes by address. Removal hands the stored pointer back and leaves deletion to the test, while
 * clearAndDestroy deletes what is still held. Entry::alive ties this together: after
 * clearAndDestroy it must equal the number of local entries still in scope.
 */
#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTPtrSlist.h"
#include "platform/rw/RWTPtrSortedVector.h"
#include "platform/rw/RWTValOrderedVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry ordered and compared by key only; the tag tells equal entries apart; destruction is
// counted so that ownership mistakes show.
struct Entry {
    int key;
    char tag;
    // Shared by the tests in this file and not reset between them, so a test that leaks an entry
    // also upsets the counts of later tests in the same process.
    static inline int alive = 0;
    Entry(int k, char t = ' ') : key(k), tag(t) { ++alive; }
    // Copies are counted too, since their destructors lower the count.
    Entry(const Entry& o) : key(o.key), tag(o.tag) { ++alive; }
    ~Entry() { --alive; }
    bool operator==(const Entry& o) const { return key == o.key; }
    bool operator<(const Entry& o) const { return key < o.key; }
};

// Spells the stored order as one string, so a single comparison checks the place of each entry,
// equal keys included.
std::string tags(const RWTPtrSortedVector<Entry>& v) {
    std::string s;
    for (size_t i = 0; i < v.entries(); ++i)
        s += v[i]->tag;
    return s;
}

TEST(RWTPtrSortedVectorTest, InsertsAfterEqualEntriesAndSearchesBinary) {
    RWTPtrSortedVector<Entry> v;
    // key/tag pairs inserted in this order; equal keys must keep insertion order.
    const std::vector<std::pair<int, char>> input = {{5, 'a'}, {3, 'b'}, {5, 'c'}, {1, 'd'}, {5, 'e'},
                                                     {3, 'f'}, {9, 'g'}, {0, 'h'}, {5, 'i'}};
    for (auto [k, t] : input)
        v.insert(new Entry(k, t));
    // The keys now read 0 1 3 3 5 5 5 5 9; the tags b f and a c e i show insertion order within
    // the equal runs.
    EXPECT_EQ(tags(v), "hdbfaceig");

    Entry five(5), three(3), four(4), ten(10);
    EXPECT_EQ(v.index(&five), 4u);  // first of the equal run
    EXPECT_EQ(v.occurrencesOf(&five), 4u);
    EXPECT_EQ(v.find(&three)->tag, 'b');
    EXPECT_EQ(v.index(&four), RW_NPOS);
    EXPECT_EQ(v.index(&ten), RW_NPOS);
    // Four keys, 0 1 3 3, lie below 4.
    EXPECT_EQ(v.lowerBound(&four), 4u);  // where key 4 would go
    // The 5s fill indexes 4 to 7, so the new one lands at 8, just before the 9.
    EXPECT_EQ(v.insert(new Entry(5, 'j')), 8u);
    EXPECT_EQ(tags(v), "hdbfaceijg");

    // Removal by identity takes exactly that entry out of an equal run.
    Entry* e = v[6];
    ASSERT_EQ(e->tag, 'e');
    EXPECT_EQ(v.removeReference(e), e);
    delete e;
    EXPECT_EQ(v.removeReference(&five), nullptr);  // equal but not stored
    EXPECT_EQ(tags(v), "hdbfacijg");

    // Removal by value takes the first of the equal run, here tag a.
    Entry* first5 = v.remove(&five);
    EXPECT_EQ(first5->tag, 'a');
    delete first5;
    Entry* at0 = v.removeAt(0);
    EXPECT_EQ(at0->tag, 'h');
    delete at0;
    // entries() is one past the last index, the smallest value that must be refused.
    EXPECT_THROW(v.removeAt(v.entries()), RWBoundsErr);
    EXPECT_THROW(v.at(100), RWBoundsErr);
    EXPECT_EQ(tags(v), "dbfcijg");

    RWTPtrSortedVector<Entry> empty;
    EXPECT_EQ(empty.index(&five), RW_NPOS);
    EXPECT_THROW(empty.first(), RWBoundsErr);

    v.clearAndDestroy();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(Entry::alive, 4);  // the four locals
}

TEST(RWTPtrOrderedVectorTest, OutOfRangeIndexesThrowBoundsError) {
    RWTPtrOrderedVector<Entry> v;
    // The vector will hold addresses of these locals, so clearAndDestroy must not be called here:
    // it would delete stack objects.
    Entry a(1), b(2);
    // An empty vector has no valid index, not even 0; RW_NPOS, the result of a failed search, must
    // be refused as well.
    for (size_t i : {size_t(0), size_t(1), RW_NPOS}) {
        EXPECT_THROW(v.at(i), RWBoundsErr) << i;
        EXPECT_THROW(v[i], RWBoundsErr) << i;
        EXPECT_THROW(v.removeAt(i), RWBoundsErr) << i;
    }
    EXPECT_THROW(v.first(), RWBoundsErr);
    EXPECT_THROW(v.last(), RWBoundsErr);
    EXPECT_THROW(v.removeLast(), RWBoundsErr);
    // Inserting at 1 in an empty vector would leave a gap at 0.
    EXPECT_THROW(v.insertAt(1, &a), RWBoundsErr);

    v.insertAt(0, &a);  // at the end is allowed
    v.append(&b);
    EXPECT_EQ(v.at(1), &b);
    EXPECT_THROW(v.at(2), RWBoundsErr);
    EXPECT_EQ(v.entries(), 2u);
    try {
        v.at(7);
        FAIL();
    } catch (const RWxmsg& e) {  // caught by a base name, with a message
        // The message must contain the refused index, 7.
        EXPECT_NE(std::string(e.why()).find('7'), std::string::npos) << e.why();
    }
}

TEST(RWTPtrOrderedVectorTest, SearchesByValueOrByIdentityAndOwnsOnlyOnDestroy) {
    RWTPtrOrderedVector<Entry> v(4);
    Entry* x1 = new Entry(7, 'x');
    Entry* y = new Entry(8, 'y');
    Entry* x2 = new Entry(7, 'z');
    v.append(x1);
    v.append(y);
    v.append(x2);
    // The order is now p x y z, which puts x1 at index 1 and x2 at index 3.
    v.prepend(new Entry(1, 'p'));

    EXPECT_EQ(v.index(x2), 1u);           // equal value found first at x1's place
    EXPECT_EQ(v.indexReference(x2), 3u);  // the pointer itself
    EXPECT_EQ(v.occurrencesOf(x1), 2u);
    EXPECT_TRUE(v.containsReference(y));

    EXPECT_EQ(v.removeReference(x2), x2);
    delete x2;
    Entry probe(7);
    EXPECT_EQ(v.remove(&probe), x1);  // the stored pointer comes back
    delete x1;
    EXPECT_EQ(v.remove(&probe), nullptr);
    EXPECT_EQ(v.entries(), 2u);
    EXPECT_EQ(v.first()->tag, 'p');
    EXPECT_EQ(v.last(), y);

    v.clearAndDestroy();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(Entry::alive, 1);  // probe
}

TEST(RWTValOrderedVectorTest, ResizeSetsRoomExactlyAndNeverBelowLength) {
    RWTValOrderedVector<int> v;
    EXPECT_EQ(v.capacity(), 64u);
    for (int i = 0; i < 10; ++i)
        v.append(i);
    v.resize(12);  // shrinks the room
    EXPECT_EQ(v.capacity(), 12u);
    v.resize(5);  // below the length: nothing
    EXPECT_EQ(v.capacity(), 12u);
    EXPECT_EQ(v.entries(), 10u);
    v.resize(100);
    EXPECT_EQ(v.capacity(), 100u);
    EXPECT_EQ(v[9], 9);
    // Spare capacity does not widen the valid range: with room for 100 but 10 entries, index 10 is
    // still refused.
    EXPECT_THROW(v[10], RWBoundsErr);
}

TEST(RWTValOrderedVectorTest, EditsAndSearches) {
    RWTValOrderedVector<RWInteger> v;
    for (int i : {4, 2, 4, 6, 4})
        v.append(RWInteger(i));
    EXPECT_EQ(v.index(RWInteger(4)), 0u);
    EXPECT_EQ(v.index(RWInteger(5)), RW_NPOS);
    EXPECT_EQ(v.occurrencesOf(RWInteger(4)), 3u);
    // Takes one of the three 4s, which leaves two for removeAll and none for the second remove.
    EXPECT_TRUE(v.remove(RWInteger(4)));
    EXPECT_EQ(v.removeAll(RWInteger(4)), 2u);
    EXPECT_FALSE(v.remove(RWInteger(4)));
    // 2 6 becomes 2 3 6; taking off both ends then leaves only the 3.
    v.insertAt(1, RWInteger(3));
    EXPECT_EQ(v.removeAt(0), 2);
    EXPECT_EQ(v.removeLast(), 6);
    ASSERT_EQ(v.entries(), 1u);
    EXPECT_EQ(v.first(), 3);
    RWTValOrderedVector<RWInteger> w;
    w.append(3);
    EXPECT_TRUE(v == w);
    v.clear();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_THROW(v.removeFirst(), RWBoundsErr);
}

TEST(RWTPtrSlistTest, QueueOrderAndDestroy) {
    RWTPtrSlist<Entry> l;
    // An empty list answers get with null, where the vectors throw on removal.
    EXPECT_EQ(l.get(), nullptr);
    l.append(new Entry(2));
    l.append(new Entry(3));
    l.prepend(new Entry(1));
    EXPECT_EQ(l.entries(), 3u);
    // get unlinks the front entry, so the test has to delete it; clearAndDestroy no longer reaches
    // it.
    Entry* e = l.get();
    EXPECT_EQ(e->key, 1);
    delete e;
    Entry probe(3);
    EXPECT_TRUE(l.contains(&probe));
    // probe equals a stored entry but is not itself stored.
    EXPECT_FALSE(l.containsReference(&probe));
    EXPECT_EQ(l.last()->key, 3);
    l.clearAndDestroy();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(Entry::alive, 1);
}

} // namespace
