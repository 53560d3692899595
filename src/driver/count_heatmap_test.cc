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
