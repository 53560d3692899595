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

}  // namespace
}  // namespace skyl::datafile
