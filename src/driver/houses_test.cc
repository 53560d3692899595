// count, aspects and crosstab on datafiles that read --full made of real
// Astrolog streams: the Node, the Ascendant and the Midheaven beside the
// planets, checked against the listings themselves, read here line by line
// as a person reads them.
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"

namespace skyl::driver {
namespace {

const std::string kStreams = SKYL_SOURCE_DIR "/testdata/streams/";

constexpr std::array<std::string_view, 22> kLabels = {
    "Sun :", "Moon:", "Merc:", "Venu:", "Mars:", "Jupi:", "Satu:", "Uran:",
    "Nept:", "Plut:", "Cupi:", "Hade:", "Zeus:", "Kron:", "Apol:", "Adme:",
    "Vulk:", "Pros:", "Pose:", "Nort:", "Asce:", "Midh:"};
constexpr std::array<std::string_view, 22> kNames = {
    "Sun",      "Moon",       "Mercury", "Venus", "Mars",      "Jupiter",  "Saturn",  "Uranus",
    "Neptune",  "Pluto",      "Cupido",  "Hades", "Zeus",      "Kronos",   "Apollon", "Admetos",
    "Vulkanus", "Proserpina", "Poseido", "Node",  "Ascendant", "Midheaven"};
constexpr std::array<std::string_view, 12> kSigns = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                                     "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
constexpr std::array<std::string_view, 12> kSignNames = {
    "Aries", "Taurus",  "Gemini",      "Cancer",    "Leo",      "Virgo",
    "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

// A point of a listing as its lines print it; 0 where a line does not say.
struct Point {
  int Sign = 0;      // 1 Aries to 12 Pisces
  int Minutes = -1;  // its longitude in arc minutes
  int House = 0;     // the house in brackets
  int Sector = 0;    // "Sec NN" of the sector block
};
using Printed = std::array<Point, 22>;

// Every listing of a stream: the main block's lines "Mars: 18Cap00 R ...
// [ 4th house]" and the sector block's "Mars: Sec 12 + [ 4th house] ...".
std::vector<Printed> ReadListings(const std::string& stream) {
  std::vector<Printed> listings;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t end = std::min(stream.find('\n', at), stream.size());
    const std::string line = stream.substr(at, end - at);
    at = end + 1;
    if (line.find("chart for") != std::string::npos) {
      listings.emplace_back();
      continue;
    }
    if (listings.empty() || line.size() < 14) continue;
    for (std::size_t p = 0; p < kLabels.size(); ++p) {
      if (line.compare(0, 5, kLabels[p]) != 0) continue;
      Point& point = listings.back()[p];
      const std::size_t bracket = line.find('[');
      if (line.compare(6, 3, "Sec") == 0) {
        point.Sector = std::atoi(line.substr(10, 2).c_str());
        continue;
      }
      for (std::size_t s = 0; s < kSigns.size(); ++s) {
        if (line.compare(8, 3, kSigns[s]) != 0) continue;
        point.Sign = static_cast<int>(s) + 1;
        point.Minutes = static_cast<int>(s) * 1800 + 60 * std::atoi(line.substr(6, 2).c_str()) +
                        std::atoi(line.substr(11, 2).c_str());
      }
      if (bracket != std::string::npos && line.find("house]", bracket) != std::string::npos) {
        point.House = std::atoi(line.substr(bracket + 1, 2).c_str());
      }
    }
  }
  return listings;
}

class HousesTest : public SkylTest {
 protected:
  // The stream read with --full into name.
  std::vector<Printed> ReadFull(const std::string& stream, const std::string& name) {
    const std::string text = testing::ReadFile(kStreams + stream);
    Put(stream, text);
    EXPECT_EQ(Direct({"read", "--full", stream, name}).status, 0);
    return ReadListings(text);
  }
};

TEST_F(HousesTest, CountListsTheNodeAscendantAndMidheavenAsTheListingsPrintThem) {
  const std::vector<Printed> listings = ReadFull("stream-24-sectors.txt", "s.dat");
  ASSERT_EQ(listings.size(), 24u);
  const testing::Outcome run = Direct({"count", "--format", "csv", "s.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::pair<std::string, std::string>, NamedRow> rows;
  for (const NamedRow& row : NamedCsvRows(run.out)) rows[{row.at("planet"), row.at("sign")}] = row;
  ASSERT_EQ(rows.size(), 22u * 12);
  for (std::size_t p = 0; p < kNames.size(); ++p) {
    for (int s = 1; s <= 12; ++s) {
      int observed = 0;
      for (const Printed& listing : listings) observed += listing[p].Sign == s ? 1 : 0;
      const NamedRow& row = rows.at({std::string(kNames[p]), std::string(kSignNames[s - 1])});
      EXPECT_EQ(row.at("observed"), std::to_string(observed)) << kNames[p] << " " << s;
      EXPECT_EQ(row.at("n"), "24");
    }
  }
  // The text lists them after the planets, in the tables of counts and of
  // tests.
  const testing::Outcome text = Direct({"count", "s.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nPoseido    24 "), std::string::npos);
  EXPECT_NE(text.out.find("\nNode       24 "), std::string::npos);
  EXPECT_NE(text.out.find("\nMidheaven  24 "), std::string::npos);
  EXPECT_NE(text.out.find("over 264 exact tests or Holm's over 22 chi-square tests"),
            std::string::npos);
}

TEST_F(HousesTest, APointThatNoRecordKnowsIsLeftOut) {
  // The control knows the three points, the group none of them: with the
  // control they are listed, without it the group's output is that of its
  // records with the details taken away.
  ReadFull("stream-24.txt", "control.dat");
  Put("plain.dat", "Name=A\nSun=21Ari14 \nMars= 3Can 0 R\nEnd\nName=B\nSun= 1Tau 0 \nEnd\n");
  const testing::Outcome with = Direct({"count", "plain.dat", "--control", "control.dat"});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.out.find("\nNode       0   0 "), std::string::npos);
  EXPECT_NE(with.out.find("\nNode       24 "), std::string::npos);  // the control's
  for (const char* format : {"text", "csv", "json", "svg"}) {
    const testing::Outcome alone = Direct({"count", "--format", format, "plain.dat"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.find("Node"), std::string::npos) << format;
    EXPECT_EQ(alone.out.find("Ascendant"), std::string::npos) << format;
  }
  // aspects' default pairs are the planets' alone, and crosstab's axes as
  // named.
  const testing::Outcome aspects = Direct({"aspects", "plain.dat"});
  EXPECT_NE(aspects.out.find("pairs:    171;"), std::string::npos) << aspects.out;
  const testing::Outcome all = Direct({"aspects", "plain.dat", "--control", "control.dat"});
  EXPECT_NE(all.out.find("pairs:    231;"), std::string::npos) << all.out;
}

// The separation of two points, 0 to 180 degrees, in arc minutes.
int Separation(int a, int b) {
  const int d = std::abs(a - b);
  return d > 180 * 60 ? 360 * 60 - d : d;
}

TEST_F(HousesTest, AspectsAndCrosstabTakeThePointsOfTheDetails) {
  const std::vector<Printed> listings = ReadFull("assorted-sectors.txt", "a.dat");
  ASSERT_EQ(listings.size(), 8u);
  const testing::Outcome aspects =
      Direct({"aspects", "--pairs", "Sun-Node,Ascendant-Midheaven", "--aspects", "sq,60", "--orbs",
              "60=30", "--format", "csv", "a.dat"});
  ASSERT_EQ(aspects.status, 0) << aspects.err;
  const std::vector<NamedRow> rows = NamedCsvRows(aspects.out);
  ASSERT_EQ(rows.size(), 4u);
  const std::pair<int, int> pairs[] = {{0, 19}, {20, 21}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto [a, b] = pairs[i / 2];
    const int angle = i % 2 == 0 ? 90 * 60 : 60 * 60;
    const int orb = i % 2 == 0 ? 7 * 60 : 30 * 60;
    int n = 0;
    int observed = 0;
    for (const Printed& listing : listings) {
      if (listing[a].Minutes < 0 || listing[b].Minutes < 0) continue;
      ++n;
      observed += std::abs(Separation(listing[a].Minutes, listing[b].Minutes) - angle) <= orb;
    }
    EXPECT_EQ(rows[i].at("pair"), std::string(kNames[a]) + "-" + std::string(kNames[b]));
    EXPECT_EQ(rows[i].at("n"), std::to_string(n));
    EXPECT_EQ(rows[i].at("observed"), std::to_string(observed)) << i;
  }

  const testing::Outcome crosstab = Direct(
      {"crosstab", "--rows", "midheaven", "--cols", "Node:element", "--format", "csv", "a.dat"});
  ASSERT_EQ(crosstab.status, 0) << crosstab.err;
  constexpr std::array<std::string_view, 4> kElements = {"Fire", "Earth", "Air", "Water"};
  for (const NamedRow& row : NamedCsvRows(crosstab.out)) {
    int observed = 0;
    for (const Printed& listing : listings) {
      observed +=
          kSignNames[static_cast<std::size_t>(listing[21].Sign - 1)] == row.at("row_level") &&
          kElements[static_cast<std::size_t>((listing[19].Sign - 1) % 4)] == row.at("col_level");
    }
    EXPECT_EQ(row.at("row_point"), "Midheaven");
    EXPECT_EQ(row.at("col_point"), "Node");
    EXPECT_EQ(row.at("observed"), std::to_string(observed))
        << row.at("row_level") << " " << row.at("col_level");
  }
}

TEST_F(HousesTest, TheSameOnAnyNumberOfThreads) {
  std::string many;
  for (const char* name : {"stream-24-sectors.txt", "assorted-sectors.txt", "stream-24-koch.txt"}) {
    many += testing::ReadFile(kStreams + name);
  }
  std::string all;
  for (int i = 0; i < 40; ++i) all += many;
  Put("many.txt", all);
  ASSERT_EQ(Direct({"read", "--full", "many.txt", "many.dat"}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"count", "--format", "csv", "many.dat"},
      {"aspects", "--format", "csv", "many.dat"},
      {"crosstab", "--rows", "Ascendant", "--cols", "Node:decan", "--format", "csv", "many.dat"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const testing::Outcome one = Direct(command, {.env = {"SKYL_THREADS=1"}});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* threads : {"2", "16"}) {
      const testing::Outcome run =
          Direct(command, {.env = {std::string("SKYL_THREADS=") + threads}});
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.out == one.out) << threads;
    }
  }
}

}  // namespace
}  // namespace skyl::driver
