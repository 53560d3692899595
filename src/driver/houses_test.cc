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

// Ends in a slash, so a stream's name is appended to it directly.
const std::string kStreams = SKYL_SOURCE_DIR "/testdata/streams/";

// A label's index is the point's index in Printed: 0 to 18 the planets, 19 the Node, 20 the
// Ascendant, 21 the Midheaven. The tests below use these numbers directly (4 is Mars), so the
// order must not change. Each label is exactly 5 characters, the length that ReadListings
// compares.
constexpr std::array<std::string_view, 22> kLabels = {
    "Sun :", "Moon:", "Merc:", "Venu:", "Mars:", "Jupi:", "Satu:", "Uran:",
    "Nept:", "Plut:", "Cupi:", "Hade:", "Zeus:", "Kron:", "Apol:", "Adme:",
    "Vulk:", "Pros:", "Pose:", "Nort:", "Asce:", "Midh:"};
// In the order of kLabels, so that kNames[p] is the name the commands print for the point that
// ReadListings stores at p.
constexpr std::array<std::string_view, 22> kNames = {
    "Sun",      "Moon",       "Mercury", "Venus", "Mars",      "Jupiter",  "Saturn",  "Uranus",
    "Neptune",  "Pluto",      "Cupido",  "Hades", "Zeus",      "Kronos",   "Apollon", "Admetos",
    "Vulkanus", "Proserpina", "Poseido", "Node",  "Ascendant", "Midheaven"};
// The index counts from 0 and gives the start of the sign, 1800 arc minutes apiece; Point::Sign is
// one more than it.
constexpr std::array<std::string_view, 12> kSigns = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                                     "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
// In the order of kSigns; a Point::Sign s is looked up as kSignNames[s - 1].
constexpr std::array<std::string_view, 12> kSignNames = {
    "Aries", "Taurus",  "Gemini",      "Cancer",    "Leo",      "Virgo",
    "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

// A point of a listing as its lines print it; 0 where a line does not say.
struct Point {
  int Sign = 0;      // 1 Aries to 12 Pisces
  // Unset is -1 here and not 0, since 0 is a real longitude, 0Ari00; the aspects test skips
  // negative values.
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
    // Without a final newline find returns npos, which min turns into the end of the stream: the
    // last line is still read, and at then passes the size and ends the loop.
    const std::size_t end = std::min(stream.find('\n', at), stream.size());
    const std::string line = stream.substr(at, end - at);
    at = end + 1;
    // The heading opens a new listing, and the lines after it belong to that one until the next
    // heading.
    if (line.find("chart for") != std::string::npos) {
      listings.emplace_back();
      continue;
    }
    // Lines before the first heading have no listing to go to. The 14 characters keep the fixed
    // offsets below, up to 11 and 12, inside the line; compare and substr throw when they start
    // past its end.
    if (listings.empty() || line.size() < 14) continue;
    for (std::size_t p = 0; p < kLabels.size(); ++p) {
      if (line.compare(0, 5, kLabels[p]) != 0) continue;
      // The main block and the sector block both come here for the same point: the first fills
      // Sign, Minutes and House, the second only Sector, so neither undoes the other.
      Point& point = listings.back()[p];
      const std::size_t bracket = line.find('[');
      // In "Mars: Sec 12 + [ 4th house]" the word starts at offset 6 and the number at 10. Text
      // that is no number gives 0, no sector. The line's house is not read again, the main block
      // having told it.
      if (line.compare(6, 3, "Sec") == 0) {
        point.Sector = std::atoi(line.substr(10, 2).c_str());
        continue;
      }
      // Degrees stand at offset 6, the sign at 8, the minutes at 11. For "Mars: 18Cap00" s is 9,
      // so Sign is 10 and Minutes 9 * 1800 + 18 * 60 + 0 = 17280. A line with no sign at offset 8
      // leaves both unset.
      for (std::size_t s = 0; s < kSigns.size(); ++s) {
        if (line.compare(8, 3, kSigns[s]) != 0) continue;
        point.Sign = static_cast<int>(s) + 1;
        point.Minutes = static_cast<int>(s) * 1800 + 60 * std::atoi(line.substr(6, 2).c_str()) +
                        std::atoi(line.substr(11, 2).c_str());
      }
      // Only a bracket that closes with "house]" is a house. The two characters after it are " 4"
      // or "12", and atoi skips the blank.
      if (bracket != std::string::npos && line.find("house]", bracket) != std::string::npos) {
        point.House = std::atoi(line.substr(bracket + 1, 2).c_str());
      }
    }
  }
  return listings;
}

// Gives a test two readings of one stream: the datafile that the program's read command makes, and
// the listings parsed here from the same text. The tests run commands on the first and work out
// what they should print from the second.
class HousesTest : public SkylTest {
 protected:
  // The stream read with --full into name.
  std::vector<Printed> ReadFull(const std::string& stream, const std::string& name) {
    const std::string text = testing::ReadFile(kStreams + stream);
    Put(stream, text);
    // EXPECT, since the ASSERT macros need a function that returns void; after a failed read the
    // test goes on and fails again where it uses name.
    EXPECT_EQ(Direct({"read", "--full", stream, name}).status, 0);
    return ReadListings(text);
  }
};

TEST_F(HousesTest, CountListsTheNodeAscendantAndMidheavenAsTheListingsPrintThem) {
  const std::vector<Printed> listings = ReadFull("stream-24-sectors.txt", "s.dat");
  // The counts of 24 below, for n and in the text tables, rest on this.
  ASSERT_EQ(listings.size(), 24u);
  const testing::Outcome run = Direct({"count", "--format", "csv", "s.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::pair<std::string, std::string>, NamedRow> rows;
  // Keyed by planet and sign, so the order of the CSV's rows does not matter. Two rows with the
  // same key would fall together and make the size below too small.
  for (const NamedRow& row : NamedCsvRows(run.out)) rows[{row.at("planet"), row.at("sign")}] = row;
  ASSERT_EQ(rows.size(), 22u * 12);
  for (std::size_t p = 0; p < kNames.size(); ++p) {
    for (int s = 1; s <= 12; ++s) {
      int observed = 0;
      // A point that a listing does not print has Sign 0, which equals no s from 1 to 12 and so
      // adds nothing.
      for (const Printed& listing : listings) observed += listing[p].Sign == s ? 1 : 0;
      const NamedRow& row = rows.at({std::string(kNames[p]), std::string(kSignNames[s - 1])});
      EXPECT_EQ(row.at("observed"), std::to_string(observed)) << kNames[p] << " " << s;
      // Each point must be known in all 24 records, so no listing may lack the Node or the angles
      // here.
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
  // 22 points in 12 signs make 264 exact tests, and each point has one chi-square test: the three
  // further points count in the correction for many tests.
  EXPECT_NE(text.out.find("over 264 exact tests or Holm's over 22 chi-square tests"),
            std::string::npos);
}

TEST_F(HousesTest, APointThatNoRecordKnowsIsLeftOut) {
  // The control knows the three points, the group none of them: with the
  // control they are listed, without it the group's output is that of its
  // records with the details taken away.
  ReadFull("stream-24.txt", "control.dat");
  // Two records with signs alone and no details, so neither knows the Node, the Ascendant or the
  // Midheaven.
  Put("plain.dat", "Name=A\nSun=21Ari14 \nMars= 3Can 0 R\nEnd\nName=B\nSun= 1Tau 0 \nEnd\n");
  const testing::Outcome with = Direct({"count", "plain.dat", "--control", "control.dat"});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.out.find("\nNode       0   0 "), std::string::npos);
  EXPECT_NE(with.out.find("\nNode       24 "), std::string::npos);  // the control's
  // Each format is checked, so that none of them lists a point that the group lacks, be it as a
  // row of zeros or as a label.
  for (const char* format : {"text", "csv", "json", "svg"}) {
    const testing::Outcome alone = Direct({"count", "--format", format, "plain.dat"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.find("Node"), std::string::npos) << format;
    EXPECT_EQ(alone.out.find("Ascendant"), std::string::npos) << format;
  }
  // aspects' default pairs are the planets' alone, and crosstab's axes as
  // named.
  const testing::Outcome aspects = Direct({"aspects", "plain.dat"});
  // The 19 planets make 19 * 18 / 2 = 171 pairs.
  EXPECT_NE(aspects.out.find("pairs:    171;"), std::string::npos) << aspects.out;
  const testing::Outcome all = Direct({"aspects", "plain.dat", "--control", "control.dat"});
  // The control's three points bring the number to 22, and the pairs to 22 * 21 / 2 = 231, though
  // no record of the group knows them.
  EXPECT_NE(all.out.find("pairs:    231;"), std::string::npos) << all.out;
}

// A row of a count's CSV by its planet and level.
std::map<std::pair<std::string, std::string>, NamedRow> CountRows(const std::string& csv,
                                                                  const std::string& column) {
  std::map<std::pair<std::string, std::string>, NamedRow> rows;
  // The name of the level's column changes with the grouping, hence the parameter; at throws if
  // the CSV has no such column. Of rows with the same key the last stays, which a check of the
  // map's size brings to light.
  for (const NamedRow& row : NamedCsvRows(csv)) rows[{row.at("planet"), row.at(column)}] = row;
  return rows;
}

// Each grouping of the houses and sectors counts what the listings print:
// the house in brackets, the sector of "Sec NN", folded as the grouping
// says; a point without a sector (the Ascendant, the Midheaven, a point
// that does not rise or set) is not counted, and one that none has is not
// listed.
TEST_F(HousesTest, HousesAndSectorsCountAsTheListingsPrintThem) {
  // The expected counts are taken over both files' listings together, as count reads s.dat and
  // a.dat as one group. They agree only while no listing repeats another, for count leaves repeats
  // out by default and the loops here do not.
  std::vector<Printed> listings = ReadFull("stream-24-sectors.txt", "s.dat");
  const std::vector<Printed> assorted = ReadFull("assorted-sectors.txt", "a.dat");
  listings.insert(listings.end(), assorted.begin(), assorted.end());
  // Each entry folds a number its own way. House 5 has angularity (5 - 1) % 3 + 1 = 2, Succedent;
  // sector 36 falls in (36 + 1) / 2 = 18 of 18 and in (36 + 2) / 3 = 12 of 12. The option's name
  // and the CSV's column are kept apart because key-sectors is headed key_sectors.
  const struct {
    const char* by;
    const char* column;
    bool houses;
    int levels;
    int (*level)(int);  // of a house or sector, 1-based
    // Empty where the levels are printed as numbers; otherwise the name of level l is at l - 1.
    std::vector<std::string> names;
  } groupings[] = {
      {"house", "house", true, 12, [](int h) { return h; }, {}},
      {"angularity",
       "angularity",
       true,
       3,
       [](int h) { return (h - 1) % 3 + 1; },
       {"Angular", "Succedent", "Cadent"}},
      {"sector", "sector", false, 36, [](int s) { return s; }, {}},
      {"sector18", "sector18", false, 18, [](int s) { return (s + 1) / 2; }, {}},
      {"sector12", "sector12", false, 12, [](int s) { return (s + 2) / 3; }, {}},
      {"key-sectors",
       "key_sectors",
       false,
       2,
       [](int s) { return (s >= 1 && s <= 3) || (s >= 10 && s <= 12) ? 1 : 2; },
       {"key", "other"}},
  };
  for (const auto& g : groupings) {
    SCOPED_TRACE(g.by);
    const testing::Outcome run =
        Direct({"count", "--by", g.by, "--format", "csv", "s.dat", "a.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = CountRows(run.out, g.column);
    std::size_t listed = 0;
    for (std::size_t p = 0; p < kNames.size(); ++p) {
      // One slot more than there are levels, so that level, counted from 1, is the index; slot 0
      // stays empty.
      std::vector<int> observed(static_cast<std::size_t>(g.levels) + 1);
      int n = 0;
      for (const Printed& listing : listings) {
        const int number = g.houses ? listing[p].House : listing[p].Sector;
        // Must come before the folding: a missing sector, 0, would otherwise be counted as "other"
        // among the key sectors, and would add to n.
        if (number == 0) continue;
        ++n;
        ++observed[static_cast<std::size_t>(g.level(number))];
      }
      // Only the Node, the Ascendant and the Midheaven vanish when no record knows them; a planet
      // keeps its rows even with n at 0. Looking for the first level is enough here, as the total
      // of the rows after the loop would show any other.
      if (n == 0 && p >= 19) {
        EXPECT_EQ(rows.count({std::string(kNames[p]), g.names.empty() ? "1" : g.names[0]}), 0u)
            << kNames[p];
        continue;
      }
      ++listed;
      for (int l = 1; l <= g.levels; ++l) {
        const std::string level =
            g.names.empty() ? std::to_string(l) : g.names[static_cast<std::size_t>(l - 1)];
        const auto row = rows.find({std::string(kNames[p]), level});
        // Stops with the point and the level named, before the missing row is used.
        ASSERT_NE(row, rows.end()) << kNames[p] << " " << level;
        EXPECT_EQ(row->second.at("observed"), std::to_string(observed[static_cast<std::size_t>(l)]))
            << kNames[p] << " " << level;
        EXPECT_EQ(row->second.at("n"), std::to_string(n)) << kNames[p];
      }
    }
    // No row beyond those looked up: by house 22 * 12 = 264, by sector 20 * 36 = 720.
    EXPECT_EQ(rows.size(), listed * static_cast<std::size_t>(g.levels));
    // The Ascendant and the Midheaven have no sector, and so no row.
    EXPECT_EQ(listed, g.houses ? 22u : 20u);
  }
}

// Mars in the 24 listings: in the key sectors 6 times (sectors 1, 10, 10,
// 11, 11, 11), by house 2 4 1 3 0 3 3 0 5 1 1 1; in the assorted listings
// never in a key sector, 0 of 7. The values are R's: binom.test,
// chisq.test and fisher.test on those counts.
TEST_F(HousesTest, TheTestsOfHousesAndSectorsAreRs) {
  ReadFull("stream-24-sectors.txt", "s.dat");
  ReadFull("assorted-sectors.txt", "a.dat");
  // Runs a count and returns the row of Mars at one level. A failed run is only noted here, since
  // a lambda that returns a value cannot use ASSERT; a missing row makes at throw, which fails the
  // test.
  const auto mars = [&](const std::vector<std::string>& args, const std::string& column,
                        const std::string& level) {
    const testing::Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return CountRows(run.out, column).at({"Mars", level});
  };
  // Against the uniform shares 6/36 and 30/36.
  NamedRow key =
      mars({"count", "--by", "key-sectors", "--format", "csv", "s.dat"}, "key_sectors", "key");
  EXPECT_EQ(key.at("observed"), "6");
  // 24 * 6 / 36, the six key sectors' share of the 24 records.
  EXPECT_NEAR(Real(key, "expected"), 4, 1e-12);
  EXPECT_NEAR(Real(key, "p_exact"), 0.27248838118031499, 1e-12);
  // Wilson's interval, as prop.test(correct = FALSE) gives it.
  EXPECT_NEAR(Real(key, "percent_low"), 100 * 0.11999366228595003, 1e-10);
  EXPECT_NEAR(Real(key, "percent_high"), 100 * 0.44899444005153999, 1e-10);
  // The expected counts are 4 and 20, the observed 6 and 18: 2 * 2 / 4 + 2 * 2 / 20 = 1.2.
  EXPECT_NEAR(Real(key, "planet_chi2"), 1.2, 1e-12);
  EXPECT_NEAR(Real(key, "planet_p"), 0.2733216782922982, 1e-12);
  // Two levels, key and other, less one.
  EXPECT_EQ(key.at("planet_df"), "1");
  // The houses at 1/12 each, and their angularity at 1/3.
  const NamedRow house = mars({"count", "--by", "house", "--format", "csv", "s.dat"}, "house", "9");
  // 2 are expected in each house. The squared differences 0 4 1 1 4 1 1 4 9 1 1 1 add up to 28,
  // and 28 / 2 = 14.
  EXPECT_NEAR(Real(house, "planet_chi2"), 14, 1e-12);
  EXPECT_NEAR(Real(house, "planet_p"), 0.23299347745625804, 1e-12);
  // The exact test is of the one level asked for: 5 of 24 in house 9, against 1/12.
  EXPECT_NEAR(Real(house, "p_exact"), 0.044817909774991636, 1e-12);
  const NamedRow angular =
      mars({"count", "--by", "angularity", "--format", "csv", "s.dat"}, "angularity", "Cadent");
  // Houses 3, 6, 9 and 12 hold 1 + 3 + 5 + 1 = 10; the angular ones hold 9 and the succedent 5.
  // With 8 expected in each, chi-square is (1 + 9 + 4) / 8 = 1.75.
  EXPECT_EQ(angular.at("observed"), "10");
  EXPECT_NEAR(Real(angular, "planet_chi2"), 1.75, 1e-12);
  EXPECT_NEAR(Real(angular, "planet_p"), 0.41686201967850844, 1e-12);
  const NamedRow s18 =
      mars({"count", "--by", "sector18", "--format", "csv", "s.dat"}, "sector18", "6");
  // Level 6 of 18 joins sectors 11 and 12, and so holds the three records in sector 11.
  EXPECT_EQ(s18.at("observed"), "3");
  EXPECT_NEAR(Real(s18, "planet_chi2"), 12, 1e-9);
  EXPECT_NEAR(Real(s18, "planet_p"), 0.80013721833467244, 1e-12);
  // Given proportions of the two levels, as a file may give them.
  Put("key.csv", "planet,key_sectors,proportion\nMars,key,0.17\nMars,other,0.83\n");
  key = mars({"count", "--by", "key-sectors", "--expected", "key.csv", "--format", "csv", "s.dat"},
             "key_sectors", "key");
  EXPECT_NEAR(Real(key, "expected"), 24 * 0.17, 1e-12);
  EXPECT_NEAR(Real(key, "p_exact"), 0.2803004919113522, 1e-12);
  // The expected counts are now 4.08 and 19.92, both 1.92 away from the observed: 3.6864 / 4.08 +
  // 3.6864 / 19.92 = 1.08859.
  EXPECT_NEAR(Real(key, "planet_chi2"), 1.0885896527285608, 1e-12);
  EXPECT_NEAR(Real(key, "planet_p"), 0.29678390757853595, 1e-12);
  // Against a control: Fisher's test of the 2 x 2 table, and the
  // homogeneity of the key and other sectors.
  key = mars({"count", "--by", "key-sectors", "--control", "a.dat", "--format", "csv", "s.dat"},
             "key_sectors", "key");
  EXPECT_EQ(key.at("control_observed"), "0");
  EXPECT_EQ(key.at("control_n"), "7");
  EXPECT_NEAR(Real(key, "p_exact"), 0.29283249194261429, 1e-12);
  // The table is 6 and 18 against 0 and 7. Without a continuity correction that gives 31 * (6 * 7
  // - 18 * 0)^2 / (24 * 7 * 6 * 25) = 2.17.
  EXPECT_NEAR(Real(key, "planet_chi2"), 2.1699999999999995, 1e-12);
  EXPECT_NEAR(Real(key, "planet_p"), 0.14072623399261433, 1e-12);
}

TEST_F(HousesTest, TheGroupLinesTellTheRecordsWithoutHousesOrSectors) {
  // A without details, B with houses alone (no sector block), C with both.
  ReadFull("stream-24.txt", "houses.dat");
  Put("plain.dat", "Name=A\nSun=21Ari14 \nEnd\n");
  // The 24 records of the stream all have houses, so of the 25 only A is without.
  const testing::Outcome houses = Direct({"count", "--by", "house", "plain.dat", "houses.dat"});
  ASSERT_EQ(houses.status, 0) << houses.err;
  EXPECT_NE(houses.out.find("\n          25 records in 2 files; 0 duplicates; 1 without houses\n"),
            std::string::npos)
      << houses.out;
  // The same Sun as A under another name: a different person, so that the control line below can
  // say 0 also in the group.
  Put("other.dat", "Name=B\nSun=21Ari14 \nEnd\n");
  const testing::Outcome sectors =
      Direct({"count", "--by", "sector12", "plain.dat", "houses.dat", "--control", "other.dat"});
  ASSERT_EQ(sectors.status, 0) << sectors.err;
  // The stream has no sector block, so its 24 records count as without sectors together with A.
  EXPECT_NE(sectors.out.find("\n          25 records in 2 files; 0 duplicates; 25 without "
                             "sectors\n"),
            std::string::npos)
      << sectors.out;
  EXPECT_NE(sectors.out.find("\ncontrol:  other.dat\n          1 record in 1 file; 0 duplicates; "
                             "1 without sectors; 0 also in the group\n"),
            std::string::npos)
      << sectors.out;
  // With no sector known in the group there is nothing to test, and the text says so in place of a
  // result.
  EXPECT_NE(sectors.out.find("\nSun        not tested: no known sector\n"), std::string::npos);
  const testing::Outcome json =
      Direct({"count", "--by", "angularity", "--format", "json", "plain.dat"});
  // The record is counted as read and also as without houses: the second number does not lower the
  // first. The overlap is null, not 0, where no control is given.
  EXPECT_NE(json.out.find("\"counted\": 1, \"without_houses\": 1, \"overlap\": null}"),
            std::string::npos);
  // The uniform baseline says how weak it is, in the words of houses.
  EXPECT_NE(houses.out.find("baseline: uniform, N/12 per house; a weak one: houses differ in size "
                            "away from the equator and\n          births follow the hour of the "
                            "day\n"),
            std::string::npos);
  // The heatmap says it too, and has 36 columns for the sectors.
  const testing::Outcome svg = Direct({"count", "--by", "sector", "--format", "svg", "houses.dat"});
  ASSERT_EQ(svg.status, 0);
  EXPECT_NE(svg.out.find("24 without sectors"), std::string::npos);
  // The label of the last column, so all 36 are drawn although no record has a sector.
  EXPECT_NE(svg.out.find(">36</text>"), std::string::npos);
  const testing::Outcome key = Direct(
      {"count", "--by", "key-sectors", "--key-sectors", "plus", "--format", "svg", "houses.dat"});
  // The plus set holds 3 + 4 + 3 + 3 + 1 = 14 sectors, which leaves 22. The caption follows from
  // the set alone, as none of these records has a sector.
  EXPECT_NE(key.out.find("E = 14/36 of N in the key sectors 1-3, 9-12, 18-20, 27-29, 36 and 22/36 "
                         "in the others"),
            std::string::npos);
}

TEST_F(HousesTest, BadKeySectorsAreAUsageErrorThatWritesNothing) {
  Put("a.dat", "Name=A\nSun=21Ari14 \nEnd\n");
  // Filled beforehand, so that the checks below can tell a file left alone from one emptied or
  // written anew.
  Put("out.csv", "EARLIER\n");
  // One value for each way to fail: an unknown name, a number out of range, a reversed range and a
  // range without its end.
  const struct {
    const char* value;
    const char* message;
  } cases[] = {
      {"gaquelin",
       "invalid argument 'gaquelin' for '--key-sectors' (valid: gauquelin, enlarged, plus, or "
       "sectors 1 to 36 such as 1-3,10-12)"},
      {"1-37", "invalid argument '1-37' for '--key-sectors': sector 37 is outside 1 to 36"},
      {"12-10", "invalid argument '12-10' for '--key-sectors': the range 12-10 is reversed"},
      {"3-",
       "invalid argument '3-' for '--key-sectors': expected a sector N or a range N-M, "
       "comma-separated, such as 1-3,10-12"},
  };
  for (const auto& c : cases) {
    // The set is checked alike by the six commands: only the command's name in the last line of
    // the message differs.
    for (const char* command : {"count", "export", "select", "aspects", "crosstab", "shuffle"}) {
      const testing::Outcome run =
          Direct({command, "--key-sectors", c.value, "-o", "out.csv", "a.dat"});
      EXPECT_EQ(run.status, 2) << command;
      EXPECT_EQ(run.out, "");
      // Compared whole, so that a second message or a warning beside this one would fail too.
      EXPECT_EQ(run.err,
                std::string("skyl: ") + c.message + "\nTry 'skyl " + command + " --help'.\n");
      EXPECT_EQ(File("out.csv"), "EARLIER\n");
    }
  }
  // The grouping is called house; the near miss is not guessed at but answered with the full list.
  const testing::Outcome by = Direct({"count", "--by", "houses", "a.dat"});
  EXPECT_EQ(by.status, 2);
  EXPECT_EQ(by.err,
            "skyl: invalid argument 'houses' for '--by' (valid: sign, element, modality, polarity, "
            "decan, house, angularity, sector, sector18, sector12, key-sectors)\nTry 'skyl count "
            "--help'.\n");
}

// The conditions of houses and sectors select what the listings print:
// select writes the records of the listings that hold, count counts them.
TEST_F(HousesTest, ConditionsOfHousesAndSectorsSelectAsTheListingsSay) {
  // 24 listings and then 8, the 32 records that select reports below.
  std::vector<Printed> listings = ReadFull("stream-24-sectors.txt", "s.dat");
  const std::vector<Printed> assorted = ReadFull("assorted-sectors.txt", "a.dat");
  listings.insert(listings.end(), assorted.begin(), assorted.end());
  // Each condition stands beside the same rule written over the parsed listings. The indexes are
  // those of kLabels: 1 Moon, 3 Venus, 4 Mars, 6 Saturn, 19 Node. An unknown house or sector is 0,
  // which lies in none of the ranges.
  const struct {
    const char* where;
    bool (*holds)(const Printed&);
  } cases[] = {
      {"Mars in sector 1-3, 10-12",
       [](const Printed& l) {
         return (l[4].Sector >= 1 && l[4].Sector <= 3) || (l[4].Sector >= 10 && l[4].Sector <= 12);
       }},
      {"Mars in key sectors",
       [](const Printed& l) {
         // The same test as for 1-3, 10-12 above: those are the key sectors when --key-sectors is
         // not given.
         return (l[4].Sector >= 1 && l[4].Sector <= 3) || (l[4].Sector >= 10 && l[4].Sector <= 12);
       }},
      {"Node in house 1, 4, 7-7, 10", [](const Printed& l) { return l[19].House % 3 == 1; }},
      {"Saturn in angular or Moon in cadent",
       [](const Printed& l) {
         // An unknown house, 0, would pass for cadent, as 0 % 3 is 0, so the Moon needs the extra
         // check. Angular needs none: it asks for a remainder of 1.
         return l[6].House % 3 == 1 || (l[1].House != 0 && l[1].House % 3 == 0);
       }},
      {"not Venus in sector 1-18",
       [](const Printed& l) { return !(l[3].Sector >= 1 && l[3].Sector <= 18); }},
      {"count(Sun..Midheaven in house 10-12) >= 5",
       [](const Printed& l) {
         int n = 0;
         // A comparison adds 1 or 0, and an unknown house, 0, stays below 10. The range
         // Sun..Midheaven takes in all 22 points of the listing.
         for (const Point& point : l) n += point.House >= 10;
         return n >= 5;
       }},
      {"count(Node, Ascendant, Midheaven in fire) = 0",
       [](const Printed& l) {
         int n = 0;
         // Fire is signs 1, 5 and 9: for Leo, (5 - 1) % 4 = 0.
         for (int p = 19; p < 22; ++p) n += l[p].Sign != 0 && (l[p].Sign - 1) % 4 == 0;
         return n == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    int expected = 0;
    for (const Printed& listing : listings) expected += c.holds(listing) ? 1 : 0;
    const testing::Outcome select = Direct({"select", "--where", c.where, "s.dat", "a.dat"});
    ASSERT_EQ(select.status, 0) << select.err;
    // The whole of stderr, so select must print this one line and nothing else there.
    EXPECT_EQ(select.err, "skyl: selected " + std::to_string(expected) + " of 32 records\n");
    const testing::Outcome count =
        Direct({"count", "--where", c.where, "--format", "json", "s.dat", "a.dat"});
    EXPECT_NE(count.out.find("\"selected\": " + std::to_string(expected) + ","), std::string::npos);
  }
  // --key-sectors sets what "key sectors" names.
  int plus = 0;
  // The plus set is written out here sector by sector, so that the test does not lean on the
  // program's own table of it.
  for (const Printed& listing : listings) {
    const int s = listing[4].Sector;
    plus += (s >= 1 && s <= 3) || (s >= 9 && s <= 12) || (s >= 18 && s <= 20) ||
            (s >= 27 && s <= 29) || s == 36;
  }
  const testing::Outcome select = Direct(
      {"select", "--key-sectors", "plus", "--where", "Mars in key sectors", "s.dat", "a.dat"});
  EXPECT_EQ(select.err, "skyl: selected " + std::to_string(plus) + " of 32 records\n");
  // shuffle takes the set as the other commands do.
  const testing::Outcome shuffle = Direct({"shuffle", "--copies", "1", "--key-sectors", "plus",
                                           "--where", "Mars in key sectors", "s.dat", "a.dat"});
  EXPECT_EQ(shuffle.status, 0) << shuffle.err;
  // One copy holds only the records that the condition selects, so the number of births is that of
  // select above.
  EXPECT_NE(shuffle.out.find(" 1 copy of " + std::to_string(plus) + " births, "), std::string::npos)
      << shuffle.out.substr(0, 200);
}

TEST_F(HousesTest, ABadConditionOfHousesIsAUsageErrorThatWritesNothing) {
  Put("a.dat", "Name=A\nSun=21Ari14 \nEnd\n");
  Put("out.dat", "EARLIER\n");
  // Columns count from 1 and point at the part that is wrong: in "Mars in house 13" the number
  // starts at column 15. For "3-" the column is 18, one past the end, where a number was expected.
  const struct {
    const char* where;
    const char* message;
  } cases[] = {
      {"Mars in house 13", "column 15: house 13 is outside 1 to 12"},
      {"Mars in sector 0-3", "column 16: sector 0 is outside 1 to 36"},
      {"Mars in sector 3-1", "column 16: the range 3-1 is reversed"},
      {"Mars in sector 3-", "column 18: expected a sector number, 1 to 36"},
      {"Mars in key setcors", "column 13: expected 'sectors'"},
  };
  for (const auto& c : cases) {
    // The message is expected word for word the same from each of the commands, and the output
    // file untouched.
    for (const char* command : {"select", "count", "export", "aspects"}) {
      const testing::Outcome run = Direct({command, "--where", c.where, "-o", "out.dat", "a.dat"});
      EXPECT_EQ(run.status, 2) << command;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "skyl: --where '" + std::string(c.where) + "': " + c.message +
                             "\nTry 'skyl " + command + " --help'.\n");
      EXPECT_EQ(File("out.dat"), "EARLIER\n");
    }
  }
}

// The separation of two points, 0 to 180 degrees, in arc minutes.
int Separation(int a, int b) {
  const int d = std::abs(a - b);
  // The shorter way round the circle: for 350 and 10 degrees d is 21000 - 600 = 20400, over 10800,
  // so the result is 21600 - 20400 = 1200, which is 20 degrees.
  return d > 180 * 60 ? 360 * 60 - d : d;
}

TEST_F(HousesTest, AspectsAndCrosstabTakeThePointsOfTheDetails) {
  const std::vector<Printed> listings = ReadFull("assorted-sectors.txt", "a.dat");
  ASSERT_EQ(listings.size(), 8u);
  // An aspect may be given by a short name or by its angle. Only the angle 60 gets an orb of its
  // own, 30 degrees; the square keeps its default.
  const testing::Outcome aspects =
      Direct({"aspects", "--pairs", "Sun-Node,Ascendant-Midheaven", "--aspects", "sq,60", "--orbs",
              "60=30", "--format", "csv", "a.dat"});
  ASSERT_EQ(aspects.status, 0) << aspects.err;
  const std::vector<NamedRow> rows = NamedCsvRows(aspects.out);
  ASSERT_EQ(rows.size(), 4u);
  // Sun and Node, then Ascendant and Midheaven, as indexes into kLabels and in the order of
  // --pairs.
  const std::pair<int, int> pairs[] = {{0, 19}, {20, 21}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The rows come pair by pair, the square before the 60 within each: row 3 is the second pair
    // at 60 degrees.
    const auto [a, b] = pairs[i / 2];
    const int angle = i % 2 == 0 ? 90 * 60 : 60 * 60;
    // The default orb of the square is expected to be 7 degrees. Angles and orbs are in arc
    // minutes, like Separation's result.
    const int orb = i % 2 == 0 ? 7 * 60 : 30 * 60;
    int n = 0;
    int observed = 0;
    for (const Printed& listing : listings) {
      // A record counts in a pair's n only when both longitudes are known.
      if (listing[a].Minutes < 0 || listing[b].Minutes < 0) continue;
      ++n;
      // The limit itself is within the orb: at 97 degrees the distance from the square is 5820 -
      // 5400 = 420, equal to 7 * 60, and is counted.
      observed += std::abs(Separation(listing[a].Minutes, listing[b].Minutes) - angle) <= orb;
    }
    EXPECT_EQ(rows[i].at("pair"), std::string(kNames[a]) + "-" + std::string(kNames[b]));
    EXPECT_EQ(rows[i].at("n"), std::to_string(n));
    EXPECT_EQ(rows[i].at("observed"), std::to_string(observed)) << i;
  }

  // Point names are taken in lower case too, and an axis without a grouping goes by sign.
  const testing::Outcome crosstab = Direct(
      {"crosstab", "--rows", "midheaven", "--cols", "Node:element", "--format", "csv", "a.dat"});
  ASSERT_EQ(crosstab.status, 0) << crosstab.err;
  // Sign s has element (s - 1) % 4: Aries 0, Fire; Cancer 3, Water.
  constexpr std::array<std::string_view, 4> kElements = {"Fire", "Earth", "Air", "Water"};
  for (const NamedRow& row : NamedCsvRows(crosstab.out)) {
    int observed = 0;
    for (const Printed& listing : listings) {
      // Both lookups subtract 1 from the sign and so need it printed: each listing used here must
      // have a Midheaven and a Node.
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

// crosstab on either axis by any grouping of houses and sectors, counted as
// the listings print them; the table's test is R's.
TEST_F(HousesTest, CrosstabTakesHousesAndSectorsOnEitherAxis) {
  const std::vector<Printed> listings = ReadFull("stream-24-sectors.txt", "s.dat");
  const testing::Outcome run = Direct(
      {"crosstab", "--rows", "Mars:sector12", "--cols", "Sun:sign", "--format", "csv", "s.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<NamedRow> rows = NamedCsvRows(run.out);
  // Every cell has a row, those that count nothing included.
  ASSERT_EQ(rows.size(), 12u * 12);
  for (const NamedRow& row : rows) {
    int observed = 0;
    for (const Printed& l : listings) {
      // A Mars without a sector gives (0 + 2) / 3 = 0, and "0" is the name of no level, so the
      // record falls in no cell.
      observed += std::to_string((l[4].Sector + 2) / 3) == row.at("row_level") &&
                  kSignNames[static_cast<std::size_t>(l[0].Sign - 1)] == row.at("col_level");
    }
    EXPECT_EQ(row.at("observed"), std::to_string(observed))
        << row.at("row_level") << " " << row.at("col_level");
  }
  // Mars in the key sectors or not, by the Sun's angularity: 3 3 0 and
  // 6 6 6; chisq.test(matrix(c(3, 3, 0, 6, 6, 6), 2, byrow = TRUE)).
  const testing::Outcome key = Direct({"crosstab", "--rows", "Mars:KEY-SECTORS", "--cols",
                                       "sun:angularity", "--format", "csv", "s.dat"});
  ASSERT_EQ(key.status, 0) << key.err;
  // Point and grouping were given in other letter cases than usual, and both are understood.
  const std::vector<NamedRow> cells = NamedCsvRows(key.out);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0].at("row_level"), "key");
  EXPECT_EQ(cells[0].at("col_level"), "Angular");
  // Row by row: key by angular, succedent and cadent, then other by the same three.
  const char* const observed[] = {"3", "3", "0", "6", "6", "6"};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].at("observed"), observed[i]);
  // The expected counts are 2.25 2.25 1.5 and 6.75 6.75 4.5, which give 0.25 + 0.25 + 1.5 + 0.0833
  // + 0.0833 + 0.5 = 2.6667, with (2 - 1) * (3 - 1) = 2 degrees of freedom.
  EXPECT_NEAR(Real(cells[0], "table_chi2"), 2.6666666666666665, 1e-12);
  EXPECT_EQ(cells[0].at("table_df"), "2");
  EXPECT_NEAR(Real(cells[0], "table_p"), 0.26359713811572677, 1e-12);
  // The axis tells which sectors are the key ones.
  const testing::Outcome text = Direct({"crosstab", "--rows", "Mars:key-sectors", "--key-sectors",
                                        "9-12,1-3", "--cols", "Node:house", "s.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The set is printed in ascending order, though it was given as 9-12,1-3.
  EXPECT_NE(text.out.find("\nrows:     Mars by key-sectors (1-3, 9-12)\ncolumns:  Node by house\n"),
            std::string::npos)
      << text.out;
  // A bad set is a usage error, as for every command.
  const testing::Outcome bad = Direct(
      {"crosstab", "--rows", "Mars:key-sectors", "--cols", "Sun", "--key-sectors", "0", "s.dat"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "skyl: invalid argument '0' for '--key-sectors': sector 0 is outside 1 to 36\nTry "
            "'skyl crosstab --help'.\n");
}

TEST_F(HousesTest, TheSameOnAnyNumberOfThreads) {
  std::string many;
  for (const char* name : {"stream-24-sectors.txt", "assorted-sectors.txt", "stream-24-koch.txt"}) {
    many += testing::ReadFile(kStreams + name);
  }
  std::string all;
  // Forty times over, so that there is work enough to share among the threads.
  for (int i = 0; i < 40; ++i) all += many;
  Put("many.txt", all);
  ASSERT_EQ(Direct({"read", "--full", "many.txt", "many.dat"}).status, 0);
  // All three counting commands, in CSV and as text, with and without a condition.
  const std::vector<std::vector<std::string>> commands = {
      {"count", "--format", "csv", "many.dat"},
      {"aspects", "--format", "csv", "many.dat"},
      {"crosstab", "--rows", "Ascendant", "--cols", "Node:decan", "--format", "csv", "many.dat"},
      {"crosstab", "--rows", "Mars:sector", "--cols", "Sun:house", "--format", "csv", "many.dat"},
      {"count", "--by", "key-sectors", "--where", "Venus in angular", "many.dat"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    // The run on one thread is the reference; the others must match it to the byte, order of rows
    // and last digits included.
    const testing::Outcome one = Direct(command, {.env = {"SKYL_THREADS=1"}});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* threads : {"2", "16"}) {
      const testing::Outcome run =
          Direct(command, {.env = {std::string("SKYL_THREADS=") + threads}});
      EXPECT_EQ(run.status, 0);
      // EXPECT_TRUE keeps a failure short: EXPECT_EQ would print both outputs in full.
      EXPECT_TRUE(run.out == one.out) << threads;
    }
  }
}

}  // namespace
}  // namespace skyl::driver
