/*
 * Holds the scanner to the answers of the plain search in FindKeyword. The shared helper builds
 * one scanner over several tables, scans each text once and compares every table's window of bits
 * with a separate search. Hand-picked overlaps, a full set of 64 keywords and random lines go
 * through it.
 */
#include "text/keyword_scan.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/reference_models.h"
#include "text/keyword.h"

namespace skyl::text {
namespace {

// For every table, the scanner's first keyword must be FindKeyword's answer.
void ExpectSameAsFindKeyword(const std::vector<std::span<const std::string_view>>& tables,
                             const std::vector<std::string>& texts) {
  // The tables are laid end to end, so entry j of a table is bit first + j, with first the total
  // size of the tables before it.
  std::vector<std::string_view> all;
  for (const auto& table : tables) all.insert(all.end(), table.begin(), table.end());
  const KeywordScanner scanner = BuildKeywordScanner(all);
  for (const std::string& text : texts) {
    const std::uint64_t found = ScanKeywords(scanner, text);
    int first = 0;
    for (const auto& table : tables) {
      const int count = static_cast<int>(table.size());
      ASSERT_EQ(FirstKeyword(found, first, count), FindKeyword(text, table)) << "'" << text << "'";
      first += count;
    }
  }
}

TEST(KeywordScanTest, OverlappingAndNestedKeywords) {
  const std::string_view table[] = {"aab", "ab", "b", "abcd", "bc", "xyzab"};
  // In xyzabcd, xyzab ends first but ab is the answer, being earlier in the table. The bytes E1
  // and C1 are a and A with the top bit set and must not match as letters.
  ExpectSameAsFindKeyword({table}, {"", "a", "aab", "AAB", "aaab", "abc", "xyzabcd", "aabcd",
                                    "xyzaab", "ab\xE1", "\xC1\x42"});
}

TEST(KeywordScanTest, TableOfSixtyFourKeywords) {
  // Found by fuzzing: a window of all 64 keywords shifted a 64-bit 1 by 64.
  std::vector<std::string> names;
  // Gives k100 to k163, so k163 is bit 63, the highest.
  for (int i = 0; i < 64; ++i) names.push_back("k" + std::to_string(100 + i));
  const std::vector<std::string_view> table(names.begin(), names.end());
  ExpectSameAsFindKeyword({table}, {"", "K163", "k100", "xk163k150", "k16", "K1631"});
  const KeywordScanner scanner = BuildKeywordScanner(table);
  EXPECT_EQ(FirstKeyword(ScanKeywords(scanner, "k163"), 0, 64), 63);
  // The lower bit wins although k163 comes first in the text.
  EXPECT_EQ(FirstKeyword(ScanKeywords(scanner, "k163 k101"), 0, 64), 1);
  EXPECT_EQ(FirstKeyword(ScanKeywords(scanner, "k16"), 0, 64), -1);
}

// Keywords of the kinds that the datafile reader looks for, written out here so
// that this layer's tests need nothing above it.
constexpr std::string_view kPlanetNames[] = {
    "Sun",     "Moon",    "Mercury",  "Venus",      "Mars",   "Jupiter", "Saturn",
    "Uranus",  "Neptune", "Pluto",    "Cupido",     "Hades",  "Zeus",    "Kronos",
    "Apollon", "Admetos", "Vulkanus", "Proserpina", "Poseido"};
constexpr std::string_view kSignAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                             "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};

TEST(KeywordScanTest, AgreesWithFindKeywordOnRandomAndMutatedDatafileLines) {
  const std::string_view records[] = {"Name", "End"};
  // The fixed seed makes the generator yield the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 random(11);
  std::vector<std::string> texts;
  const std::string alphabet = "NnAaMmEeDdSsUuRrIiCcPpTtOoLl= 0123456789\xC3\xA9";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (i % 2 == 0) {
      // A line as the writer makes it, then damaged.
      text = testing::WriterShapedLine(random, kPlanetNames, kSignAbbrevs);
      testing::Damage(text, random, alphabet, 3);
    } else {
      // Up to 39 characters; an empty text is possible too.
      for (int n = random() % 40; n > 0; --n) text += alphabet[random() % alphabet.size()];
    }
    texts.push_back(text);
  }
  // Together 33 keywords: records take bits 0 and 1, planets 2 to 20, signs 21 to 32.
  ExpectSameAsFindKeyword({records, kPlanetNames, kSignAbbrevs}, texts);
}

}  // namespace
}  // namespace skyl::text
