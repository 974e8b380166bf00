#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTPtrHashDictionaryIterator.h"
#include "platform/rw/RWTPtrHashSet.h"
#include "platform/rw/RWTValHashDictionary.h"
#include "platform/rw/RWTValHashTable.h"
#include "platform/rw/RWTValHashTableIterator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// A value whose destruction is counted, to check what the collections delete.
struct Counted {
    int v;
    static inline int alive = 0;
    explicit Counted(int x) : v(x) { ++alive; }
    ~Counted() { --alive; }
};

unsigned stringHash(const RWCString& s) { return s.hash(); }
unsigned collidingHash(const RWCString&) { return 7; }  // every key in one chain

// Run with a good hash and with one that puts every key in the same chain.
class RWTPtrHashDictionaryTest : public ::testing::TestWithParam<bool> {};

TEST_P(RWTPtrHashDictionaryTest, FindRemoveAndDestroyHandBackStoredObjects) {
    Counted::alive = 0;
    RWTPtrHashDictionary<RWCString, Counted> d(GetParam() ? &collidingHash : &stringHash, 2);
    RWCString* keys[50];
    for (int i = 0; i < 50; ++i) {
        keys[i] = new RWCString("1.2.3." + std::to_string(i));
        EXPECT_TRUE(d.insertKeyAndValue(keys[i], new Counted(i)));
    }
    EXPECT_EQ(d.entries(), 50u);
    EXPECT_EQ(d.buckets(), 2u);  // the table grows on its own; the hint is only reported

    // Lookups with an equal key at another address find the stored key and value.
    RWCString probe("1.2.3.17");
    Counted* value = nullptr;
    EXPECT_EQ(d.findKeyAndValue(&probe, value), keys[17]);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->v, 17);
    EXPECT_EQ(d.find(&probe), keys[17]);
    EXPECT_EQ(d.findValue(&probe), value);
    RWCString absent("1.2.3.50");
    EXPECT_EQ(d.find(&absent), nullptr);
    EXPECT_EQ(d.findKeyAndValue(&absent, value), nullptr);
    EXPECT_EQ(value, nullptr);

    // An equal key again: the stored key stays, the value is replaced, the caller keeps the rest.
    RWCString dup("1.2.3.5");
    Counted* old = d.findValue(&dup);
    Counted* replacement = new Counted(500);
    EXPECT_FALSE(d.insertKeyAndValue(&dup, replacement));
    EXPECT_EQ(d.find(&dup), keys[5]);
    EXPECT_EQ(d.findValue(&dup), replacement);
    delete old;
    EXPECT_EQ(d.entries(), 50u);

    // remove hands back the stored key so the caller can delete it.
    Counted* removedValue = nullptr;
    RWCString* removedKey = d.removeKeyAndValue(&probe, removedValue);
    EXPECT_EQ(removedKey, keys[17]);
    EXPECT_EQ(removedValue->v, 17);
    delete removedKey;
    delete removedValue;
    Counted* v3 = d.findValue(keys[3]);
    RWCString copy3(*keys[3]);
    EXPECT_EQ(d.remove(&copy3), keys[3]);
    delete keys[3];
    delete v3;
    EXPECT_EQ(d.remove(&probe), nullptr);
    EXPECT_FALSE(d.contains(&probe));
    EXPECT_EQ(d.entries(), 48u);

    d.resize(1000);
    EXPECT_EQ(d.buckets(), 1000u);
    EXPECT_EQ(d.entries(), 48u);
    EXPECT_EQ(d.find(keys[40]), keys[40]);

    d.clearAndDestroy();  // deletes the 48 keys and values (ASan reports any leak)
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(Counted::alive, 0);
}

INSTANTIATE_TEST_SUITE_P(Hashes, RWTPtrHashDictionaryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneChain" : "StringHash"; });

TEST(RWTPtrHashDictionaryIteratorTest, VisitsEveryEntryOnceAndRemovesWhileWalking) {
    RWTPtrHashDictionary<RWCString, Counted> d(&RWCString::hash, 4);
    for (int i = 0; i < 20; ++i)
        d.insertKeyAndValue(new RWCString(std::to_string(i).c_str()), new Counted(i));

    std::map<std::string, int> seen;
    RWTPtrHashDictionaryIterator<RWCString, Counted> it(d);
    EXPECT_EQ(it.key(), nullptr);  // before the first entry
    while (it()) {
        seen[it.key()->std()] += 1;
        EXPECT_EQ(std::to_string(it.value()->v), it.key()->std());
    }
    EXPECT_EQ(seen.size(), 20u);
    for (auto& [k, n] : seen)
        EXPECT_EQ(n, 1) << k;
    EXPECT_FALSE(it());  // stays at the end

    // Remove the odd values during a walk; the walk still reaches every entry.
    it.reset();
    int visited = 0;
    while (it()) {
        ++visited;
        if (it.value()->v % 2) {
            Counted* v = it.value();
            delete it.remove();
            delete v;
        }
    }
    EXPECT_EQ(visited, 20);
    EXPECT_EQ(d.entries(), 10u);
    d.clearAndDestroy();
}

unsigned frameHash(const int& f) { return static_cast<unsigned>(f); }

TEST(RWTValHashTableTest, MultisetRemovesOneOccurrenceAtATime) {
    RWTValHashTable<int> t(&frameHash, 2);
    for (int f : {3, 3, 5, 3, 1027})  // 1027 shares 3's bucket in small tables
        t.insert(f);
    EXPECT_EQ(t.entries(), 5u);
    EXPECT_EQ(t.occurrencesOf(3), 3u);
    EXPECT_TRUE(t.remove(3));
    EXPECT_EQ(t.occurrencesOf(3), 2u);
    EXPECT_TRUE(t.contains(1027));
    EXPECT_FALSE(t.remove(4));
    t.resize(40);
    EXPECT_EQ(t.buckets(), 40u);
    EXPECT_EQ(t.occurrencesOf(3), 2u);
    EXPECT_EQ(t.removeAll(3), 2u);
    EXPECT_FALSE(t.contains(3));

    std::multiset<int> seen;
    RWTValHashTableIterator<int> it(t);
    while (it())
        seen.insert(it.key());
    EXPECT_EQ(seen, (std::multiset<int>{5, 1027}));
}

TEST(RWTPtrHashSetTest, KeepsOneOfEqualValuesAndHandsBackStoredPointer) {
    RWTPtrHashSet<RWCString> s(&RWCString::hash, 8);
    RWCString* a = new RWCString("CREATOR");
    EXPECT_TRUE(s.insert(a));
    RWCString other("CREATOR");
    EXPECT_FALSE(s.insert(&other));  // equal value: refused, caller keeps its object
    EXPECT_EQ(s.entries(), 1u);
    EXPECT_TRUE(s.contains(&other));
    EXPECT_EQ(s.find(&other), a);
    EXPECT_EQ(s.remove(&other), a);
    EXPECT_EQ(s.remove(&other), nullptr);
    delete a;
    s.insert(new RWCString("x"));
    s.insert(new RWCString("y"));
    s.clearAndDestroy();
    EXPECT_TRUE(s.isEmpty());
}

unsigned intHash(const int& i) { return static_cast<unsigned>(i) * 2654435761u; }

TEST(RWTValHashDictionaryTest, StoresReplacesAndRemoves) {
    RWTValHashDictionary<int, RWCString> d(&intHash);
    EXPECT_TRUE(d.insertKeyAndValue(1, "one"));
    EXPECT_FALSE(d.insertKeyAndValue(1, "uno"));
    RWCString v;
    EXPECT_TRUE(d.findValue(1, v));
    EXPECT_EQ(v, "uno");
    EXPECT_FALSE(d.findValue(2, v));
    EXPECT_TRUE(d.remove(1));
    EXPECT_FALSE(d.remove(1));
    EXPECT_TRUE(d.isEmpty());
}

} // namespace
