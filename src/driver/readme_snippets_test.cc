// The R and pandas snippets of the README, taken from it as they stand and
// run on the output of the built skyl for the example data, a few odd people
// and a real stream read with --full: what they load is checked against
// values worked out by hand.
// Skipped where Rscript or pandas is not installed.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// The fenced blocks of one language in the README section with that title.
std::vector<std::string> Snippets(const std::string& readme, const std::string& section,
                                  const std::string& language) {
  std::vector<std::string> snippets;
  // The newlines on both sides make the title match only as a whole heading line, not as the start
  // of a longer title. A section that is not there gives an empty vector, which RunSnippet reports
  // as a wrong number of snippets.
  const std::size_t start = readme.find("\n## " + section + "\n");
  if (start == std::string::npos) return snippets;
  // The search starts one past start because the section's own heading begins with the same
  // characters and would be found again. For the last section end is npos, and substr then cuts
  // the length to what is left of the README. The text stops before the newline in front of the
  // next heading, so a block counts only when a blank line separates its closing fence from that
  // heading.
  const std::size_t end = readme.find("\n## ", start + 1);
  const std::string text = readme.substr(start, end - start);
  // The newline right after the language keeps "r" from matching the fence of another language
  // that begins with r.
  const std::string fence = "\n```" + language + "\n";
  // Each round goes on from the newline in front of the last closing fence. That newline cannot
  // start a match, since the closing fence names no language.
  for (std::size_t at = text.find(fence); at != std::string::npos; at = text.find(fence, at)) {
    at += fence.size();
    const std::size_t close = text.find("\n```\n", at);
    // A block that is never closed ends the collecting; those found before it are kept.
    if (close == std::string::npos) break;
    // The one added to the length keeps the newline that ends the block's last line.
    snippets.push_back(text.substr(at, close + 1 - at));
    at = close;
  }
  return snippets;
}

// The result is the wait status of std::system, not the exit code itself, so callers compare it
// only with 0: the shell ran and the command succeeded.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// The example data, and people whose names a careless reader loses: "NA",
// none at all, a byte that is not UTF-8, a comma and quotes; and one with no
// known planet.
constexpr char kOddPeople[] =
    "\nName=NA\nSun=21Ari14 \nMoon= 3Pis 8 R\nEnd\n"
    "\nName=\nSun= 1Tau 0 \nEnd\n"
    "\nName=\xE9t\xE9\nMars=29Sco59 R\nEnd\n"
    "\nName=Nobody\nEnd\n"
    "\nName=Lind, \"Bo\"\nPoseido= 0Pis 1 \nEnd\n";

// What both checks print. The six example people have 112 known positions,
// the odd ones 5, the eight listings of the stream 8 * 22 points, 19 of them
// planets; a longitude is (sign - 1) * 30 + degree + minute / 60, a place's
// degrees its arc minutes / 60. The values of the stream's people are their
// listings', written out by hand.
constexpr char kExpected[] =
    "294 22 12\n"
    "Sun Moon Mercury Venus Mars Jupiter Saturn Uranus Neptune Pluto Cupido Hades Zeus "
    "Kronos Apollon Admetos Vulkanus Proserpina Poseido Node Ascendant Midheaven\n"
    "Aries Taurus Gemini Cancer Leo Virgo Libra Scorpio Sagittarius Capricorn Aquarius "
    "Pisces\n"
    "logical numeric integer factor: TRUE TRUE TRUE TRUE\n"
    "1 416e61204d6172c3ad6120206465206c61204372757a Sun Aquarius 13 16 FALSE 313.2667 NA NA\n"
    "7 4e41 Sun Aries 21 14 FALSE 21.2333 NA NA\n"
    "7 4e41 Moon Pisces 3 8 TRUE 333.1333 NA NA\n"
    "8  Sun Taurus 1 0 FALSE 31.0000 NA NA\n"
    "9 e974e9 Mars Scorpio 29 59 TRUE 239.9833 NA NA\n"
    "10 4e6f626f6479 NA NA NA NA NA NA NA NA\n"
    "11 4c696e642c2022426f22 Poseido Pisces 0 1 FALSE 330.0167 NA NA\n"
    "12 44656520546565 Sun Cancer 12 54 FALSE 102.9000 9 12\n"
    "12 44656520546565 Node Scorpio 9 25 TRUE 219.4167 1 36\n"
    "12 44656520546565 Ascendant Scorpio 7 35 FALSE 217.5833 1 NA\n"
    "12 44656520546565 Midheaven Leo 15 12 FALSE 135.2000 10 NA\n"
    "14 506f6c617220506572736f6e Mars Sagittarius 19 42 FALSE 259.7000 1 NA\n"
    "same table: TRUE\n"
    "wide 19 178 types: TRUE TRUE TRUE TRUE TRUE\n"
    "1 - - NA - - NA NA - NA Aquarius NA NA NA NA NA NA\n"
    "10 - - NA - - NA NA - NA NA NA NA NA NA NA NA\n"
    "12 1976-07-04 15:15 TRUE -05:00 New York, NY -74.0000 40.7167 Placidus 217.5833 Cancer 9 12 "
    "8 TRUE NA 135.2000\n"
    "13 1885-03-10 06:00 FALSE LMT Berlin 13.4000 52.5167 Placidus 331.3000 Pisces 1 36 36 TRUE "
    "NA 259.0000\n"
    "14 1990-01-15 02:00 FALSE -03:00 Murmansk 33.0833 68.9667 Porphyry 240.6167 Capricorn 1 NA "
    "NA TRUE NA 224.9333\n"
    // The observed counts: 269 of the planets, and the Node, the Ascendant
    // and the Midheaven of the 8 records that read --full made.
    "low_expected logical observed 293\n";

// Runs in the same script after the README's snippet, which must define people, counts, wide,
// planets and points. Names are printed as the hex of their bytes, so a byte that is not UTF-8 can
// be compared too. Four decimals give both languages the same text for a longitude: 29 Scorpio 59
// is 7 * 30 + 29 + 59 / 60, printed as 239.9833. In the row filter & binds tighter than |, so it
// is a union of groups; points[20:22] are the Node, the Ascendant and the Midheaven, counted from
// 1.
constexpr char kRCheck[] = R"(
show <- function(v) if (is.na(v)) "NA" else as.character(v)
text <- function(v) if (is.na(v) || v == "") "-" else v
number <- function(v) if (is.na(v)) "NA" else sprintf("%.4f", v)
out <- function(...) cat(paste(c(...), collapse = " "), "\n", sep = "")
out(nrow(people), nlevels(people$planet), nlevels(people$sign))
out(levels(people$planet))
out(levels(people$sign))
out("logical numeric integer factor:", is.logical(people$retrograde),
    is.numeric(people$longitude),
    is.integer(people$degree) && is.integer(people$minute) && is.integer(people$house) &&
      is.integer(people$sector),
    is.factor(people$planet) && is.factor(counts$sign))
for (i in which(people$record == 1 & people$planet == "Sun" | people$record %in% 7:11 |
                people$record == 12 & people$planet %in% c("Sun", points[20:22]) |
                people$record == 14 & people$planet == "Mars")) {
  row <- people[i, ]
  out(row$record, paste(charToRaw(row$name), collapse = ""), show(row$planet), show(row$sign),
      show(row$degree), show(row$minute), show(row$retrograde), number(row$longitude),
      show(row$house), show(row$sector))
}
same <- identical(as.vector(table(people$planet, people$sign)[planets, ]),
                  as.vector(xtabs(observed ~ planet + sign, counts)[planets, ]))
out("same table:", same)
out("wide", nrow(wide), ncol(wide), "types:", is.logical(wide$daylight),
    is.integer(wide$Mars_sector) && is.integer(wide$Ascendant_sector),
    is.numeric(wide$cusp_1) && is.numeric(wide$Midheaven_longitude),
    is.factor(wide$Sun_sign), is.logical(wide$Midheaven_retrograde))
for (i in which(wide$record %in% c(1, 10, 12, 13, 14))) {
  row <- wide[i, ]
  out(row$record, text(row$birth_date), text(row$birth_time), show(row$daylight), text(row$zone),
      text(row$place), number(row$place_longitude), number(row$place_latitude),
      text(row$house_system), number(row$cusp_1), show(row$Sun_sign), show(row$Sun_house),
      show(row$Sun_sector), show(row$Mars_sector), show(row$Node_retrograde),
      show(row$Ascendant_sector), number(row$Midheaven_longitude))
}
out("low_expected", if (is.logical(counts$low_expected)) "logical" else "text",
    "observed", sum(counts$observed))
)";

// Must print byte for byte what the R check prints, so show turns Python's booleans into TRUE and
// FALSE, and None, pd.NA and NaN into NA. It tests for pd.NA by identity, because a comparison
// with pd.NA has no truth value. The names pd, people, counts, wide, planets and points come from
// the snippet. A name loaded as a missing value has no encode method and ends the script with an
// error. points[19:] is R's points[20:22], counted from 0; crosstab keeps empty categories so that
// the two tables can have the same shape.
constexpr char kPythonCheck[] = R"(
import numpy as np

def show(v):
    if v is None or v is pd.NA or (isinstance(v, float) and v != v):
        return "NA"
    if isinstance(v, (bool, np.bool_)):
        return "TRUE" if v else "FALSE"
    return str(v)

def text(v):
    return "-" if show(v) == "NA" or v == "" else v

def number(v):
    return "NA" if show(v) == "NA" else "%.4f" % v

def out(*fields):
    print(" ".join(str(f) for f in fields))

out(len(people), len(people["planet"].cat.categories), len(people["sign"].cat.categories))
out(*people["planet"].cat.categories)
out(*people["sign"].cat.categories)
out("logical numeric integer factor:",
    show(str(people["retrograde"].dtype) == "boolean"),
    show(str(people["longitude"].dtype) == "float64"),
    show(all(str(people[c].dtype) == "Int64" for c in ["degree", "minute", "house", "sector"])),
    show(people["planet"].dtype == "category" and counts["sign"].dtype == "category"))
for _, row in people.iterrows():
    if not ((row["record"] == 1 and row["planet"] == "Sun") or 7 <= row["record"] <= 11 or
            (row["record"] == 12 and row["planet"] in ["Sun"] + points[19:]) or
            (row["record"] == 14 and row["planet"] == "Mars")):
        continue
    out(row["record"], row["name"].encode("utf-8", "surrogateescape").hex(), show(row["planet"]),
        show(row["sign"]), show(row["degree"]), show(row["minute"]), show(row["retrograde"]),
        number(row["longitude"]), show(row["house"]), show(row["sector"]))
table = pd.crosstab(people["planet"], people["sign"], dropna=False).loc[planets]
observed = counts.pivot(index="planet", columns="sign", values="observed").loc[planets]
out("same table:", show(bool(table.shape == observed.shape and (table.values == observed.values).all())))
out("wide", len(wide), len(wide.columns), "types:", show(str(wide["daylight"].dtype) == "boolean"),
    show(str(wide["Mars_sector"].dtype) == "Int64" and str(wide["Ascendant_sector"].dtype) == "Int64"),
    show(str(wide["cusp_1"].dtype) == "float64" and str(wide["Midheaven_longitude"].dtype) == "float64"),
    show(wide["Sun_sign"].dtype == "category"),
    show(str(wide["Midheaven_retrograde"].dtype) == "boolean"))
for _, row in wide.iterrows():
    if row["record"] not in [1, 10, 12, 13, 14]:
        continue
    out(row["record"], text(row["birth_date"]), text(row["birth_time"]), show(row["daylight"]),
        text(row["zone"]), text(row["place"]), number(row["place_longitude"]),
        number(row["place_latitude"]), text(row["house_system"]), number(row["cusp_1"]),
        show(row["Sun_sign"]), show(row["Sun_house"]), show(row["Sun_sector"]),
        show(row["Mars_sector"]), show(row["Node_retrograde"]), show(row["Ascendant_sector"]),
        number(row["Midheaven_longitude"]))
out("low_expected", "logical" if str(counts["low_expected"].dtype) == "bool" else "text",
    "observed", counts["observed"].sum())
)";

// GoogleTest makes a new fixture for each test, so the three CSV files are built afresh each time.
// SetUp runs before a test can skip itself: a skyl command that fails is reported even where R or
// pandas is not installed.
class ReadmeSnippetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    readme_ = testing::ReadFile(std::string(SKYL_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme_.empty());
    testing::WriteFile(dir_ / "examples.dat",
                       testing::ReadFile(std::string(SKYL_SOURCE_DIR) + "/testdata/examples.dat"));
    testing::WriteFile(dir_ / "odd.dat", kOddPeople);
    testing::WriteFile(
        dir_ / "stream.txt",
        testing::ReadFile(std::string(SKYL_SOURCE_DIR) + "/testdata/streams/assorted-sectors.txt"));
    // The quotes keep a path with spaces one word for the shell. The commands below run after a
    // cd, so the path must be absolute.
    const std::string skyl = std::string("'") + SKYL_BINARY + "'";
    // The order fixes the record numbers that the checks pick: 1 to 6 are the example people, 7 to
    // 11 the odd ones, 12 to 19 the stream's listings. Together they give 112 + 5 + 176 = 293
    // positions, and Nobody's row without a planet makes the 294 rows expected of people.
    const std::string files = " examples.dat odd.dat full.dat";
    // read comes first because the other three commands take its full.dat. The && chain gives 0
    // only when every step succeeds, and the cd holds for the shell alone, not for the test's
    // process.
    ASSERT_EQ(Shell("cd '" + dir_.path().string() + "' && " + skyl +
                    " read --full stream.txt full.dat > /dev/null && " + skyl +
                    " export -o people.csv" + files + " && " + skyl + " export --wide -o wide.csv" +
                    files + " && " + skyl + " count -o counts.csv" + files),
              0);
  }

  // Runs the README's one snippet of language, then check, with run.
  std::string RunSnippet(const std::string& language, const std::string& check,
                         const std::string& run) {
    // The title is that of the README's heading, letter for letter; when the heading is renamed,
    // this must change with it.
    const std::vector<std::string> snippets =
        Snippets(readme_, "Using the output in R and pandas", language);
    EXPECT_EQ(snippets.size(), 1u) << "README snippets in " << language;
    // An ASSERT cannot be used in a function that returns a value, hence the return by hand. The
    // empty text then fails the caller's comparison as well.
    if (snippets.size() != 1) return "";
    // Snippet and check become one script, so the check sees the snippet's variables. All that the
    // script prints is compared, so the snippet itself must print nothing to standard output.
    testing::WriteFile(dir_ / "snippet", snippets[0] + check);
    // The script runs in the directory of the CSV files, so the snippet can name them without a
    // path. Warnings go to a file of their own and do not disturb the compared output.
    const int status =
        Shell("cd '" + dir_.path().string() + "' && " + run + " snippet > out.txt 2> err.txt");
    // After a failed run the output is still returned, and the comparison shows how far the script
    // came.
    EXPECT_EQ(status, 0) << testing::ReadFile(dir_ / "err.txt");
    return testing::ReadFile(dir_ / "out.txt");
  }

  std::string readme_;
  testing::TempDir dir_;
};

TEST_F(ReadmeSnippetsTest, RLoadsExportAndCountOutput) {
  if (Shell("command -v Rscript >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Rscript (r-base-core) is not installed";
  }
  // The locale is set for this one command, so the result does not hang on the caller's; --vanilla
  // keeps the user's R profile and saved workspace out.
  EXPECT_EQ(RunSnippet("r", kRCheck, "LC_ALL=C.UTF-8 Rscript --vanilla"), kExpected);
}

TEST_F(ReadmeSnippetsTest, PandasLoadsExportAndCountOutput) {
  // The first python3 with pandas: the one on PATH, or the system's.
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    // Importing pandas is the test, not just finding python3: the one on PATH may lack the package
    // while the system's has it.
    if (Shell(std::string(candidate) + " -c 'import pandas' >/dev/null 2>&1") == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "pandas (python3-pandas) is not installed";
  EXPECT_EQ(RunSnippet("python", kPythonCheck, python), kExpected);
}

}  // namespace
}  // namespace skyl::driver
