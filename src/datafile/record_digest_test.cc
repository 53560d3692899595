#include "datafile/record_digest.h"

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chart/chart_details.h"
#include "chart/person_test_util.h"

namespace skyl::datafile {
namespace {

using chart::Person;
using chart::PersonRecord;

TEST(RecordDigestTest, SameNameAndEntriesGiveTheSameDigest) {
  const PersonRecord anna = Person("Anna", {{0, {1, 21, 14, 0}}});
  PersonRecord copy = anna;
  // Bytes after the name's terminator are not part of the record.
  copy.PersonName[10] = 'x';
  EXPECT_EQ(DigestRecord(anna), DigestRecord(copy));
  const PersonRecord wide = Person("Anna", {{0, {1, 1000, -1000, 0}}});
  PersonRecord wide_copy = wide;
  wide_copy.PersonName[10] = 'x';
  EXPECT_EQ(DigestRecord(wide), DigestRecord(wide_copy));

  const PersonRecord differing[] = {
      Person("Anna ", {{0, {1, 21, 14, 0}}}),
      Person("anna", {{0, {1, 21, 14, 0}}}),
      Person("Anna", {{0, {1, 21, 14, 1}}}),
      Person("Anna", {{0, {1, 21, 15, 0}}}),
      Person("Anna", {{1, {1, 21, 14, 0}}}),
      Person("Anna", {}),
      Person("", {{0, {1, 21, 14, 0}}}),
      // Fields beyond a byte, which the reader never makes: not taken for
      // their low bytes.
      Person("Anna", {{0, {1, 21 + 256, 14, 0}}}),
      Person("Anna", {{0, {1, 21, 14 - 256, 0}}}),
  };
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  seen.insert({DigestRecord(anna).High, DigestRecord(anna).Low});
  for (const PersonRecord& p : differing) {
    const RecordDigest d = DigestRecord(p);
    EXPECT_TRUE(seen.insert({d.High, d.Low}).second) << p.PersonName;
  }
}

// Words equal to constants that a hash mixes in once made the state before
// them drop out: names that differ only before such words must still differ.
// Records whose details differ are no duplicates, whatever their struct's
// padding and the bytes after a text's terminator hold; all-zero details are
// none at all.
TEST(RecordDigestTest, DetailsTellRecordsApart) {
  const PersonRecord anna = Person("Anna", {{0, {1, 21, 14, 0}}});
  chart::ChartDetails none;
  std::memset(&none, 0, sizeof none);
  EXPECT_EQ(DigestRecord(anna, &none), DigestRecord(anna));
  EXPECT_EQ(DigestRecord(anna, nullptr), DigestRecord(anna));
  chart::ChartDetails houses;
  std::memset(&houses, 0xAB, sizeof houses);  // padding with bytes of its own
  houses = chart::ChartDetails{};
  houses.House[4] = 10;
  std::strcpy(houses.HouseSystem, "Koch");
  chart::ChartDetails copy;
  std::memset(&copy, 0x5C, sizeof copy);
  copy = houses;
  copy.HouseSystem[8] = 'x';  // after the terminator
  EXPECT_EQ(DigestRecord(anna, &houses), DigestRecord(anna, &copy));
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna));
  chart::ChartDetails other = houses;
  other.House[4] = 11;
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna, &other));
  other = houses;
  other.Sector[21] = 1;
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna, &other));
  other = houses;
  std::strcpy(other.HouseSystem, "Koc");
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna, &other));
  other = houses;
  other.Angles[1] = {7, 0, 0, 0};
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna, &other));
  other = houses;
  other.Birth.Known = true;
  other.Birth.Year = 1986;
  EXPECT_NE(DigestRecord(anna, &houses), DigestRecord(anna, &other));
}

TEST(RecordDigestTest, NamesMadeToCancelTheStateStillDiffer) {
  const std::uint64_t words[] = {0xa0761d6478bd642full, 0x8ebc6af09c88c6e3ull,
                                 0xe7037ed1a0b428dbull, 0x589965cc75374cc3ull};
  std::string tail(sizeof words, '\0');
  std::memcpy(tail.data(), words, sizeof words);
  const PersonRecord a = Person(("AAAAAAAA" + tail).c_str(), {});
  const PersonRecord b = Person(("BBBBBBBB" + tail).c_str(), {});
  EXPECT_FALSE(DigestRecord(a) == DigestRecord(b));
  DigestSet set;
  EXPECT_TRUE(set.Insert(DigestRecord(a)));
  EXPECT_TRUE(set.Insert(DigestRecord(b)));
}

TEST(DigestSetTest, AgreesWithAStdSetThroughGrowth) {
  // Records that differ in one field each, many of them repeated.
  std::mt19937 random(5);
  DigestSet set;
  std::set<std::pair<std::uint64_t, std::uint64_t>> model;
  for (int i = 0; i < 20000; ++i) {
    PersonRecord p = Person("P", {});
    p.Planets[random() % 19] = {static_cast<std::int32_t>(random() % 12 + 1),
                                static_cast<std::int32_t>(random() % 30),
                                static_cast<std::int32_t>(random() % 60), 0};
    const RecordDigest d = DigestRecord(p);
    const bool expected_new = !model.count({d.High, d.Low});
    EXPECT_EQ(set.Contains(d), !expected_new);
    EXPECT_EQ(set.Insert(d), expected_new);
    model.insert({d.High, d.Low});
    EXPECT_TRUE(set.Contains(d));
  }
  EXPECT_EQ(set.size(), model.size());
  EXPECT_GT(model.size(), 5000u);
  EXPECT_LT(model.size(), 20000u);
  EXPECT_FALSE(DigestSet().Contains(DigestRecord(Person("Q", {}))));
}

// Keys chosen to share first slots and to wrap past the table's end, through
// a reserve and growth beyond it, against a model.
TEST(DigestTableTest, AgreesWithAStdSetWhereKeysCrowdAndWrap) {
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{100}, std::size_t{5000}}) {
    SCOPED_TRACE(reserved);
    DigestTable table;
    table.Reserve(reserved);
    std::set<std::uint64_t> model;
    std::mt19937_64 random(7);
    for (int i = 0; i < 12000; ++i) {
      std::uint64_t key = random() % 9000 + 1;
      switch (i % 3) {
        case 0:  // first slot the last one: probes wrap to slot 0
          key |= 0xffffffff00000000ull;
          break;
        case 1:  // first slot 0
          break;
        default:  // anywhere
          key |= random() << 32;
      }
      const bool expected_new = model.insert(key).second;
      ASSERT_EQ(table.Contains(key), !expected_new) << std::hex << key;
      ASSERT_EQ(table.Insert(key), expected_new) << std::hex << key;
      ASSERT_TRUE(table.Contains(key));
    }
    EXPECT_EQ(table.size(), model.size());
    for (const std::uint64_t key : model) ASSERT_TRUE(table.Contains(key)) << std::hex << key;
    for (const std::uint64_t absent :
         {std::uint64_t{9001}, std::uint64_t{0xffffffff00000000ull | 9001},
          std::uint64_t{0x8000000000000000ull}}) {
      EXPECT_FALSE(table.Contains(absent)) << std::hex << absent;
    }
  }
  EXPECT_FALSE(DigestTable().Contains(1));
}

// A set keeps the top 6 bits of High and all of Low, 0 taken as 1: digests
// that agree in those are one to it, and digests that differ in them two.
TEST(DigestSetTest, TellsDigestsApartByTheBitsItKeeps) {
  constexpr std::uint64_t kHigh = 0x5a5a5a5a5a5a5a5aull;
  constexpr std::uint64_t kLow = 0x123456789abcdef0ull;
  struct Case {
    const char* what;
    RecordDigest second;
    bool one;
  };
  const Case cases[] = {
      {"equal", {kHigh, kLow}, true},
      {"High's lowest bit", {kHigh ^ 1, kLow}, true},
      {"High below its top 6 bits", {kHigh ^ 0x03ffffffffffffffull, kLow}, true},
      {"High's bit 58", {kHigh ^ (1ull << 58), kLow}, false},
      {"High's top bit", {kHigh ^ (1ull << 63), kLow}, false},
      {"Low's lowest bit", {kHigh, kLow ^ 1}, false},
      {"Low's top bit", {kHigh, kLow ^ (1ull << 63)}, false},
      {"Low's bit 32", {kHigh, kLow ^ (1ull << 32)}, false},
  };
  for (const Case& c : cases) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (shared ? ", shared" : ""));
      DigestSet set;
      SharedDigestSet shared_set;
      auto insert = [&](const RecordDigest& d) {
        return shared ? shared_set.Insert(d) : set.Insert(d);
      };
      auto contains = [&](const RecordDigest& d) {
        return shared ? shared_set.Contains(d) : set.Contains(d);
      };
      EXPECT_TRUE(insert({kHigh, kLow}));
      EXPECT_EQ(contains(c.second), c.one);
      EXPECT_EQ(insert(c.second), !c.one);
      EXPECT_TRUE(contains(c.second));
    }
  }
  // Low 0 would mark an empty slot.
  DigestSet set;
  EXPECT_TRUE(set.Insert({kHigh, 0}));
  EXPECT_TRUE(set.Contains({kHigh, 0}));
  EXPECT_TRUE(set.Contains({kHigh, 1}));
  EXPECT_FALSE(set.Insert({kHigh, 1}));
  EXPECT_TRUE(set.Insert({kHigh, 2}));
  EXPECT_EQ(set.size(), 2u);
}

TEST(DigestSetTest, KeepsDistinctRecordsApartBeyondItsReserve) {
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{1000}, std::size_t{300000}}) {
    SCOPED_TRACE(reserved);
    DigestSet set;
    set.Reserve(reserved);
    // Record i holds i in the sign, degree and minute of two entries (12 *
    // 30 * 60 to an entry), so no two are alike; with repeats among them.
    PersonRecord p = Person("Q", {});
    std::vector<RecordDigest> distinct;
    for (int i = 0; i < 200000; ++i) {
      p.Planets[0] = {i % 12 + 1, i / 12 % 30, i / 360 % 60, 0};
      p.Planets[1] = {i / 21600 % 12 + 1, 0, 0, 0};
      const RecordDigest d = DigestRecord(p);
      if (i % 5 == 4) {
        ASSERT_FALSE(set.Insert(distinct[static_cast<std::size_t>(i) / 2])) << i;
      }
      ASSERT_TRUE(set.Insert(d)) << i;
      distinct.push_back(d);
    }
    EXPECT_EQ(set.size(), distinct.size());
    for (const RecordDigest& d : distinct) ASSERT_TRUE(set.Contains(d));
    EXPECT_FALSE(set.Contains(DigestRecord(Person("R", {}))));
  }
}

// Batches from several threads, with repeats inside a batch and across
// batches: each distinct digest is found new exactly once.
TEST(SharedDigestSetTest, BatchesFromThreadsFindEachDigestNewOnce) {
  // No room made, room for all, and room that the tables outgrow.
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{100000}, std::size_t{1000}}) {
    SCOPED_TRACE(reserved);
    SharedDigestSet set;
    work::WorkQueue queue(2);
    set.Reserve(reserved, queue);
    constexpr int kThreads = 4;
    constexpr int kDistinct = 200000;
    std::vector<std::vector<RecordDigest>> batches(kThreads * 10);
    std::mt19937 random(11);
    for (auto& batch : batches) {
      for (int i = 0; i < 2000; ++i) {
        batch.push_back(DigestRecord(Person(std::to_string(random() % kDistinct).c_str(), {})));
      }
    }
    std::vector<std::vector<std::uint8_t>> fresh(batches.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t b = t; b < batches.size(); b += kThreads) {
          fresh[b].resize(batches[b].size());
          set.Insert(batches[b], fresh[b]);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> found_new;
    for (std::size_t b = 0; b < batches.size(); ++b) {
      for (std::size_t i = 0; i < batches[b].size(); ++i) {
        found_new[{batches[b][i].High, batches[b][i].Low}] += fresh[b][i];
      }
    }
    EXPECT_GT(found_new.size(), 60000u);
    for (const auto& [digest, times] : found_new) {
      ASSERT_EQ(times, 1);
      ASSERT_TRUE(set.Contains({digest.first, digest.second}));
    }
    EXPECT_FALSE(set.Contains(DigestRecord(Person("not inserted", {}))));
    EXPECT_FALSE(set.Insert(batches[0][0]));
  }
}

// Single inserts from several threads, then lookups from several threads at
// once, which take no lock.
TEST(SharedDigestSetTest, InsertsAndLookupsFromThreads) {
  SharedDigestSet set;
  work::WorkQueue queue(3);
  set.Reserve(5000, queue);
  constexpr int kThreads = 4;
  constexpr int kDistinct = 40000;
  std::vector<RecordDigest> digests;
  for (int i = 0; i < kDistinct; ++i) {
    digests.push_back(DigestRecord(Person(("P" + std::to_string(i)).c_str(), {})));
  }
  // Each thread inserts every digest, from a place of its own.
  std::vector<int> found_new(kDistinct);
  std::vector<std::vector<int>> fresh_by(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kDistinct; ++k) {
        const int i = (k + t * kDistinct / kThreads) % kDistinct;
        if (set.Insert(digests[i])) fresh_by[t].push_back(i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<int>& fresh : fresh_by) {
    for (const int i : fresh) ++found_new[i];
  }
  for (int i = 0; i < kDistinct; ++i) ASSERT_EQ(found_new[i], 1) << i;

  std::vector<int> wrong(kThreads);
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kDistinct; i += 2) {
        if (!set.Contains(digests[i])) ++wrong[t];
        const std::string absent = "Q" + std::to_string(i);
        if (set.Contains(DigestRecord(Person(absent.c_str(), {})))) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
}  // namespace skyl::datafile
