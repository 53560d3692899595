/*
 * Checks the pieces a heatmap's SVG is drawn from: the colour of a ratio, the escaping and cutting
 * of outside text, the lines between signs and the outline of a marked cell. Each test walks a
 * table of inputs with results worked out beforehand and compares exact colours or exact SVG text,
 * so a changed attribute order or spacing fails here too. The tests share no state and render
 * nothing.
 */
#include "count/heatmap_drawing.h"

#include <cmath>
#include <cstddef>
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

TEST(HeatmapDrawingTest, AnOutlineLiesJustInsideItsCell) {
  const struct {
    int stroke;
    std::string_view expected;
  } kCases[] = {
      {4,
       "<rect x=\"232\" y=\"140\" width=\"74\" height=\"26\" fill=\"none\" "
       "stroke=\"#111111\" stroke-width=\"4\"/>\n"},
      {2,
       "<rect x=\"231\" y=\"139\" width=\"76\" height=\"28\" fill=\"none\" "
       "stroke=\"#111111\" stroke-width=\"2\"/>\n"},
  };
  for (const auto& c : kCases) {
    std::string svg = "before";
    // An SVG stroke is centred on its rectangle's edge, so the rectangle moves in by half the
    // stroke: 230 + 4 / 2 = 232, and 78 - 4 = 74 wide. The text already in svg must stay.
    AppendSignificantOutline(svg, {230, 138, 78, 30}, c.stroke);
    EXPECT_EQ(svg, "before" + std::string(c.expected));
  }
}

}  // namespace
}  // namespace skyl::count
