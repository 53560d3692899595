/*
 * Checks the text builders that the output formats are put together from: CSV and JSON values,
 * table rows, number texts, wrapped lines and the descriptions of the two groups compared. The
 * Append functions add to a string the caller owns, so many tests start from a string that already
 * holds text and compare the whole of it. Where several calls build one row or object, the caller
 * carries a flag called first between them and sets it to true again for the next one. The two
 * sample groups swap the roles of group and control between calls.
 */
#include "count/format_pieces.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::count {
namespace {

// Each value as a CSV field and as a JSON value, the texts written by hand.
TEST(FormatPiecesTest, ValueAsCsvFieldAndJsonValue) {
  // CSV writes an absent value and an empty text alike, as an empty field; JSON keeps them apart,
  // as null and "". A quote is doubled in CSV and gets a backslash in JSON, and a line feed stays
  // raw inside a quoted CSV field but becomes an escape in JSON.
  const struct {
    ColumnValue value;
    std::string_view csv;
    std::string_view json;
  } kCases[] = {
      {ColumnValue{}, "", "null"},
      {RealValue(kNone), "", "null"},
      {RealValue(std::numeric_limits<double>::infinity()), "", "null"},  // not finite: none
      {RealValue(-std::numeric_limits<double>::infinity()), "", "null"},
      {CountValueIf(false, 3), "", "null"},
      {TruthValueIf(false, true), "", "null"},
      {CountValueIf(true, 3), "3", "3"},
      {CountValue(0), "0", "0"},
      {CountValue(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615",
       "18446744073709551615"},
      {RealValue(0.1), "0.1", "0.1"},
      {RealValue(-2.5e-300), "-2.5e-300", "-2.5e-300"},
      {RealValue(1.0 / 3), "0.3333333333333333", "0.3333333333333333"},
      {TruthValue(true), "true", "true"},
      {TruthValueIf(true, false), "false", "false"},
      {TextValue("Aries"), "Aries", "\"Aries\""},
      {TextValue(""), "", "\"\""},
      {TextValue("a,b"), "\"a,b\"", "\"a,b\""},
      {TextValue("say \"hi\""), "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
      {TextValue("two\nlines"), "\"two\nlines\"", "\"two\\nlines\""},
      {NumberValue("7.5"), "7.5", "7.5"},
  };
  for (const auto& c : kCases) {
    std::string csv = "<";
    AppendCsvValue(csv, c.value);
    EXPECT_EQ(csv, "<" + std::string(c.csv)) << c.json;
    std::string json = "<";
    AppendJsonValue(json, c.value);
    EXPECT_EQ(json, "<" + std::string(c.json)) << c.json;
  }
}

// The member call writes no comma, so it suits the first member after the brace. The line call
// puts a comma, a line feed and two blanks in front, and the key call does the same but stops
// after the colon, leaving the value to the caller.
TEST(FormatPiecesTest, JsonMembersAndLines) {
  std::string out = "{";
  AppendJsonMember(out, "p", RealValue(0.25));
  AppendJsonLine(out, "n", CountValue(6));
  AppendJsonLine(out, "control_n", ColumnValue{});
  AppendJsonKey(out, "cells");
  out.append("[]}");
  EXPECT_EQ(out, "{\"p\": 0.25,\n  \"n\": 6,\n  \"control_n\": null,\n  \"cells\": []}");
}

// The flag decides, not the text: an empty field still gets its separator, so "a", "", "c" gives
// "a, , c". The first call writes nothing and sets the flag to false.
TEST(FormatPiecesTest, SeparatorGoesBetweenButNotBefore) {
  std::string out;
  bool first = true;
  for (std::string_view field : {"a", "", "c"}) {
    AppendSeparator(out, ", ", first);
    out.append(field);
  }
  EXPECT_EQ(out, "a, , c");
  EXPECT_FALSE(first);
}

// A table of two columns over places that are numbers.
struct NumberColumn {
  std::string_view Name;
  ColumnValue (*Value)(const int& at);
};

constexpr NumberColumn kNumberColumns[] = {
    {"n", [](const int& at) { return CountValue(static_cast<std::uint64_t>(at)); }},
    {"text", [](const int& at) { return at == 0 ? ColumnValue{} : TextValue("a,b"); }},
};

TEST(FormatPiecesTest, RowsOfATableOfColumns) {
  std::string csv;
  bool first = true;
  AppendCsvNames(csv, kNumberColumns, first);
  // The flag is still false from the first call, so a second table continues the same header with
  // a comma.
  AppendCsvNames(csv, kNumberColumns, first);
  for (const int at : {0, 7}) {
    csv.push_back('\n');
    // Without this the row would begin with a comma, since the header has cleared the flag.
    first = true;
    AppendCsvFields(csv, kNumberColumns, at, first);
  }
  EXPECT_EQ(csv, "n,text,n,text\n0,\n7,\"a,b\"");
  std::string json = "{";
  first = true;
  AppendJsonMembers(json, kNumberColumns, 7, first);
  AppendJsonMembers(json, kNumberColumns, 0, first);
  EXPECT_EQ(json, "{\"n\": 7, \"text\": \"a,b\", \"n\": 0, \"text\": null");
}

TEST(FormatPiecesTest, NumberTexts) {
  EXPECT_EQ(Printed("%.2f", 2.0 / 3), "0.67");
  EXPECT_EQ(Printed("%.4g", 0.0016), "0.0016");
  // A text longer than the buffer is cut at 63 bytes, not overrun.
  EXPECT_EQ(Printed("%.70f", 1.0), "1." + std::string(61, '0'));
  EXPECT_EQ(TextReal("%.2f", 0.5), "0.50");
  // A value that is not finite prints as a dash whatever the format asks.
  EXPECT_EQ(TextReal("%.2f", kNone), "-");
  EXPECT_EQ(TextReal("%.2f", -std::numeric_limits<double>::infinity()), "-");
  EXPECT_EQ(UnsignedText(0), "0");
  EXPECT_EQ(UnsignedText(1234567890123), "1234567890123");
  EXPECT_EQ(PercentText(0.95), "95%");
  // Decimals show only where the share has them: 0.95 gives 95%, not 95.0%, while 0.999 keeps one.
  EXPECT_EQ(PercentText(0.999), "99.9%");
  EXPECT_EQ(PercentText(0.8), "80%");
}

// Only 1 takes the singular: 0 and 21 take the plural. CountedText returns what AppendCounted
// appends, so both are held to the same text.
TEST(FormatPiecesTest, CountedTakesTheNounOfItsNumber) {
  const struct {
    std::uint64_t n;
    std::string_view expected;
  } kCases[] = {{0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {21, "21 files"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(CountedText(c.n, "file", "files"), c.expected);
    std::string out = "in ";
    AppendCounted(out, c.n, "file", "files");
    EXPECT_EQ(out, "in " + std::string(c.expected));
  }
}

TEST(FormatPiecesTest, PaddingAndLineEnds) {
  std::string out;
  // True puts the blanks before the text and false after it, so "ab" and "cd" at width 5 meet in
  // the middle as "   abcd   ".
  AppendPadded(out, "ab", 5, true);
  AppendPadded(out, "cd", 5, false);
  AppendPadded(out, "longer", 3, true);  // never cut
  EXPECT_EQ(out, "   abcd   longer");

  const struct {
    std::string_view line;
    std::string_view ended;
  } kCases[] = {{"a b   ", "a b\n"}, {"", "\n"}, {"   ", "\n"}, {"x\t ", "x\t\n"}, {"x", "x\n"}};
  for (const auto& c : kCases) {
    std::string line(c.line);
    // Only blanks are taken off the end: a tab stops the trimming, so "x", tab, blank keeps its
    // tab.
    EndLine(line);
    EXPECT_EQ(line, c.ended);
  }
}

TEST(FormatPiecesTest, WordsAreBetweenBlanksAndTabs) {
  using Texts = std::vector<std::string>;
  // Runs of blanks or tabs give no empty words, and punctuation splits nothing, so "count(Sun,"
  // stays one word.
  EXPECT_EQ(Words("Sun in  fire"), (Texts{"Sun", "in", "fire"}));
  EXPECT_EQ(Words("\tMars\tretrograde "), (Texts{"Mars", "retrograde"}));
  EXPECT_EQ(Words("count(Sun, Moon in fire) >= 2"),
            (Texts{"count(Sun,", "Moon", "in", "fire)", ">=", "2"}));
  EXPECT_EQ(Words(""), Texts{});
  EXPECT_EQ(Words(" \t "), Texts{});
}

// Lines of at most 100 columns: the label's 10, then words a blank apart.
TEST(FormatPiecesTest, WrapsWordsAfterALabel) {
  const std::string ten(10, 'a');
  const std::string nine(9, 'b');
  // After the 10 columns of the label 90 are left, so a word of 95 fits on no line.
  const std::string long_word(95, 'w');
  const std::string indent(10, ' ');
  const struct {
    std::string_view label;
    std::vector<std::string> words;
    std::string expected;
  } kCases[] = {
      {"group:", {"a.dat", "b.dat"}, "group:    a.dat b.dat\n"},
      // Without words, the label without its padding.
      {"control:", {}, "control:\n"},
      {"", {}, "\n"},
      // A word keeps its own blanks, at the line's end too.
      {"group:", {"my file.dat "}, "group:    my file.dat \n"},
      // 10 + 10 + 8 x (1 + 9) is exactly 100: one line; one more word wraps.
      {"aspects:",
       {ten, nine, nine, nine, nine, nine, nine, nine, nine},
       "aspects:  " + ten + (" " + nine) + (" " + nine) + (" " + nine) + (" " + nine) +
           (" " + nine) + (" " + nine) + (" " + nine) + (" " + nine) + "\n"},
      {"aspects:",
       {ten, nine, nine, nine, nine, nine, nine, nine, nine, "c"},
       "aspects:  " + ten + (" " + nine) + (" " + nine) + (" " + nine) + (" " + nine) +
           (" " + nine) + (" " + nine) + (" " + nine) + (" " + nine) + "\n" + indent + "c\n"},
      // A word too long for a line stays whole: after the label when it is
      // the first, else on a line of its own.
      {"group:",
       {long_word, "x", long_word, "z"},
       "group:    " + long_word + "\n" + indent + "x\n" + indent + long_word + "\n" + indent +
           "z\n"},
  };
  for (const auto& c : kCases) {
    // The 7 bytes already there must not count toward the width, or the line of exactly 100
    // columns would wrap early.
    std::string out = "before\n";
    AppendWrapped(out, c.label, c.words);
    EXPECT_EQ(out, "before\n" + c.expected) << c.label;
  }
}

// A group with conditions, a duplicate and an overlap. The formatters print the tally as given, so
// its numbers need not add up. The two blanks in the first condition shrink to one in the text,
// while the JSON keeps them.
GroupDescription SelectedGroup() {
  GroupDescription group;
  group.Patterns = {"a.dat"};
  group.Files = {"a.dat"};
  group.Where = {"Sun in  fire", "not Moon known"};
  group.Tally = {.Records = 1, .Duplicates = 1, .Overlap = 2, .Counted = 0, .Selected = 1};
  return group;
}

// Without conditions neither the text nor the JSON mentions selected records, and the JSON has no
// "where". The quotes in the last pattern are plain in the text and escaped in the JSON.
GroupDescription PlainGroup() {
  GroupDescription group;
  group.Patterns = {"b*.dat", "say \"c\".dat"};
  group.Files = {"b1.dat", "b2.dat", "say \"c\".dat"};
  group.Tally = {.Records = 3, .Duplicates = 0, .Overlap = 0, .Counted = 3, .Selected = 0};
  return group;
}

TEST(FormatPiecesTest, TextGroupsWithAndWithoutAControl) {
  const GroupDescription group = SelectedGroup();
  const GroupDescription control = PlainGroup();
  // With --keep-overlap the group tells its records found in the control.
  std::string with;
  // The fourth argument says whether duplicates are left out or counted. The fifth picks who tells
  // the overlap: the group when true, the control when false.
  AppendTextGroups(with, group, &control, true, true);
  EXPECT_EQ(with,
            "group:    a.dat\n"
            "          where Sun in fire\n"
            "          where not Moon known\n"
            "          1 record in 1 file; 1 selected; 1 duplicate, left out; 2 also in the "
            "control\n"
            "control:  b*.dat say \"c\".dat\n"
            "          3 records in 3 files; 0 duplicates\n");
  // Else the control tells those it left out, "left out" only of a number
  // other than 0, as the duplicates.
  std::string left_out;
  AppendTextGroups(left_out, control, &group, true, false);
  EXPECT_EQ(left_out,
            "group:    b*.dat say \"c\".dat\n"
            "          3 records in 3 files; 0 duplicates\n"
            "control:  a.dat\n"
            "          where Sun in fire\n"
            "          where not Moon known\n"
            "          1 record in 1 file; 1 selected; 1 duplicate, left out; 2 also in the group, "
            "left out\n");
  std::string none_left_out;
  AppendTextGroups(none_left_out, group, &control, false, false);
  EXPECT_EQ(none_left_out,
            "group:    a.dat\n"
            "          where Sun in fire\n"
            "          where not Moon known\n"
            "          1 record in 1 file; 1 selected; 1 duplicate, counted\n"
            "control:  b*.dat say \"c\".dat\n"
            "          3 records in 3 files; 0 duplicates; 0 also in the group\n");
  std::string without;
  AppendTextGroups(without, control, nullptr, false, false);
  EXPECT_EQ(without,
            "group:    b*.dat say \"c\".dat\n"
            "          3 records in 3 files; 0 duplicates\n"
            "control:  none\n");
  GroupDescription counted = control;
  counted.Tally.Duplicates = 2;
  std::string line;
  AppendTextGroup(line, "group:", counted, false, OverlapNote::kUntold);
  EXPECT_EQ(line,
            "group:    b*.dat say \"c\".dat\n"
            "          3 records in 3 files; 2 duplicates, counted\n");
}

// The text ends after the last member, without a line feed or closing brace, so the caller can go
// on with further members and must close the object.
TEST(FormatPiecesTest, JsonGroupsWithAndWithoutAControl) {
  const GroupDescription group = SelectedGroup();
  const GroupDescription control = PlainGroup();
  // The overlap is the group's with --keep-overlap, else the control's.
  std::string with;
  AppendJsonGroups(with, group, &control, true, true);
  EXPECT_EQ(
      with,
      "{\n"
      "  \"group\": {\"patterns\": [\"a.dat\"], \"files\": [\"a.dat\"], \"where\": [\"Sun in  "
      "fire\", \"not Moon known\"], \"records\": 1, \"selected\": 1, \"duplicates\": 1, "
      "\"counted\": 0, \"overlap\": 2},\n"
      "  \"control\": {\"patterns\": [\"b*.dat\", \"say \\\"c\\\".dat\"], \"files\": "
      "[\"b1.dat\", \"b2.dat\", \"say \\\"c\\\".dat\"], \"records\": 3, \"duplicates\": 0, "
      "\"counted\": 3, \"overlap\": null},\n"
      "  \"unique\": true,\n"
      "  \"overlap_left_out\": false");
  std::string left_out;
  // "overlap_left_out" is the opposite of the last argument, and the group that does not tell the
  // overlap has null there.
  AppendJsonGroups(left_out, control, &group, true, false);
  EXPECT_EQ(
      left_out,
      "{\n"
      "  \"group\": {\"patterns\": [\"b*.dat\", \"say \\\"c\\\".dat\"], \"files\": "
      "[\"b1.dat\", \"b2.dat\", \"say \\\"c\\\".dat\"], \"records\": 3, \"duplicates\": 0, "
      "\"counted\": 3, \"overlap\": null},\n"
      "  \"control\": {\"patterns\": [\"a.dat\"], \"files\": [\"a.dat\"], \"where\": [\"Sun in  "
      "fire\", \"not Moon known\"], \"records\": 1, \"selected\": 1, \"duplicates\": 1, "
      "\"counted\": 0, \"overlap\": 2},\n"
      "  \"unique\": true,\n"
      "  \"overlap_left_out\": true");
  std::string without;
  // Without a control "overlap_left_out" is null rather than false, and the group's overlap is
  // null though its tally holds 0.
  AppendJsonGroups(without, control, nullptr, false, false);
  EXPECT_EQ(without,
            "{\n"
            "  \"group\": {\"patterns\": [\"b*.dat\", \"say \\\"c\\\".dat\"], \"files\": "
            "[\"b1.dat\", \"b2.dat\", \"say \\\"c\\\".dat\"], \"records\": 3, \"duplicates\": 0, "
            "\"counted\": 3, \"overlap\": null},\n"
            "  \"control\": null,\n"
            "  \"unique\": false,\n"
            "  \"overlap_left_out\": null");
  GroupDescription empty;
  std::string none;
  // True asks for the overlap as a number, so it is 0 here and not null; empty lists are written
  // as [].
  AppendJsonGroup(none, empty, true);
  EXPECT_EQ(none,
            "{\"patterns\": [], \"files\": [], \"records\": 0, \"duplicates\": 0, \"counted\": 0, "
            "\"overlap\": 0}");
}

}  // namespace
}  // namespace skyl::count
