// End-to-end tests of skyl count --format svg: the heatmap read back by an XML
// parser and rendered to pixels by librsvg, as a person would look at it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/heatmap.h"
#include "testing/process_runner.h"
#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl {
namespace {

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// 120 people with the Sun in Aries 30 times (E = 10, twice and more: red),
// in Taurus 3 times (less than half: blue), in Gemini 10 times (as expected:
// white), and no other planet.
std::string SkewedSun() {
  const int per_sign[12] = {30, 3, 10, 8, 9, 9, 9, 9, 9, 8, 8, 8};
  std::string text;
  for (int s = 0, n = 0; s < 12; ++s) {
    static const char* const kAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                           "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
    for (int i = 0; i < per_sign[s]; ++i, ++n) {
      text += "Name=P" + std::to_string(n) + "\nSun=10" + kAbbrevs[s] + "30 \nEnd\n";
    }
  }
  return text;
}

TEST(CountHeatmapTest, OverUnderAndAsExpectedCellsAreRedBlueAndWhite) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  testing::TempDir dir;
  // A pattern with the characters that XML must escape.
  const std::string name = "sun<&'\">.dat";
  testing::WriteFile(dir / name, SkewedSun());
  testing::RunOptions options;
  options.cwd = dir.path().string();
  // The extension picks the format.
  const testing::Outcome run = testing::Run(SKYL_BINARY, {"count", "-o", "map.svg", name}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string map = dir / "map.svg";
  ASSERT_EQ(Shell("xmllint --noout '" + map + "'"), 0);
  // The group line, read back by an XML parser, holds the pattern as given.
  ASSERT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][2])' '" + map + "' > '" +
                  (dir / "group.txt") + "'"),
            0);
  EXPECT_EQ(testing::ReadFile(dir / "group.txt"), "Group: sun<&'\">.dat: 120 records in 1 file\n");

  ASSERT_EQ(
      Shell("rsvg-convert -w 1188 -h 840 -f png -o '" + (dir / "map.png") + "' '" + map +
            "' && pngtopnm '" + (dir / "map.png") + "' > '" + (dir / "map.ppm") + "' 2>/dev/null"),
      0);
  const testing::Image image = testing::ReadPpm(testing::ReadFile(dir / "map.ppm"));
  ASSERT_EQ(image.width, exporting::kHeatmapWidth);
  // The count is printed in the middle of each cell: look at the middle of
  // its height, a sixth of its width in from the left.
  const auto fill = [&](int planet, int sign) {
    const exporting::Box box = exporting::HeatmapCellBox(planet, sign);
    return image.At(box.X + box.Width / 6, box.Y + box.Height / 2);
  };
  EXPECT_TRUE(testing::Near(fill(0, 0), {178, 24, 43}));    // Sun in Aries: red
  EXPECT_TRUE(testing::Near(fill(0, 1), {33, 102, 172}));   // Sun in Taurus: blue
  EXPECT_TRUE(testing::Near(fill(0, 2), {255, 255, 255}));  // Sun in Gemini: white
  EXPECT_TRUE(testing::Near(fill(1, 0), {189, 189, 189}));  // no Moon at all: grey
  // Aries stays significant after Bonferroni: a thick dark outline.
  const exporting::Box aries = exporting::HeatmapCellBox(0, 0);
  EXPECT_TRUE(testing::Near(image.At(aries.X + 3, aries.Y + aries.Height / 2), {17, 17, 17}));
  const exporting::Box taurus = exporting::HeatmapCellBox(0, 1);
  EXPECT_TRUE(testing::Near(image.At(taurus.X + 3, taurus.Y + taurus.Height / 2), {33, 102, 172}));
}

TEST(CountHeatmapTest, NamesWithCharactersThatXmlDoesNotAllowStillMakeXml) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  testing::TempDir dir;
  // U+FFFE, U+FFFF, an escape and a byte that is not UTF-8, in the group's
  // file name and in the control's pattern.
  const std::string group = "g\xEF\xBF\xBE\xEF\xBF\xBF\x1b\xFF.dat";
  testing::WriteFile(dir / group, SkewedSun());
  testing::WriteFile(dir / "c\xEF\xBF\xBF.dat", SkewedSun());
  testing::RunOptions options;
  options.cwd = dir.path().string();
  const testing::Outcome run = testing::Run(
      SKYL_BINARY, {"count", "-o", "map.svg", "--control", "c\xEF\xBF\xBF*", group}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string map = dir / "map.svg";
  ASSERT_EQ(Shell("xmllint --noout '" + map + "'"), 0);
  // Read back by an XML parser, each character that XML cannot hold is U+FFFD.
  ASSERT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][2])' '" + map + "' > '" +
                  (dir / "group.txt") + "'"),
            0);
  EXPECT_EQ(testing::ReadFile(dir / "group.txt"),
            "Group: g\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.dat: 120 records in 1 file; "
            "120 also in the control\n");
  ASSERT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][3])' '" + map + "' > '" +
                  (dir / "baseline.txt") + "'"),
            0);
  EXPECT_EQ(
      testing::ReadFile(dir / "baseline.txt"),
      "Baseline: the control c\xEF\xBF\xBD*: 120 records in 1 file; E = N \xC3\x97 C_ps / C_p\n");
}

// The text of the n-th text element of the SVG at path, as an XML reader
// gives it back.
std::string TextElement(const std::string& path, int n, const testing::TempDir& dir) {
  const std::string out = dir / "text.txt";
  EXPECT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][" + std::to_string(n) +
                  "])' '" + path + "' > '" + out + "'"),
            0);
  return testing::ReadFile(out);
}

TEST(CountHeatmapTest, DecansMakeAGridOfThirtySixColumns) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  testing::TempDir dir;
  // The Suns of SkewedSun are all at 10 degrees: in the second decan of
  // their signs, none in the first or third.
  testing::WriteFile(dir / "sun.dat", SkewedSun());
  testing::RunOptions options;
  options.cwd = dir.path().string();
  const testing::Outcome run =
      testing::Run(SKYL_BINARY, {"count", "--by", "decan", "-o", "map.svg", "sun.dat"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string map = dir / "map.svg";
  ASSERT_EQ(Shell("xmllint --noout '" + map + "'"), 0);
  EXPECT_EQ(TextElement(map, 1, dir),
            "Planets in decans: observed count O against expected count E\n");
  EXPECT_EQ(TextElement(map, 3, dir),
            "Baseline: uniform, E = N/36 per decan (a weak one: planets do not cross the signs "
            "evenly)\n");
  const std::string cells = dir / "cells.txt";
  ASSERT_EQ(
      Shell("xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"26\"][@height=\"30\"])' '" +
            map + "' > '" + cells + "'"),
      0);
  EXPECT_EQ(testing::ReadFile(cells), "684\n");

  ASSERT_EQ(
      Shell("rsvg-convert -w 1188 -h 840 -f png -o '" + (dir / "map.png") + "' '" + map +
            "' && pngtopnm '" + (dir / "map.png") + "' > '" + (dir / "map.ppm") + "' 2>/dev/null"),
      0);
  const testing::Image image = testing::ReadPpm(testing::ReadFile(dir / "map.ppm"));
  ASSERT_EQ(image.width, exporting::kHeatmapWidth);
  const auto fill = [&](int planet, int level) {
    const exporting::Box box = exporting::HeatmapCellBox(planet, level, 36);
    return image.At(box.X + 5, box.Y + 6);
  };
  // E = 120/36 = 3.3: Aries 2 (30) red, Aries 1 and 3 (none) blue, and no
  // Moon: grey.
  EXPECT_TRUE(testing::Near(fill(0, 1), {178, 24, 43}));
  EXPECT_TRUE(testing::Near(fill(0, 0), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(0, 2), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(1, 1), {189, 189, 189}));
}

TEST(CountHeatmapTest, TheBaselineSaysTheLevels) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  testing::TempDir dir;
  testing::WriteFile(dir / "sun.dat", SkewedSun());
  testing::RunOptions options;
  options.cwd = dir.path().string();
  const struct {
    std::vector<std::string> args;
    std::string baseline;
  } cases[] = {
      {{"--by", "element"},
       "Baseline: uniform, E = N/4 per element (a weak one: planets do not cross the signs "
       "evenly)\n"},
      {{"--by=polarity"},
       "Baseline: uniform, E = N/2 per polarity (a weak one: planets do not cross the signs "
       "evenly)\n"},
      {{"--by", "modality", "--control", "sun.dat"},
       "Baseline: the control sun.dat: 120 records in 1 file; E = N \xC3\x97 C_pl / C_p\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count", "--format", "svg", "-o", "map.svg", "sun.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::Outcome run = testing::Run(SKYL_BINARY, args, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string map = dir / "map.svg";
    ASSERT_EQ(Shell("xmllint --noout '" + map + "'"), 0);
    EXPECT_EQ(TextElement(map, 3, dir), c.baseline);
  }
}

// The README shows this picture of the examples: it stays as it is.
TEST(CountHeatmapTest, TheExamplesGiveThePictureInTheDocumentation) {
  testing::RunOptions options;
  options.cwd = SKYL_SOURCE_DIR;
  const testing::Outcome run =
      testing::Run(SKYL_BINARY, {"count", "--format", "svg", "testdata/examples.dat"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, testing::ReadFile(SKYL_SOURCE_DIR "/doc/examples-heatmap.svg"));
}

}  // namespace
}  // namespace skyl
