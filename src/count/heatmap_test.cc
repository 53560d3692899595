#include "count/heatmap.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl::count {
namespace {

// A fixture: the Sun over-represented in Aries (significant), under in
// Taurus, as expected in Gemini; the Moon without expected counts; Mars
// significant after Holm with low expected counts; Pluto not tested.
HeatmapInput Fixture(chart::Grouping by = chart::Grouping::kSign) {
  HeatmapInput input;
  input.By = by;
  input.Group = {{"Group: a<b&c\"d'e.dat, 120 records"}};
  input.Baseline = {{"Baseline: uniform, E = N/12"}};
  input.TestedCells = 200;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    input.Planets[p].N = 120;
    input.Planets[p].Tested = true;
    for (int l = 0; l < chart::LevelCount(by); ++l) input.Planets[p].Cells[l] = {10, 1.0, false};
  }
  input.Planets[0].Cells[0] = {30, 3.0, true};
  input.Planets[0].Cells[1] = {3, 0.3, false};
  input.Planets[0].Cells[2] = {10, 1.0, false};
  for (HeatmapCell& cell : input.Planets[1].Cells) cell.Ratio = std::nan("");
  input.Planets[4].Significant = true;
  input.Planets[4].LowExpected = true;
  input.Planets[9].Tested = false;
  return input;
}

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

TEST(HeatmapSvgTest, IsValidSelfContainedXmlWithTheOutsideTextsEscaped) {
  std::string svg;
  AppendHeatmapSvg(svg, Fixture());
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find("version=\"1.1\""), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 1188 840\""), std::string::npos);
  EXPECT_NE(svg.find("Group: a&lt;b&amp;c&quot;d&apos;e.dat"), std::string::npos);
  for (const char* banned : {"<script", "href", "<image", "@import", "<foreignObject"}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
  for (std::size_t at = svg.find("url("); at != std::string::npos; at = svg.find("url(", at + 1)) {
    EXPECT_EQ(svg.substr(at, 5), "url(#");  // a reference within the file only
  }
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  testing::TempDir dir;
  testing::WriteFile(dir / "map.svg", svg);
  ASSERT_EQ(Shell("xmllint --noout '" + (dir / "map.svg") + "'"), 0);
  // An XML reader gives the group's text back as it was.
  ASSERT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][2])' '" + (dir / "map.svg") +
                  "' > '" + (dir / "group.txt") + "'"),
            0);
  EXPECT_EQ(testing::ReadFile(dir / "group.txt"), "Group: a<b&c\"d'e.dat, 120 records\n");
}

TEST(HeatmapSvgTest, CharactersThatXmlDoesNotAllowBecomeReplacementCharacters) {
  HeatmapInput input = Fixture();
  // U+FFFE, U+FFFF, a control, a surrogate in UTF-8 and a byte that is not UTF-8.
  input.Group = {{"Group: a\xEF\xBF\xBE\xEF\xBF\xBF\x01\xED\xA0\x80\xFF.dat, 120 records"}};
  input.Baseline = {{"Baseline: \x1b[1mb\xEF\xBF\xBF"}};
  std::string svg;
  AppendHeatmapSvg(svg, input);
  EXPECT_NE(
      svg.find(">Group: a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
               "\xEF\xBF\xBD.dat, 120 records</text>"),
      std::string::npos);
  EXPECT_NE(svg.find(">Baseline: \xEF\xBF\xBD[1mb\xEF\xBF\xBD</text>"), std::string::npos);
  EXPECT_EQ(svg.find("\xEF\xBF\xBE"), std::string::npos);
  EXPECT_EQ(svg.find("\xEF\xBF\xBF"), std::string::npos);
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  testing::TempDir dir;
  testing::WriteFile(dir / "map.svg", svg);
  EXPECT_EQ(Shell("xmllint --noout '" + (dir / "map.svg") + "'"), 0);
}

// Every cell shows count on white, with N as the planets' N, and no marks.
HeatmapInput LargeCounts(std::uint64_t count, std::uint64_t n,
                         chart::Grouping by = chart::Grouping::kSign) {
  HeatmapInput input = Fixture(by);
  for (HeatmapPlanet& planet : input.Planets) {
    planet = {};
    planet.N = n;
    planet.Tested = true;
    for (int l = 0; l < chart::LevelCount(by); ++l) planet.Cells[l] = {count, 1.0, false};
  }
  // One smaller count and N: the largest sets the size.
  input.Planets[3].Cells[5].Observed = 7;
  input.Planets[3].N = 7;
  return input;
}

TEST(HeatmapSvgTest, TheWidestCountSetsTheFontSizeOfAllCounts) {
  // Counts in a 78-unit cell at most 66 wide (clear of the outline by 2),
  // N at most 74, a digit 0.64 em: the sizes worked out by hand.
  const struct {
    std::uint64_t count;
    int cell_font;
    int cell_y;  // of the first row, whose middle is at 153
    std::uint64_t n;
    int n_font;
    int n_y;
  } kCases[] = {
      {999'999, 15, 158, 99'999'999, 14, 158},
      {9'999'999, 14, 158, 99'999'999, 14, 158},  // 66 / 4.48 = 14.7
      {10'000'000, 12, 157, 100'000'000, 12, 157},
      {123'456'789, 11, 157, 123'456'789, 12, 157},
      {1'000'000'000'000, 7, 156, 1'000'000'000'000, 8, 156},
      {18'446'744'073'709'551'615u, 5, 155, 18'446'744'073'709'551'615u, 5, 155},
  };
  for (const auto& c : kCases) {
    std::string svg;
    AppendHeatmapSvg(svg, LargeCounts(c.count, c.n));
    const std::string count = std::to_string(c.count);
    EXPECT_NE(svg.find("<text x=\"269\" y=\"" + std::to_string(c.cell_y) +
                       "\" text-anchor=\"middle\" font-size=\"" + std::to_string(c.cell_font) +
                       "\" fill=\"#000000\">" + count + "</text>"),
              std::string::npos)
        << count;
    EXPECT_NE(svg.find("<text x=\"222\" y=\"" + std::to_string(c.n_y) +
                       "\" text-anchor=\"end\" font-size=\"" + std::to_string(c.n_font) + "\">" +
                       std::to_string(c.n) + "</text>"),
              std::string::npos)
        << c.n;
    // The small count of the fourth row takes the same size.
    EXPECT_NE(
        svg.find("font-size=\"" + std::to_string(c.cell_font) + "\" fill=\"#000000\">7</text>"),
        std::string::npos)
        << count;
    // All 228 cells' counts take that size.
    std::size_t sized = 0;
    const std::string size_attribute =
        "text-anchor=\"middle\" font-size=\"" + std::to_string(c.cell_font) + "\" fill=";
    for (std::size_t at = svg.find(size_attribute); at != std::string::npos;
         at = svg.find(size_attribute, at + 1)) {
      ++sized;
    }
    EXPECT_EQ(sized, 228u) << count;
  }
}

// The number of times that part occurs in text.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

TEST(HeatmapSvgTest, EachGroupingFillsTheGridsWidthWithItsLevels) {
  // The grid is 936 units wide from 230 for any grouping.
  const struct {
    chart::Grouping by;
    int width;
    std::string_view title;
    std::vector<std::string> headings;
  } kCases[] = {
      {chart::Grouping::kSign, 78, "Planets in signs", {"Aries", "Sagittarius", "Pisces"}},
      {chart::Grouping::kElement, 234, "Planets in elements", {"Fire", "Earth", "Air", "Water"}},
      {chart::Grouping::kModality, 312, "Planets in modalities", {"Cardinal", "Fixed", "Mutable"}},
      {chart::Grouping::kPolarity, 468, "Planets in polarities", {"Positive", "Negative"}},
      {chart::Grouping::kDecan, 26, "Planets in decans", {"Aries", "Pisces"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(chart::GroupingName(c.by));
    const int levels = chart::LevelCount(c.by);
    const Box first = HeatmapCellBox(0, 0, levels);
    const Box last = HeatmapCellBox(18, levels - 1, levels);
    EXPECT_EQ(first.X, 230);
    EXPECT_EQ(first.Width, c.width);
    EXPECT_EQ(last.X + last.Width, 1166);
    EXPECT_EQ(last.Y + last.Height, 138 + 19 * 30);
    std::string svg;
    AppendHeatmapSvg(svg, Fixture(c.by));
    EXPECT_NE(svg.find("<title>" + std::string(c.title) + ": observed against expected</title>"),
              std::string::npos);
    EXPECT_NE(svg.find(">" + std::string(c.title) + ": observed count O against expected count E<"),
              std::string::npos);
    EXPECT_NE(svg.find("the records with the planet in the " +
                       std::string(chart::GroupingName(c.by)) + "; N counts"),
              std::string::npos);
    // One filled cell a planet and level.
    EXPECT_EQ(
        Occurrences(svg, "\" width=\"" + std::to_string(c.width) + "\" height=\"30\" fill=\"rgb("),
        19u * levels);
    for (const std::string& heading : c.headings) {
      EXPECT_NE(svg.find(" font-weight=\"bold\">" + heading + "</text>"), std::string::npos)
          << heading;
    }
  }
}

TEST(HeatmapSvgTest, DecansStandUnderTheirSignsWithALineBetweenSigns) {
  std::string svg;
  AppendHeatmapSvg(svg, Fixture(chart::Grouping::kDecan));
  // Aries over its three decans (230 + 39), each decan by its number.
  EXPECT_NE(svg.find("<text x=\"269\" y=\"110\" text-anchor=\"middle\" font-size=\"12\" "
                     "font-weight=\"bold\">Aries</text>\n"),
            std::string::npos);
  EXPECT_NE(
      svg.find("<text x=\"243\" y=\"128\" text-anchor=\"middle\" font-size=\"12\">1</text>\n"
               "<text x=\"269\" y=\"128\" text-anchor=\"middle\" font-size=\"12\">2</text>\n"
               "<text x=\"295\" y=\"128\" text-anchor=\"middle\" font-size=\"12\">3</text>\n"),
      std::string::npos);
  EXPECT_EQ(Occurrences(svg, "text-anchor=\"middle\" font-size=\"12\">3</text>"), 12u);
  EXPECT_EQ(Occurrences(svg, "<line "), 11u);
  EXPECT_NE(svg.find("<line x1=\"308\" y1=\"138\" x2=\"308\" y2=\"708\" "), std::string::npos);
  // The significant Sun in Aries 1: its outline inside its 26 units, 2 wide
  // so that the digits keep their size and their distance.
  EXPECT_NE(svg.find("<rect x=\"231\" y=\"139\" width=\"24\" height=\"28\" fill=\"none\" "
                     "stroke=\"#111111\" stroke-width=\"2\"/>"),
            std::string::npos);
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  testing::TempDir dir;
  testing::WriteFile(dir / "map.svg", svg);
  ASSERT_EQ(Shell("xmllint --noout '" + (dir / "map.svg") + "'"), 0);
  ASSERT_EQ(Shell("xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"26\"])' '" +
                  (dir / "map.svg") + "' > '" + (dir / "count.txt") + "'"),
            0);
  EXPECT_EQ(testing::ReadFile(dir / "count.txt"), "684\n");
}

TEST(HeatmapSvgTest, DecanCountsTakeTheSizeThatFitsTheirNarrowCells) {
  // 26 units a decan less 2 x (2 + 2) for the outline and the gap inside
  // it: 18 for the digits, each 0.64 em.
  const struct {
    std::uint64_t count;
    int font;
  } kCases[] = {
      {99, 14},     // 18 / 1.28 = 14.06
      {999, 9},     // 18 / 1.92 = 9.4
      {27'778, 5},  // 18 / 3.2 = 5.6: a million people
  };
  for (const auto& c : kCases) {
    std::string svg;
    AppendHeatmapSvg(svg, LargeCounts(c.count, 1000, chart::Grouping::kDecan));
    EXPECT_EQ(Occurrences(svg, "text-anchor=\"middle\" font-size=\"" + std::to_string(c.font) +
                                   "\" fill=\"#000000\">"),
              19u * 36)
        << c.count;
  }
}

// Renders svg at scale pixels a unit of the viewBox.
testing::Image Render(const std::string& svg, int scale = 1) {
  testing::TempDir dir;
  testing::WriteFile(dir / "map.svg", svg);
  EXPECT_EQ(Shell("rsvg-convert -w " + std::to_string(1188 * scale) + " -h " +
                  std::to_string(840 * scale) + " -f png -o '" + (dir / "map.png") + "' '" +
                  (dir / "map.svg") + "' && pngtopnm '" + (dir / "map.png") + "' > '" +
                  (dir / "map.ppm") + "' 2>/dev/null"),
            0);
  return testing::ReadPpm(testing::ReadFile(dir / "map.ppm"));
}

// Whether any pixel of the columns from x0 to x1 and the rows from y0 to y1
// (all included) is as dark as text: the cells' grey lines are lighter.
bool HasInk(const testing::Image& image, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const testing::Pixel pixel = image.At(x, y);
      if (pixel.R < 140 && pixel.G < 140 && pixel.B < 140) return true;
    }
  }
  return false;
}

TEST(HeatmapSvgTest, RenderedCountsOfManyDigitsStayInsideTheirCellsAndColumn) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  for (const std::uint64_t count : {99'999'999ull, 18'446'744'073'709'551'615ull}) {
    const testing::Image image = Render([&] {
      std::string svg;
      AppendHeatmapSvg(svg, LargeCounts(count, count));
      return svg;
    }());
    ASSERT_EQ(image.width, kHeatmapWidth);
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const Box row = HeatmapCellBox(p, 0);
      // The count is there, in the middle of the first cell,
      EXPECT_TRUE(HasInk(image, row.X + 30, row.X + 48, row.Y + 4, row.Y + row.Height - 4))
          << count << " planet " << p;
      // and stays clear of each line between cells and of the 4 units inside
      // it that the outline of a significant cell covers; the grid's dark
      // outline itself (1.5 wide) is left out.
      for (int s = 0; s <= chart::SignCount; ++s) {
        const int x = row.X + s * row.Width;
        EXPECT_FALSE(HasInk(image, s == 0 ? x + 1 : x - 4, s == chart::SignCount ? x - 2 : x + 3,
                            row.Y + 2, row.Y + row.Height - 2))
            << count << " planet " << p << " line " << s;
      }
      // N ends before the grid and leaves the marks' place (126 on) to them.
      EXPECT_TRUE(HasInk(image, 200, 221, row.Y + 4, row.Y + row.Height - 4)) << count;
      EXPECT_FALSE(HasInk(image, 120, 150, row.Y + 2, row.Y + row.Height - 2))
          << count << " planet " << p;
    }
  }
}

TEST(HeatmapSvgTest, RenderedCellsShowRedBlueWhiteAndGrey) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  const testing::Image image = Render([] {
    std::string svg;
    AppendHeatmapSvg(svg, Fixture());
    return svg;
  }());
  ASSERT_EQ(image.width, kHeatmapWidth);
  ASSERT_EQ(image.height, kHeatmapHeight);
  // The count is printed in the middle of each cell: look at the cell's
  // middle height, a sixth of its width in from the left.
  const auto fill = [&](int planet, int sign) {
    const Box box = HeatmapCellBox(planet, sign);
    return image.At(box.X + box.Width / 6, box.Y + box.Height / 2);
  };
  EXPECT_TRUE(testing::Near(fill(0, 0), {178, 24, 43}));    // over-represented: red
  EXPECT_TRUE(testing::Near(fill(0, 1), {33, 102, 172}));   // under-represented: blue
  EXPECT_TRUE(testing::Near(fill(0, 2), {255, 255, 255}));  // as expected: white
  EXPECT_TRUE(testing::Near(fill(1, 5), {189, 189, 189}));  // no expected count: grey
  // The significant cell's thick dark outline, just inside its edge.
  const Box box = HeatmapCellBox(0, 0);
  EXPECT_TRUE(testing::Near(image.At(box.X + 3, box.Y + box.Height / 2), {17, 17, 17}));
  // and none on its blue neighbour.
  EXPECT_TRUE(
      testing::Near(image.At(HeatmapCellBox(0, 1).X + 3, box.Y + box.Height / 2), {33, 102, 172}));
}

TEST(HeatmapSvgTest, RenderedDecansKeepTheirCountsInsideTheirCells) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  for (const std::uint64_t count : {999ull, 99'999ull}) {
    const testing::Image image = Render([&] {
      std::string svg;
      AppendHeatmapSvg(svg, LargeCounts(count, 1000, chart::Grouping::kDecan));
      return svg;
    }());
    ASSERT_EQ(image.width, kHeatmapWidth);
    for (const int p : {0, 9, 18}) {
      for (int l = 0; l < 36; ++l) {
        const Box cell = HeatmapCellBox(p, l, 36);
        // The count is there, in the middle of the cell, and clear of the 4
        // units inside each line between cells (the grid's own outline and
        // the darker lines between signs left out).
        EXPECT_TRUE(HasInk(image, cell.X + 9, cell.X + 17, cell.Y + 4, cell.Y + cell.Height - 4))
            << count << " planet " << p << " decan " << l;
        EXPECT_FALSE(HasInk(image, cell.X + 3, cell.X + 3, cell.Y + 2, cell.Y + cell.Height - 2))
            << count << " planet " << p << " decan " << l;
        EXPECT_FALSE(HasInk(image, cell.X + cell.Width - 4, cell.X + cell.Width - 3, cell.Y + 2,
                            cell.Y + cell.Height - 2))
            << count << " planet " << p << " decan " << l;
      }
    }
  }
  // The fills of the fixture: red Aries 1, blue Aries 2, white Aries 3 of
  // the Sun, grey for the Moon.
  const testing::Image image = Render([] {
    std::string svg;
    AppendHeatmapSvg(svg, Fixture(chart::Grouping::kDecan));
    return svg;
  }());
  const auto fill = [&](int planet, int level) {
    const Box box = HeatmapCellBox(planet, level, 36);
    return image.At(box.X + 7, box.Y + 5);
  };
  EXPECT_TRUE(testing::Near(fill(0, 0), {178, 24, 43}));
  EXPECT_TRUE(testing::Near(fill(0, 1), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(0, 2), {255, 255, 255}));
  EXPECT_TRUE(testing::Near(fill(1, 20), {189, 189, 189}));
}

TEST(HeatmapSvgTest, RenderedOutlinesOfDecansLeaveAGapAroundTheirDigits) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  // Every cell significant, with the widest count of its font size: at two
  // pixels a unit, the outline covers the first 4 pixels inside the cell's
  // edge, and the 3 after it stay clear of the digits.
  for (const std::uint64_t count : {99ull, 999ull, 9'999ull}) {
    HeatmapInput input = LargeCounts(count, 1000, chart::Grouping::kDecan);
    for (HeatmapPlanet& planet : input.Planets) {
      for (HeatmapCell& cell : planet.Cells) cell.Significant = true;
    }
    const testing::Image image = Render(
        [&] {
          std::string svg;
          AppendHeatmapSvg(svg, input);
          return svg;
        }(),
        2);
    ASSERT_EQ(image.width, 2 * kHeatmapWidth);
    for (const int p : {0, 9, 18}) {
      for (int l = 0; l < 36; ++l) {
        if (p == 3 && l == 5) continue;  // the smaller count
        const Box cell = HeatmapCellBox(p, l, 36);
        const int x = 2 * cell.X;
        const int y = 2 * cell.Y;
        const int w = 2 * cell.Width;
        const int h = 2 * cell.Height;
        EXPECT_TRUE(HasInk(image, x + 16, x + w - 16, y + 8, y + h - 8))
            << count << " planet " << p << " decan " << l;
        EXPECT_FALSE(HasInk(image, x + 5, x + 7, y + 5, y + h - 6))
            << count << " planet " << p << " decan " << l << ": left";
        EXPECT_FALSE(HasInk(image, x + w - 8, x + w - 6, y + 5, y + h - 6))
            << count << " planet " << p << " decan " << l << ": right";
      }
    }
  }
}

TEST(HeatmapSvgTest, TitleLinesTooLongForThePageAreCutToFitIt) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  // The widest letters: "W" in the regular face, and the line ends with
  // what is kept of its tail.
  HeatmapInput input = Fixture();
  input.Group = {{"Group:"}, {" " + std::string(300, 'W'), true}, {": 6 records in 1 file"}};
  input.Baseline = {{"Baseline: the control" + std::string(300, 'm')}};
  std::string svg;
  AppendHeatmapSvg(svg, input);
  EXPECT_NE(svg.find("WWW...: 6 records in 1 file</text>"), std::string::npos);
  EXPECT_NE(svg.find("mmm...</text>"), std::string::npos);
  const testing::Image image = Render(svg);
  // Ink from the left margin nearly to the grid's right edge, none past it.
  for (const int baseline : {70, 94}) {
    EXPECT_TRUE(HasInk(image, 1100, 1165, baseline - 12, baseline)) << baseline;
    EXPECT_FALSE(HasInk(image, 1166, kHeatmapWidth - 1, baseline - 16, baseline + 4)) << baseline;
  }
}

}  // namespace
}  // namespace skyl::count
