/*
 * Runs the value parsers over tables of accepted and refused texts and compares messages word for
 * word. Before each call the loops preset the result to a marker (-1, 99 or 7777), which must
 * still be there after a refusal. That checks the rule the callers depend on: a refused value
 * changes nothing. SCOPED_TRACE names the row's value, and the EXPECT macros let the loop go on to
 * later rows after a failure.
 */
#include "cli/option_values.h"
#include "cli/usage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::cli {
namespace {

// Both UsageError calls write to the same captured console, so the text compared at the end holds
// their two lines each, in call order. Option names are passed without dashes; the message adds
// them.
TEST(OptionValuesTest, AUsageErrorEndsWithTheWayToTheHelp) {
  testing::CapturedConsole err;
  EXPECT_EQ(UsageError(err.get(), "count", "invalid option -- 'x'"), 2);
  EXPECT_EQ(UsageError(err.get(), "crosstab", InvalidFormat("xml", "text, csv")), 2);
  EXPECT_EQ(err.Text(),
            "skyl: invalid option -- 'x'\n"
            "Try 'skyl count --help'.\n"
            "skyl: invalid argument 'xml' for '--format' (valid: text, csv)\n"
            "Try 'skyl crosstab --help'.\n");
  EXPECT_EQ(InvalidChoice("by", "x", "a, b"), "invalid argument 'x' for '--by' (valid: a, b)");
}

TEST(OptionValuesTest, AConfidenceIsADecimalNumberBetweenZeroAndOne) {
  // The '%' marks where the row's value goes. It is replaced in a copy for each refused row, and
  // for the empty value the quotes simply close up to ''.
  const std::string refused =
      "invalid argument '%' for '--confidence' (valid: a number greater than 0 and less than 1)";
  const struct {
    std::string_view value;
    double level;  // 0: refused
  } cases[] = {
      {"0.95", 0.95},
      {".99", 0.99},
      {"9.5e-1", 0.95},
      {"0.5", 0.5},
      {"0", 0},
      {"1", 0},
      {"1.0", 0},
      {"-0.5", 0},
      {"+0.5", 0},
      {"", 0},
      {"inf", 0},
      {"nan", 0},
      {"0.5x", 0},
      {" 0.5", 0},
      {"0x0.8", 0},
      {"1e-400", 0},
      {"0.999999", 0.999999},
  };
  // A level of 0 can mark a refused row because 0 is itself outside the accepted range, so no
  // accepted row could need it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    double level = -1;
    const std::string problem = ParseConfidence(c.value, level);
    if (c.level == 0) {
      std::string expected = refused;
      expected.replace(expected.find('%'), 1, c.value);
      EXPECT_EQ(problem, expected);
      EXPECT_EQ(level, -1);
    } else {
      EXPECT_EQ(problem, "");
      // "9.5e-1" and "0.95" are two spellings of one level; the comparison allows the few units in
      // the last place that EXPECT_DOUBLE_EQ does.
      EXPECT_DOUBLE_EQ(level, c.level);
    }
  }
}

// The last two rows sit on either side of the type's limit. With the range 0 to UINT64_MAX no
// range test can refuse 18446744073709551616, so that row passes only if the conversion's overflow
// error is heeded.
TEST(OptionValuesTest, AWholeNumberIsDigitsAloneWithinItsRange) {
  const struct {
    std::string_view value;
    std::uint64_t least, most;
    bool taken;
    std::uint64_t number;
  } cases[] = {
      {"1", 1, 10000, true, 1},
      {"10000", 1, 10000, true, 10000},
      {"007", 1, 10000, true, 7},
      {"0", 1, 10000, false, 0},
      {"10001", 1, 10000, false, 0},
      {"", 1, 10000, false, 0},
      {"+5", 1, 10000, false, 0},
      {"5 ", 1, 10000, false, 0},
      {"0x10", 1, 10000, false, 0},
      {"18446744073709551615", 0, UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", 0, UINT64_MAX, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // 99 lies inside the range of the rows from 1 to 10000, but no row expects it, so a result
    // that was never set shows up.
    std::uint64_t number = 99;
    const std::string problem = ParseWholeNumber("copies", c.value, c.least, c.most, number);
    if (c.taken) {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(number, c.number);
    } else {
      EXPECT_EQ(problem, "invalid argument '" + std::string(c.value) +
                             "' for '--copies' (valid: a whole number from " +
                             std::to_string(c.least) + " to " + std::to_string(c.most) + ")");
      EXPECT_EQ(number, 99u);
    }
  }
}

// Sector N is bit N-1: "5-5,7" sets bits 4 and 6, which is 0b1010000, and "36" is bit 35, so the
// shift has to be done in SectorSet and not in int. The refusals come in two forms: a text that
// does not begin with a digit gets the list of valid choices, and a faulty list gets the reason
// for its fault. "12,11,10,3-1x" fails only at its last item, after three good ones.
TEST(OptionValuesTest, KeySectorsAreANamedSetOrAListOfSectors) {
  const struct {
    std::string_view value;
    chart::SectorSet sectors;  // 0: refused with problem
    std::string_view problem;
  } cases[] = {
      {"gauquelin", chart::kGauquelinSectors, ""},
      {"enlarged", chart::kEnlargedSectors, ""},
      {"plus", chart::kPlusSectors, ""},
      {"1-3,10-12", chart::kGauquelinSectors, ""},
      {"12,11,10,3-1x", 0,
       "invalid argument '12,11,10,3-1x' for '--key-sectors': expected a sector N or a range N-M, "
       "comma-separated, such as 1-3,10-12"},
      {"36", chart::SectorSet{1} << 35, ""},
      {"5-5,7", 0b1010000, ""},
      {"01-03", 0b111, ""},
      {"0", 0, "invalid argument '0' for '--key-sectors': sector 0 is outside 1 to 36"},
      {"30-37", 0, "invalid argument '30-37' for '--key-sectors': sector 37 is outside 1 to 36"},
      {"12-10", 0, "invalid argument '12-10' for '--key-sectors': the range 12-10 is reversed"},
      {"3-", 0,
       "invalid argument '3-' for '--key-sectors': expected a sector N or a range N-M, "
       "comma-separated, such as 1-3,10-12"},
      {"1,,2", 0,
       "invalid argument '1,,2' for '--key-sectors': expected a sector N or a range N-M, "
       "comma-separated, such as 1-3,10-12"},
      {"1-2-3", 0,
       "invalid argument '1-2-3' for '--key-sectors': expected a sector N or a range N-M, "
       "comma-separated, such as 1-3,10-12"},
      {"1-36", 0,
       "invalid argument '1-36' for '--key-sectors': every sector is a key sector, none is left "
       "to compare them with"},
      {"Gauquelin", 0,
       "invalid argument 'Gauquelin' for '--key-sectors' (valid: gauquelin, enlarged, plus, or "
       "sectors 1 to 36 such as 1-3,10-12)"},
      {"", 0,
       "invalid argument '' for '--key-sectors' (valid: gauquelin, enlarged, plus, or sectors 1 "
       "to 36 such as 1-3,10-12)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    chart::SectorSet sectors = 7777;
    EXPECT_EQ(ParseKeySectors(c.value, sectors), c.problem);
    // An accepted value names at least one sector, so a set of 0 is free to mark the refused rows,
    // where the preset must survive.
    EXPECT_EQ(sectors, c.sectors == 0 ? 7777 : c.sectors);
  }
}

}  // namespace
}  // namespace skyl::cli
