/*
 * Checks the format lookups and the texts built from a format table against one small constant
 * table. The lookup tests run lists of cases and identify the format found by its writer number,
 * with 0 standing for a null result. The text tests compare whole strings, then repeat with a span
 * and a vector, because the first entry of whatever range is passed counts as the default.
 */
#include "text/format_registry.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::text {
namespace {

// Writers are plain numbers here: the lookups never call them.
using Format = OutputFormat<int>;

// Order matters: text comes first, so it is the default. Its empty extension keeps it out of the
// extension list. Writer numbers start at 1 because the cases use 0 for no format.
constexpr Format kFormats[] = {
    {"text", "", "", 1},
    {"csv", ".csv", "", 2},
    {"json", ".json", "", 3},
    {"jsonl", ".jsonl", "one object a line", 4},
};

TEST(FormatRegistryTest, FindsAFormatByItsExactName) {
  const struct {
    std::string_view name;
    int writer;  // 0: none
  } cases[] = {
      {"text", 1}, {"csv", 2}, {"json", 3},  {"jsonl", 4}, {"CSV", 0},  // the case counts
      {"", 0},     {"js", 0},  {"json ", 0}, {".csv", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Format* format = FindFormat(kFormats, c.name);
    if (c.writer == 0) {
      EXPECT_EQ(format, nullptr);
    } else {
      // Ends the test on null, before the lines below dereference the pointer.
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->Writer, c.writer);
      EXPECT_EQ(format->Name, c.name);
    }
  }
}

TEST(FormatRegistryTest, AnOutputFilesExtensionPicksItsFormatOrTheDefault) {
  const struct {
    std::string_view path;
    int writer;  // 0: no format has the name's extension
  } cases[] = {
      {"out.csv", 2},   {"a/b.json", 3}, {"x.jsonl", 4},    {"out.CSV", 2},  // any case
      {"out.JsonL", 4}, {"out", 1},      {"", 1},           {"csv", 1},     {".csv", 1},
      {"a/.json", 1},                     // a hidden file's name is no extension
      {"out.json/", 1}, {"v1.2/out", 1},  // only the last component counts
      {"out.txt", 0},   {"out.xlsx", 0}, {"out.csv.gz", 0}, {"out.", 0},    {"a.b/c.d", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Format* format = FormatForFile(kFormats, c.path);
    if (c.writer == 0) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->Writer, c.writer);
    }
  }
  EXPECT_EQ(FileExtension("a/b.tar.gz"), ".gz");
  EXPECT_EQ(FileExtension("a.b/c"), "");
  // A lone dot is a non-empty extension, so "out." matches no format instead of falling back to
  // the default.
  EXPECT_EQ(FileExtension("out."), ".");
}

TEST(FormatRegistryTest, SaysTheFormatsForMessagesAndHelp) {
  EXPECT_EQ(FormatNames(kFormats, ", "), "text, csv, json, jsonl");
  EXPECT_EQ(FormatNames(kFormats, "|"), "text|csv|json|jsonl");
  EXPECT_EQ(FormatChoices(kFormats), "text (the default), csv, json or jsonl (one object a line)");
  EXPECT_EQ(FormatExtensions(kFormats), ".csv, .json or .jsonl");
  EXPECT_EQ(FormatsWithExtensions(kFormats), "text, csv .csv, json .json, jsonl .jsonl");

  // Any range of formats: a part of the table, a vector.
  const std::span<const Format> two(kFormats + 1, 2);
  EXPECT_EQ(FormatNames(two, ", "), "csv, json");
  EXPECT_EQ(FormatChoices(two), "csv (the default) or json");
  EXPECT_EQ(FormatExtensions(two), ".csv or .json");
  const std::vector<Format> one = {{"svg", ".svg", "a picture", 5}};
  EXPECT_EQ(FormatChoices(one), "svg (the default; a picture)");
  EXPECT_EQ(FormatExtensions(one), ".svg");
  // The result points into the range itself, so it is valid only while the vector keeps its
  // elements in place.
  EXPECT_EQ(FindFormat(one, "svg"), &one[0]);
  EXPECT_EQ(FormatExtensions(std::span<const Format>(kFormats, 1)), "");
}

TEST(FormatRegistryTest, SpokenListJoinsTheLastWithOr) {
  EXPECT_EQ(SpokenList({}), "");
  EXPECT_EQ(SpokenList({"a"}), "a");
  EXPECT_EQ(SpokenList({"a", "b"}), "a or b");
  // With three words, index 1 gets ", " before it and index 2, the last, gets " or ".
  EXPECT_EQ(SpokenList({"a", "b", "c"}), "a, b or c");
}

}  // namespace
}  // namespace skyl::text
