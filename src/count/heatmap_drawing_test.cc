#include "count/heatmap_drawing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::count {
namespace {

TEST(HeatmapColourTest, DivergesFromWhiteAndClampsAtHalfAndTwice) {
  const struct {
    double ratio;
    Rgb expected;
  } kCases[] = {
      {1.0, {255, 255, 255}},
      {2.0, {178, 24, 43}},
      {8.0, {178, 24, 43}},
      {0.5, {33, 102, 172}},
      {0.1, {33, 102, 172}},
      {0.0, {33, 102, 172}},  // none where some were expected
      // A quarter of the way to red and a fifth of the way to blue in log2.
      {std::pow(2.0, 0.25), {236, 197, 202}},
      {std::pow(2.0, -0.2), {211, 224, 238}},
      {std::nan(""), {189, 189, 189}},
  };
  // The in-between cases pin rounding to the nearest integer: a quarter of the way from 255 down
  // to 178 is 235.75, so 236.
  for (const auto& c : kCases) EXPECT_EQ(HeatmapColour(c.ratio), c.expected) << c.ratio;
}

TEST(CutXmlTextTest, EscapesReplacesAndCuts) {
  const struct {
    std::string_view text;
    std::size_t max;
    std::string_view expected;
  } kCases[] = {
      {"a<b&c>\"d'e", 100, "a&lt;b&amp;c&gt;&quot;d&apos;e"},
      {"tab\tok", 100, "tab\tok"},
      {"bell\a esc\x1b", 100, "bell\xEF\xBF\xBD esc\xEF\xBF\xBD"},
      {"bad \xFF \xC3", 100, "bad \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"x\xEF\xBF\xBE\xEF\xBF\xBFy", 100, "x\xEF\xBF\xBD\xEF\xBF\xBDy"},  // U+FFFE, U+FFFF
      {"caf\xC3\xA9", 100, "caf\xC3\xA9"},
      {"caf\xC3\xA9", 4, "caf..."},  // never inside a character
      {"ab\xEF\xBF\xBF", 4, "ab..."},
      {"ab\xEF\xBF\xBF", 5, "ab\xEF\xBF\xBD"},
      {"ab\xFF\xFF", 3, "ab\xEF\xBF\xBD..."},  // each byte that is not UTF-8 is one
      {"a&b", 2, "a&amp;..."},                 // counted before the escape
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
  };
  for (const auto& c : kCases) {
    // max counts bytes of the input, not of the output: the last letter of the accented word takes
    // two bytes, so a max of 4 cuts back to 3, and the dots are added beyond the limit.
    std::string out;
    AppendCutXmlText(out, c.text, c.max);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(HeatmapDrawingTest, DecanLinesRunAcrossOrDownTheGridBetweenSigns) {
  const Box grid = {230, 138, 936, 576};
  const struct {
    bool vertical;
    int step;
    std::string_view first, last;
  } kCases[] = {
      // Between Aries and Taurus, three decans of 26 in; between Aquarius
      // and Pisces, 33 decans in.
      {true, 26, "<line x1=\"308\" y1=\"138\" x2=\"308\" y2=\"714\" ",
       "<line x1=\"1088\" y1=\"138\" x2=\"1088\" y2=\"714\" "},
      {false, 16, "<line x1=\"230\" y1=\"186\" x2=\"1166\" y2=\"186\" ",
       "<line x1=\"230\" y1=\"666\" x2=\"1166\" y2=\"666\" "},
  };
  for (const auto& c : kCases) {
    std::string svg;
    AppendDecanLines(svg, grid, c.vertical, c.step);
    std::size_t lines = 0;
    for (std::size_t at = svg.find("<line "); at != std::string::npos;
         at = svg.find("<line ", at + 1)) {
      ++lines;
    }
    // Twelve signs have eleven borders between them; the grid's own edges get no line. Across, the
    // first lies at 138 + 3 * 16 = 186.
    EXPECT_EQ(lines, 11u) << c.vertical;
    EXPECT_TRUE(svg.starts_with(c.first)) << svg;
    EXPECT_NE(svg.find(std::string(c.last) + "stroke=\"#606060\" stroke-width=\"1.5\"/>\n"),
              std::string::npos)
        << svg;
  }
}

TEST(HeatmapDrawingTest, AnOutlineLiesJustInsideItsCellThinnerInSmallCells) {
  const struct {
    Box cell;
    std::string_view expected;
  } kCases[] = {
      {{230, 138, 78, 30},
       "<rect x=\"232\" y=\"140\" width=\"74\" height=\"26\" fill=\"none\" "
       "stroke=\"#111111\" stroke-width=\"4\"/>\n"},
      // A decan of count's, and a decan row of a cross-tabulation.
      {{230, 138, 26, 30},
       "<rect x=\"231\" y=\"139\" width=\"24\" height=\"28\" fill=\"none\" "
       "stroke=\"#111111\" stroke-width=\"2\"/>\n"},
      {{230, 138, 78, 16},
       "<rect x=\"231\" y=\"139\" width=\"76\" height=\"14\" fill=\"none\" "
       "stroke=\"#111111\" stroke-width=\"2\"/>\n"},
  };
  for (const auto& c : kCases) {
    std::string svg = "before";
    AppendSignificantOutline(svg, c.cell);
    EXPECT_EQ(svg, "before" + std::string(c.expected));
  }
}

TEST(HeatmapDrawingTest, CountsKeepClearOfTheOutlineAcrossAndDown) {
  // Room for the digits (0.64 em each) and their height (0.72 em): the cell
  // less 2 units of gap and the outline's stroke on each side.
  const struct {
    std::uint64_t largest;
    int width, height, most, font;
  } kCases[] = {
      {999'999, 78, 30, 15, 15},    // 78 - 12 = 66 >= 6 x 0.64 x 15
      {9'999'999, 78, 30, 15, 14},  // 66 / 4.48 = 14.7
      {99, 26, 30, 15, 14},         // a decan: 26 - 8 = 18, 18 / 1.28 = 14.06
      {999, 26, 30, 15, 9},         // 18 / 1.92 = 9.4
      {99, 26, 16, 12, 11},         // decans by decans: (16 - 8) / 0.72 = 11.1
      {9, 78, 16, 12, 11},          // the height decides
      {9, 78, 48, 15, 15},          // signs by signs
      {9, 10, 10, 15, 2},           // a room of 2 by 2: (10 - 8) / 0.72 = 2.8
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HeatmapCountFonts(7, c.largest, c.width, c.height, c.most).Cell, c.font)
        << c.largest << " in " << c.width << " x " << c.height;
  }
  // N has its own room, 74 units, whatever the cells'.
  EXPECT_EQ(HeatmapCountFonts(99'999'999, 1, 26, 16, 12).N, 12);
  EXPECT_EQ(HeatmapCountFonts(123'456'789, 1, 78, 30, 15).N, 12);  // 74 / 5.76 = 12.8
}

TEST(HeatmapDrawingTest, TheColourRangeSetsTheRatioOfFullRedAndBlue) {
  const struct {
    double range, ratio;
    Rgb expected;
  } kCases[] = {
      {2, 4.0, {178, 24, 43}},
      {2, 0.25, {33, 102, 172}},
      {2, 2.0, {217, 140, 149}},  // half way: 255 + (178 - 255) / 2 = 216.5, ...
      {0.25, std::pow(2.0, 0.0625), {236, 197, 202}},  // a quarter of the way
      {0.25, 1.5, {178, 24, 43}},
      {4, 16.0, {178, 24, 43}},
      {4, 1.0, {255, 255, 255}},
      {4, 0.0, {33, 102, 172}},
      {4, std::nan(""), {189, 189, 189}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HeatmapColour(c.ratio, c.range), c.expected) << c.range << " " << c.ratio;
  }
  // The scale's words: 2 to the power of the range, to 3 digits.
  const struct {
    double range;
    std::string_view low, high;
  } kWords[] = {
      {0.25, "1/1.19 or fewer", "1.19\xC3\x97 or more"},
      {0.5, "1/1.41 or fewer", "1.41\xC3\x97 or more"},
      {1, "\xC2\xBD or fewer", "2\xC3\x97 or more"},
      {1.5, "1/2.83 or fewer", "2.83\xC3\x97 or more"},
      {2, "1/4 or fewer", "4\xC3\x97 or more"},
      {3.5, "1/11.3 or fewer", "11.3\xC3\x97 or more"},
      {4, "1/16 or fewer", "16\xC3\x97 or more"},
  };
  for (const auto& w : kWords) {
    EXPECT_EQ(ScaleLowWords(w.range), w.low);
    EXPECT_EQ(ScaleHighWords(w.range), w.high);
    std::string legend;
    AppendScaleLegend(legend, 700, w.range);
    EXPECT_NE(legend.find(">" + std::string(w.low) + "</text>"), std::string::npos) << legend;
    EXPECT_NE(legend.find(">" + std::string(w.high) + "</text>"), std::string::npos);
  }
  std::string legend;
  AppendScaleLegend(legend, 700, 1.5);
  EXPECT_NE(legend.find(">(colour by log2 O/E, clamped at \xC2\xB1"
                        "1.5)</text>"),
            std::string::npos);
}

TEST(HeatmapDrawingTest, TextWidthsAreDejaVuSansRoundedUp) {
  // The advances of DejaVu Sans (Book and Bold) in 2048ths of an em, from
  // the font's own table: S 1300, u and n 1298; bold S 1475, u and n 1458;
  // i 569; a character that is not ASCII or not UTF-8 counts as 1.05.
  const struct {
    std::string_view text;
    bool bold;
    double em;
  } kCases[] = {
      {"Sun", false, 0.64 + 0.64 + 0.64},
      {"Sun", true, 0.73 + 0.72 + 0.72},
      {"iii", false, 0.84},
      {"caf\xC3\xA9", false, 0.55 + 0.62 + 0.36 + 1.05},
      {"\xFF\x01", false, 2.10},
      {"", false, 0},
  };
  for (const auto& c : kCases) EXPECT_NEAR(TextWidthEm(c.text, c.bold), c.em, 1e-9) << c.text;
}

TEST(HeatmapDrawingTest, ALineTooLongCutsItsCuttablePartsFirstThenItsEnd) {
  // At font 100 a room of 1000 units is 10 em: a digit 0.64, "..." 0.96; a
  // part cut keeps at least 6 em of itself.
  const std::string ones(12, '1');
  const struct {
    TitleLine line;
    std::string_view expected;
  } kCases[] = {
      {{{"000"}, {ones, true}, {"22"}}, "000111111111...22"},  // 1.92 + 6.72 + 1.28 = 9.92
      {{{std::string(20, '0')}}, "00000000000000..."},         // 14 digits, 8.96 + 0.96
      {{{std::string(15, '1'), true}, {std::string(15, '2'), true}}, "111111111...222..."},
      {{{"0000"}, {"111", true}, {"22"}}, "000011122"},  // fits: as it is
      {{{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true}},
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."},  // whole characters
  };
  for (const auto& c : kCases) {
    const std::string fitted = FitLine(c.line, 100, 1000);
    EXPECT_EQ(fitted, c.expected) << LineText(c.line);
    EXPECT_LE(TextWidthEm(fitted), 10.0);
  }
}

}  // namespace
}  // namespace skyl::count
