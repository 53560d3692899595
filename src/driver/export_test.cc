// End-to-end tests of what skyl export alone does: the built program run in
// a temporary directory, its records in load order, --unique across files,
// its memory, and its CSV and JSON Lines read back field by field and by
// another tool. What it shares with count is tested in data_commands_test.cc.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// Starts each test with the shared damaged datafiles in place, so that the tests can name c.dat or
// d/a.dat without writing them first.
class ExportTest : public SkylTest {
 public:
  void SetUp() override {
    SkylTest::SetUp();
    for (const auto& [name, bytes] : kDamagedDatafiles) Put(name, bytes);
  }
};

const std::string& kWarnings = kDamagedDatafileWarnings;

// The export of c.dat, then d/a.dat and d/b.dat. Cleo has no known point and still gets a row,
// with its last eight fields empty. Mercury at 17 degrees 52 minutes of Scorpio, the eighth sign,
// gives 7 * 30 + 17 + 52 / 60 = 227.8667. Ben's name holds a comma and quotes, so it is quoted and
// its quotes are doubled.
const std::string kCsv =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
    "1,Cleo,c.dat,2,,,,,,,,\n"
    "2,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333,,\n"
    "2,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667,,\n"
    "3,\"Ben, \"\"B\"\"\",d/b.dat,1,Moon,Taurus,5,3,TRUE,35.0500,,\n";

// The same three records as kCsv. Here a person without points has an empty planets object, and a
// house or sector that is not known is null where the CSV field is empty.
const std::string kJsonLines =
    "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\",\"line\":2,\"planets\":{},\"birth\":null,"
    "\"houses\":null}\n"
    "{\"record\":2,\"name\":\"Anna\",\"file\":\"d/a.dat\",\"line\":2,\"planets\":{"
    "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
    "\"longitude\":21.2333,\"house\":null,\"sector\":null},"
    "\"Mercury\":{\"sign\":\"Scorpio\",\"degree\":17,\"minute\":52,\"retrograde\":true,"
    "\"longitude\":227.8667,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n"
    "{\"record\":3,\"name\":\"Ben, \\\"B\\\"\",\"file\":\"d/b.dat\",\"line\":1,\"planets\":{"
    "\"Moon\":{\"sign\":\"Taurus\",\"degree\":5,\"minute\":3,\"retrograde\":true,"
    "\"longitude\":35.0500,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n";

// The plain name comes before the pattern, so c.dat is record 1 although the d/ files follow it
// only by argument order. Both formats must give the same warnings and succeed in spite of them.
TEST_F(ExportTest, LoadOrderIsPatternOrderThenSortedMatchesThenFileOrder) {
  const testing::Outcome csv = Direct({"export", "c.dat", "d/*.dat"});
  EXPECT_EQ(csv.out, kCsv);
  EXPECT_EQ(csv.err, kWarnings);
  EXPECT_EQ(csv.status, 0);

  const testing::Outcome jsonl = Direct({"export", "--format", "jsonl", "c.dat", "d/*.dat"});
  EXPECT_EQ(jsonl.out, kJsonLines);
  EXPECT_EQ(jsonl.err, kWarnings);
  EXPECT_EQ(jsonl.status, 0);
}

// Degrees run from 0 to 29 and minutes from 0 to 59. The cases sit on both sides of these limits:
// 29 degrees 59 minutes of Pisces has the longitude 330 + 29 + 59 / 60 = 359.9833, while minute 60
// and degree 30 have none. The position as read is still exported, since only the longitude is
// withheld.
TEST_F(ExportTest, PositionsOutsideTheirSignHaveNoLongitudeAndAWarning) {
  Put("o.dat", kOutOfRange);
  const std::string csv =
      "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
      "1,Dora,o.dat,1,Sun,Aries,21,14,FALSE,21.2333,,\n"
      "1,Dora,o.dat,1,Moon,Taurus,99,99,TRUE,,,\n"
      "1,Dora,o.dat,1,Mars,Aries,-9,-9,FALSE,,,\n"
      "2,Emil,o.dat,6,Venus,Pisces,29,59,FALSE,359.9833,,\n"
      "2,Emil,o.dat,6,Jupiter,Cancer,0,60,FALSE,,,\n"
      "2,Emil,o.dat,6,Saturn,Pisces,99,99,FALSE,,,\n"
      "3,Finn,o.dat,12,Sun,Leo,30,0,FALSE,,,\n";
  const std::string jsonl =
      "{\"record\":1,\"name\":\"Dora\",\"file\":\"o.dat\",\"line\":1,\"planets\":{"
      "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
      "\"longitude\":21.2333,\"house\":null,\"sector\":null},"
      "\"Moon\":{\"sign\":\"Taurus\",\"degree\":99,\"minute\":99,\"retrograde\":true,"
      "\"longitude\":null,\"house\":null,\"sector\":null},"
      "\"Mars\":{\"sign\":\"Aries\",\"degree\":-9,\"minute\":-9,\"retrograde\":false,"
      "\"longitude\":null,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n"
      "{\"record\":2,\"name\":\"Emil\",\"file\":\"o.dat\",\"line\":6,\"planets\":{"
      "\"Venus\":{\"sign\":\"Pisces\",\"degree\":29,\"minute\":59,\"retrograde\":false,"
      "\"longitude\":359.9833,\"house\":null,\"sector\":null},"
      "\"Jupiter\":{\"sign\":\"Cancer\",\"degree\":0,\"minute\":60,\"retrograde\":false,"
      "\"longitude\":null,\"house\":null,\"sector\":null},"
      "\"Saturn\":{\"sign\":\"Pisces\",\"degree\":99,\"minute\":99,\"retrograde\":false,"
      "\"longitude\":null,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n"
      "{\"record\":3,\"name\":\"Finn\",\"file\":\"o.dat\",\"line\":12,\"planets\":{"
      "\"Sun\":{\"sign\":\"Leo\",\"degree\":30,\"minute\":0,\"retrograde\":false,"
      "\"longitude\":null,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n";
  // Neither the rows nor the order of the warnings may depend on how many workers there are.
  for (const char* threads : {"SKYL_THREADS=1", "SKYL_THREADS=2", "SKYL_THREADS=16"}) {
    SCOPED_TRACE(threads);
    const testing::Outcome as_csv = Direct({"export", "o.dat"}, {.env = {threads}});
    EXPECT_EQ(as_csv.out, csv);
    EXPECT_EQ(as_csv.err, kOutOfRangeWarnings);
    EXPECT_EQ(as_csv.status, 0);
    const testing::Outcome as_jsonl =
        Direct({"export", "--format", "jsonl", "o.dat"}, {.env = {threads}});
    EXPECT_EQ(as_jsonl.out, jsonl);
    EXPECT_EQ(as_jsonl.err, kOutOfRangeWarnings);
    EXPECT_EQ(as_jsonl.status, 0);
  }
  // Each record that is read is told of, repeats left out by --unique too.
  const testing::Outcome unique = Direct({"export", "--unique", "o.dat", "o.dat"});
  // The second o.dat adds no row, so the output equals that of one file, yet its warnings come a
  // second time.
  EXPECT_EQ(unique.out, csv);
  EXPECT_EQ(unique.err, kOutOfRangeWarnings + kOutOfRangeWarnings);
}

// The second file repeats Anna and adds Dora. Anna's repeat would be record 2 and is left out, but
// keeps its number, so Dora is record 3. The "--" is needed because the file's name begins with a
// dash and would be taken for an option.
TEST_F(ExportTest, UniqueLeavesOutRepeatsAcrossFilesAndDashesEndOptions) {
  Put("-again.dat", File("d/a.dat") + "\nName=Dora\nEnd\n");
  const testing::Outcome run = Direct({"export", "--unique", "d/a.dat", "--", "-again.dat"});
  EXPECT_EQ(run.out,
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
            "1,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333,,\n"
            "1,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667,,\n"
            "3,Dora,-again.dat,9,,,,,,,,\n");
  EXPECT_EQ(run.err,
            "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n"
            "skyl: -again.dat: warning: misplaced END marker detected (line 7)\n");
  EXPECT_EQ(run.status, 0);
  // Without it, the same file twice is exported twice.
  const testing::Outcome twice = Direct({"export", "c.dat", "c.dat"});
  EXPECT_EQ(twice.out,
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
            "1,Cleo,c.dat,2,,,,,,,,\n2,Cleo,c.dat,2,,,,,,,,\n");
}

// Exports 2000 and then 200000 records and compares the peak memory of the two runs. An exporter
// that kept its rows or records until the end would grow with the count and fail.
TEST_F(ExportTest, MemoryDoesNotGrowWithTheNumberOfRecords) {
  long peak_kib[2] = {};
  const int counts[2] = {2000, 200000};
  for (int i = 0; i < 2; ++i) {
    std::string text;
    // Every second record carries a +houses line, so records with and without that line alternate
    // in the measured input.
    for (int r = 0; r < counts[i]; ++r)
      text += "Name=P" + std::to_string(r) + "\nSun=21Ari14 \n" +
              (r % 2 ? "+houses 1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10\n" : "") + "End\n";
    // The larger file replaces the smaller one under the same name, so the command line is the
    // same for both sizes.
    Put("many.dat", text);
    for (const char* format : {"--format=csv", "--format=jsonl", "--wide"}) {
      // The reader on worker threads holds a few 1 MiB chunks a worker,
      // which would hide the exporter's own use in files this small.
      const testing::Outcome run = Direct({"export", format, "-o", "/dev/null", "many.dat"},
                                          {.env = {"SKYL_THREADS=1"}, .measure_memory = true});
      ASSERT_EQ(run.status, 0) << run.err;
      // Keeps the highest peak of the three forms for each size, so one limit covers them all.
      peak_kib[i] = std::max(peak_kib[i], run.peak_rss_kib);
    }
  }
  // A hundred times the records, 11 MB more datafile: at most 1 MiB more memory.
  EXPECT_GT(peak_kib[0], 0);
  // The check above that the first peak is above zero matters to this one: with a measurement that
  // gave 0 both times the difference would pass without proving anything.
  EXPECT_LT(peak_kib[1] - peak_kib[0], 1024) << peak_kib[0] << " KiB, then " << peak_kib[1];
}

// One record as the test wrote it: the name line's bytes, the name that the
// record keeps, and the planet entries (sign 0 for none).
struct Person {
  // Differs from kept where the reader drops a CR at the line end or cuts a name that is too long.
  std::string written;
  std::string kept;
  // Indexed like kPlanets. Signs count from 1 for Aries, so the tables of signs are read at sign -
  // 1.
  std::array<std::array<int, 4>, 19> planets{};  // sign, degree, minute, retrograde
  // The number of the name line, counted from 1. It stays 0 until DatafileOf has written the
  // person.
  long long line = 0;
};

// The order is that of the rows in the export, and the names serve both for the datafile's lines
// and for the expected rows.
constexpr const char* kPlanets[] = {"Sun",     "Moon",     "Mercury",    "Venus",   "Mars",
                                    "Jupiter", "Saturn",   "Uranus",     "Neptune", "Pluto",
                                    "Cupido",  "Hades",    "Zeus",       "Kronos",  "Apollon",
                                    "Admetos", "Vulkanus", "Proserpina", "Poseido"};
// Runs parallel to kSigns: the datafile has the short form and the export the full one, at the
// same index.
constexpr const char* kSignAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                        "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
constexpr const char* kSigns[] = {"Aries",       "Taurus",    "Gemini",   "Cancer",
                                  "Leo",         "Virgo",     "Libra",    "Scorpio",
                                  "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Hostile names, and a datafile of them with planets in every odd form that
// two columns can hold.
std::vector<Person> HostilePeople() {
  // Each pair is the name as written and the name as exported. The limit is 51 bytes: 17
  // characters of 3 bytes, 25 of 2 bytes and an "x", and 12 of 4 bytes with 3 more all reach it
  // exactly and stay whole. Twenty-six characters of 2 bytes make 52, and the cut falls back to
  // 50, because 51 would split the last character.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Anna \"Ann\" Lind", "Anna \"Ann\" Lind"},
      {"Lind, Anna", "Lind, Anna"},
      {"back\\slash\\", "back\\slash\\"},
      {"tab\there", "tab\there"},
      {"cr\rinside", "cr\rinside"},
      {"ends in cr\r\r", "ends in cr\r"},  // one CR goes with the line end
      {"bad \xFF\xFE bytes", "bad \xFF\xFE bytes"},
      {"cut \xE2\x82", "cut \xE2\x82"},
      {"\xC0\xAF overlong", "\xC0\xAF overlong"},
      {Repeat("\xE2\x82\xAC", 17), Repeat("\xE2\x82\xAC", 17)},  // 51 bytes
      {Repeat("\xC3\xA9", 25) + "x", Repeat("\xC3\xA9", 25) + "x"},
      {Repeat("\xF0\x9F\x8C\x9E", 12) + ",\"x", Repeat("\xF0\x9F\x8C\x9E", 12) + ",\"x"},
      {Repeat("\xC3\xA9", 26), Repeat("\xC3\xA9", 25)},  // 52 bytes: cut whole
      {"", ""},
      {" a=b ", " a=b "},
      {"Wendy", "Wendy"},
  };
  // With minutes, covers values inside the sign, its limits, and the lowest and highest numbers
  // that fit two columns, -9 and 99.
  const int degrees[] = {-9, -3, 0, 5, 29, 99};
  const int minutes[] = {-9, 0, 1, 59, 99, 7};
  std::vector<Person> people;
  // Sixteen names, three times over, make 48 people. The formulas below use i rather than chance,
  // so that every run has the same data while a name that comes again meets other positions.
  for (std::size_t i = 0; i < names.size() * 3; ++i) {
    Person person;
    person.written = names[i % names.size()].first;
    person.kept = names[i % names.size()].second;
    if (i % 7 != 3) {  // some have no planet at all
      for (int p = 0; p < 19; ++p) {
        // Leaves out three or four planets of each person, so that gaps fall at different places.
        // For i = 0 these are p = 0, 5, 10 and 15, which leaves 15 planets.
        if ((i * 7 + static_cast<std::size_t>(p) * 3) % 5 == 0) continue;
        // For i = 0 and p = 1, the Moon, this gives sign 2, degree -3, minute 0 and no retrograde
        // mark.
        person.planets[p] = {static_cast<int>((i + p) % 12) + 1, degrees[(i + p) % 6],
                             minutes[(i * 5 + p) % 6], (i + p) % 3 == 0 ? 1 : 0};
      }
    }
    people.push_back(person);
  }
  return people;
}

// Writes the people as a datafile and also sets each person's line, which is why it takes them by
// non-const reference. It must run before ExpectedRows or the expected warnings are built from the
// same people.
std::string DatafileOf(std::vector<Person>& people) {
  std::string text;
  // Counts the lines written so far. Only LF ends a line here, so a CR inside a name does not move
  // the count.
  long long line = 0;
  for (Person& person : people) {
    text += "\nName=" + person.written + "\n";
    person.line = line + 2;
    line += 2;
    for (int p = 0; p < 19; ++p) {
      const auto& [sign, degree, minute, retrograde] = person.planets[p];
      if (sign == 0) continue;
      char planet_line[64];
      // Both numbers are padded to two columns: -3 degrees 0 minutes of Taurus becomes "Moon=-3Tau
      // 0 ". The space before the mark stays when the planet is not retrograde.
      std::snprintf(planet_line, sizeof planet_line, "%s=%2d%s%2d %s\n", kPlanets[p], degree,
                    kSignAbbrevs[sign - 1], minute, retrograde ? "R" : "");
      text += planet_line;
      ++line;
    }
    text += "End\n";
    ++line;
  }
  return text;
}

// The CSV rows that the people make, field by field, built from the model.
std::vector<std::vector<std::string>> ExpectedRows(const std::vector<Person>& people,
                                                   const std::string& file) {
  // The header is the first expected row, so the first person's rows start at index 1.
  std::vector<std::vector<std::string>> rows = {{"record", "name", "file", "line", "planet", "sign",
                                                 "degree", "minute", "retrograde", "longitude",
                                                 "house", "sector"}};
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Person& person = people[i];
    // These four fields begin every row of the person. The number i + 1 holds only when the file
    // is exported alone and nothing is left out.
    const std::vector<std::string> start = {std::to_string(i + 1), person.kept, file,
                                            std::to_string(person.line)};
    bool any = false;
    for (int p = 0; p < 19; ++p) {
      const auto& [sign, degree, minute, retrograde] = person.planets[p];
      if (sign == 0) continue;
      any = true;
      // A degree or minute outside the sign has no longitude.
      char longitude[32] = "";
      // Tests the written numbers, not their sum: degree 29 with minute 99 has no longitude,
      // although the sum would still be a number below 360 in most signs.
      if (degree >= 0 && degree <= 29 && minute >= 0 && minute <= 59) {
        std::snprintf(longitude, sizeof longitude, "%.4f",
                      (sign - 1) * 30 + degree + minute / 60.0);
      }
      std::vector<std::string> row = start;
      // The last two fields are house and sector, which these datafiles do not give. For the first
      // person's Mercury the row ends in Gemini, 0, 1, FALSE, 60.0167 and the two empty fields.
      row.insert(row.end(),
                 {kPlanets[p], kSigns[sign - 1], std::to_string(degree), std::to_string(minute),
                  retrograde ? "TRUE" : "FALSE", longitude, "", ""});
      rows.push_back(row);
    }
    if (!any) {
      std::vector<std::string> row = start;
      // Grows the row from its four common fields to the full twelve, and the eight new strings
      // are empty.
      row.resize(12);
      rows.push_back(row);
    }
  }
  return rows;
}

// A strict RFC 4180 reader for LF line ends: a field is quoted or holds no
// quote, CR or LF; anything else fails the test.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::size_t at = 0;
  // Each pass reads one field and the separator after it. Thus "a,," and a line end give three
  // fields, the last two empty.
  while (at < text.size()) {
    std::string field;
    // The quotes are taken off here, so a quoted and an unquoted form of the same text compare
    // equal later.
    if (text[at] == '"') {
      ++at;
      while (true) {
        if (at >= text.size()) {
          // ADD_FAILURE marks the test as failed and lets the function go on to return a value;
          // the fatal FAIL could not be used in a function that does not return void.
          ADD_FAILURE() << "unterminated quoted field";
          return rows;
        }
        if (text[at] == '"') {
          // Two quotes in a row stand for one in the data, and a single quote ends the field. The
          // second must be looked for first, or a name such as Ben, "B" would end at its first
          // inner quote.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        // Inside quotes every other byte is data, with commas, CR and line ends among them.
        field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\n') {
        if (text[at] == '"' || text[at] == '\r') {
          ADD_FAILURE() << "unquoted field with a quote or CR at byte " << at;
          return rows;
        }
        field += text[at++];
      }
    }
    row.push_back(field);
    if (at >= text.size()) {
      ADD_FAILURE() << "last row without its line end";
      return rows;
    }
    // Steps over the separator. After a line end, std::exchange moves the finished row out and
    // leaves an empty one for the next; after a comma the row goes on.
    if (text[at++] == '\n') rows.push_back(std::exchange(row, {}));
  }
  return rows;
}

// Checks the whole way round: the model is written as a datafile, exported, and parsed back, and
// must give the rows built straight from the model, along with exactly the warnings that its data
// call for.
TEST_F(ExportTest, CsvReadsBackToEveryFieldOfTheRecords) {
  std::vector<Person> people = HostilePeople();
  Put("hostile.dat", DatafileOf(people));
  const testing::Outcome run = Direct({"export", "-o", "h.csv", "hostile.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The one name that is too long is cut, each time it comes; each position
  // outside its sign is told on its own line, which follow the name line in
  // planet order.
  std::string warnings;
  for (const Person& person : people) {
    // Only the name of 26 two-byte characters is longer than 51 bytes, so this holds three times
    // among the 48 people.
    if (person.written.size() > 51) {
      warnings +=
          "skyl: hostile.dat: warning: long name cut (line " + std::to_string(person.line) + ")\n";
    }
    // Follows the numbering of DatafileOf: a line for each planet that is present and none for a
    // gap. A planet inside its sign must still be counted, so the step comes before the range
    // test.
    long long line = person.line;
    for (int p = 0; p < 19; ++p) {
      const auto& [sign, degree, minute, retrograde] = person.planets[p];
      if (sign == 0) continue;
      ++line;
      if (degree >= 0 && degree <= 29 && minute >= 0 && minute <= 59) continue;
      warnings += "skyl: hostile.dat: warning: " + std::string(kPlanets[p]) +
                  " position out of range (line " + std::to_string(line) + ")\n";
    }
  }
  EXPECT_EQ(run.err, warnings);
  const auto rows = ParseCsv(File("h.csv"));
  const auto expected = ExpectedRows(people, "hostile.dat");
  // Fatal on purpose: the loop below indexes both lists by the same number.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

// Reads the CSV with Python's csv module and the JSON Lines with its json
// module, prints every CSV row with the name in hex, and checks that each JSON
// line holds the same record: the name with every byte that is not part of
// valid UTF-8 as U+FFFD, the same planets, the same longitudes.
constexpr std::string_view kPythonCheck = R"(
import codecs, csv, json, sys
codecs.register_error('each', lambda e: ('\ufffd' * (e.end - e.start), e.end))
with open(sys.argv[1], encoding='utf-8', errors='surrogateescape', newline='') as f:
    rows = list(csv.reader(f, strict=True))
records = {}
for row in rows[1:]:
    name = row[1].encode('utf-8', errors='surrogateescape')
    print('\t'.join([row[0], name.hex()] + row[2:]))
    records.setdefault(int(row[0]), (name, row[2], int(row[3]), {}))
    if row[4]:
        records[int(row[0])][3][row[4]] = {'sign': row[5], 'degree': int(row[6]),
            'minute': int(row[7]), 'retrograde': row[8] == 'TRUE',
            'longitude': float(row[9]) if row[9] else None,
            'house': int(row[10]) if row[10] else None,
            'sector': int(row[11]) if row[11] else None}
lines = 0
with open(sys.argv[2], 'rb') as f:
    for raw in f:
        assert raw.endswith(b'\n')
        obj = json.loads(raw.decode('utf-8'))
        name, file, line, planets = records[obj['record']]
        assert obj['name'] == name.decode('utf-8', errors='each'), (obj['name'], name)
        assert obj['file'] == file and obj['line'] == line
        assert obj['planets'] == planets, (obj['planets'], planets)
        assert list(obj) == ['record', 'name', 'file', 'line', 'planets', 'birth', 'houses']
        assert obj['birth'] is None and obj['houses'] is None
        lines += 1
assert lines == len(records)
print('json lines', lines)
)";

// Lets readers other than ParseCsv judge the two outputs. The script compares the JSON Lines with
// the CSV, and the test compares what the script printed with the model, so both formats are tied
// to the same expected rows.
TEST_F(ExportTest, PythonReadsTheSameRecordsFromBothFormats) {
  if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<Person> people = HostilePeople();
  Put("hostile.dat", DatafileOf(people));
  Put("check.py", kPythonCheck);
  ASSERT_EQ(Direct({"export", "-o", "h.csv", "hostile.dat"}).status, 0);
  ASSERT_EQ(Direct({"export", "-o", "h.jsonl", "hostile.dat"}).status, 0);
  // The script runs in the test's directory, quoted for the shell in case its path holds a space.
  // Its error text goes to a file so that a failed assertion can show it.
  const std::string command =
      "cd '" + dir_.path().string() + "' && python3 check.py h.csv h.jsonl > py.txt 2> py.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << File("py.err");
  std::string expected;
  const auto rows = ExpectedRows(people, "hostile.dat");
  // Starts at 1 because the script prints no header row.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Names are compared in hex, since they may hold tabs, CRs or bytes that are not UTF-8 and
    // would upset a text file split by tabs. The unsigned type matters: a negative char would give
    // an index outside kHex.
    for (const unsigned char c : rows[i][1]) hex += std::string{kHex[c >> 4], kHex[c & 15]};
    expected += rows[i][0] + "\t" + hex;
    for (std::size_t f = 2; f < rows[i].size(); ++f) expected += "\t" + rows[i][f];
    expected += "\n";
  }
  // The script counts one JSON line for each person, 48 in all, while a person has as many CSV
  // rows as planets.
  expected += "json lines " + std::to_string(people.size()) + "\n";
  EXPECT_EQ(File("py.txt"), expected);
}

// ---- Records that read --full wrote -----------------------------------------

// The eight listings of a real Astrolog stream with sector blocks, read with
// --full: daylight time, local mean time, a half-hour zone, the southern
// hemisphere, Porphyry houses at a polar latitude with points that have no
// sector, places with commas.
class FullExportTest : public ExportTest {
 public:
  void SetUp() override {
    ExportTest::SetUp();
    Put("stream.txt", testing::ReadFile(SKYL_SOURCE_DIR "/testdata/streams/assorted-sectors.txt"));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without
    // full.dat.
    ASSERT_EQ(In({"read", "--full", "stream.txt", "full.dat"}).status, 0);
  }

  // The number of the line that begins with text in file.
  long long LineOf(const std::string& file, const std::string& text) {
    // The line end put in front lets the first line match in the same way as the others.
    const std::string bytes = "\n" + File(file);
    const std::size_t at = bytes.find("\n" + text);
    EXPECT_NE(at, std::string::npos) << text;
    // Counts the line ends up to and including the one before the match. Because of the added one,
    // a match on the first line counts 1.
    return std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n');
  }
};

// The fields of text between its '|'s.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    const std::size_t bar = text.find('|', at);
    // When there is no further bar, the length is far too large and substr stops at the end of the
    // text.
    fields.emplace_back(text.substr(at, bar - at));
    // Comes after the field is stored, so the last field is kept even when it is empty. Empty
    // fields in the middle are kept as well: "1||135.2000" gives three.
    if (bar == std::string_view::npos) return fields;
    at = bar + 1;
  }
}

// The values below are the listings' own, written out by hand: a longitude
// is (sign - 1) * 30 + degree + minute / 60, a place's degrees its arc
// minutes / 60, east and north positive.
TEST_F(FullExportTest, LongCsvGivesEachPointsHouseAndSectorAndTheThreePoints) {
  const testing::Outcome run = Direct({"export", "full.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Every listing knows all 22 points.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 8 * 22);
  // The line numbers are looked up in full.dat rather than written out, so the expected rows do
  // not depend on how many lines read --full gives each record.
  const std::string dee =
      "1,Dee Tee,full.dat," + std::to_string(LineOf("full.dat", "Name=Dee")) + ",";
  const std::string polar =
      "3,Polar Person,full.dat," + std::to_string(LineOf("full.dat", "Name=Polar")) + ",";
  for (const std::string& row : {
           dee + "Sun,Cancer,12,54,FALSE,102.9000,9,12",
           dee + "Poseido,Libra,21,53,TRUE,201.8833,12,3",
           dee + "Node,Scorpio,9,25,TRUE,219.4167,1,36",
           // The sector block leaves out the Ascendant and the Midheaven.
           dee + "Ascendant,Scorpio,7,35,FALSE,217.5833,1,",
           dee + "Midheaven,Leo,15,12,FALSE,135.2000,10,",
           // At Murmansk the Sun and Mars neither rise nor set: no sector.
           polar + "Sun,Capricorn,24,46,FALSE,294.7667,1,",
           polar + "Moon,Virgo,13,50,FALSE,163.8333,8,15",
           polar + "Mars,Sagittarius,19,42,FALSE,259.7000,1,",
           polar + "Node,Aquarius,17,42,TRUE,317.7000,2,33",
       }) {
    // The line ends on both sides make this match a whole row, so an extra field or a longer
    // number is not overlooked.
    EXPECT_NE(run.out.find("\n" + row + "\n"), std::string::npos) << row;
  }
  // The three points follow Poseido.
  const std::size_t poseido = run.out.find(dee + "Poseido,");
  // The Node's row must begin just after the line end of Poseido's. If Poseido were absent the
  // right side would wrap to 0, which no Node row can match, as the header stands there.
  EXPECT_EQ(run.out.find(dee + "Node,"), run.out.find('\n', poseido) + 1);
}

TEST_F(FullExportTest, WideCsvGivesOneRowPerPersonWithTheBirthDataAndCusps) {
  const testing::Outcome run = Direct({"export", "--wide", "full.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = ParseCsv(run.out);
  // The header and eight people.
  ASSERT_EQ(rows.size(), 9u);
  // Twelve columns run from record to house_system, twelve are the cusps, and each of the 22
  // points has seven: 178 in all. Empty fields must be present too, or later columns would shift.
  for (const auto& row : rows) EXPECT_EQ(row.size(), 12u + 12u + 22u * 7u);
  // The columns looked at, and each person's values in them, split at '|'.
  const std::vector<std::string> columns = Split(
      "name|birth_date|birth_time|daylight|zone|place|place_longitude|place_latitude|"
      "house_system|cusp_1|cusp_10|Mars_sign|Mars_degree|Mars_minute|Mars_retrograde|"
      "Mars_longitude|Mars_house|Mars_sector|Node_retrograde|Node_longitude|Node_house|"
      "Node_sector|Ascendant_longitude|Ascendant_house|Ascendant_sector|Midheaven_longitude|"
      "Midheaven_retrograde|Midheaven_house");
  // In the order of the records. The bar separates the values because places such as "New York,
  // NY" hold commas. An empty value between two bars is expected as an empty field: each person's
  // Ascendant has no sector, nor has Mars for Polar Person. In every row cusp_1 equals the
  // Ascendant's longitude and cusp_10 the Midheaven's, which is a help when checking an edited
  // row.
  const char* const people[] = {
      "Dee Tee|1976-07-04|15:15|TRUE|-05:00|New York, NY|-74.0000|40.7167|Placidus|217.5833|"
      "135.2000|Leo|28|41|FALSE|148.6833|10|8|TRUE|219.4167|1|36|217.5833|1||135.2000|FALSE|10",
      "Elle Emtee|1885-03-10|06:00|FALSE|LMT|Berlin|13.4000|52.5167|Placidus|331.3000|259.0000|"
      "Pisces|14|4|FALSE|344.0667|1|36|TRUE|185.6167|7|17|331.3000|1||259.0000|FALSE|10",
      "Polar Person|1990-01-15|02:00|FALSE|-03:00|Murmansk|33.0833|68.9667|Porphyry|240.6167|"
      "224.9333|Sagittarius|19|42|FALSE|259.7000|1||TRUE|317.7000|2|33|240.6167|1||224.9333|"
      "FALSE|10",
      "Half Zone|1950-12-25|23:45|FALSE|+05:30|New Delhi|77.2167|28.6167|Placidus|175.2833|"
      "85.0833|Aquarius|8|7|FALSE|308.1167|5|23|TRUE|353.1000|6|19|175.2833|1||85.0833|FALSE|10",
      "Southern Sydney|2001-06-21|12:00|FALSE|+10:00|Sydney|151.2167|-33.8667|Placidus|180.8500|"
      "90.5000|Sagittarius|20|23|TRUE|260.3833|3|29|TRUE|96.6167|10|9|180.8500|1||90.5000|FALSE|"
      "10",
      "Leap Madrid|1804-02-29|09:07|FALSE|LMT|Madrid|-3.7000|40.4167|Placidus|40.2500|292.9000|"
      "Aquarius|18|54|FALSE|318.9000|11|6|TRUE|312.7833|10|7|40.2500|1||292.9000|FALSE|10",
      "Wendy Endicott|1999-10-31|23:59|FALSE|+00:00|Ostend|2.9167|51.2167|Placidus|146.5167|"
      "44.9667|Capricorn|10|55|FALSE|280.9167|5|23|TRUE|128.2833|12|3|146.5167|1||44.9667|FALSE|"
      "10",
      "Namen Name|1966-08-01|07:30|TRUE|+01:00|Namen, Belgium|4.3500|50.8500|Placidus|141.9500|"
      "38.6000|Cancer|14|5|FALSE|104.0833|11|4|TRUE|51.4000|10|8|141.9500|1||38.6000|FALSE|10",
  };
  std::vector<std::size_t> at;
  for (const std::string& column : columns) {
    // Columns are found by their header names, so the expected values need not follow the column
    // order of the export.
    const auto found = std::find(rows[0].begin(), rows[0].end(), column);
    ASSERT_NE(found, rows[0].end()) << column;
    at.push_back(static_cast<std::size_t>(found - rows[0].begin()));
  }
  for (std::size_t r = 0; r < std::size(people); ++r) {
    const std::vector<std::string> expected = Split(people[r]);
    ASSERT_EQ(expected.size(), columns.size());
    EXPECT_EQ(rows[r + 1][0], std::to_string(r + 1));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Row 0 is the header, so person r is in row r + 1.
      EXPECT_EQ(rows[r + 1][at[c]], expected[c]) << expected[0] << " " << columns[c];
    }
  }
}

TEST_F(FullExportTest, JsonLinesGiveThePointsBirthAndHousesWithNullWhereUnknown) {
  const testing::Outcome run = Direct({"export", "--format", "jsonl", "full.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 8);
  // The first piece runs from Dee Tee's Node to the line end, which pins the order of the points,
  // the birth data and the houses at the end of a record. The others pick out the cases that it
  // lacks: the LMT zone, a planet without a sector and another house system.
  for (const std::string& piece : {
           std::string("\"Node\":{\"sign\":\"Scorpio\",\"degree\":9,\"minute\":25,"
                       "\"retrograde\":true,\"longitude\":219.4167,\"house\":1,\"sector\":36},"
                       "\"Ascendant\":{\"sign\":\"Scorpio\",\"degree\":7,\"minute\":35,"
                       "\"retrograde\":false,\"longitude\":217.5833,\"house\":1,\"sector\":null},"
                       "\"Midheaven\":{\"sign\":\"Leo\",\"degree\":15,\"minute\":12,"
                       "\"retrograde\":false,\"longitude\":135.2000,\"house\":10,\"sector\":null}},"
                       "\"birth\":{\"date\":\"1976-07-04\",\"time\":\"15:15\",\"daylight\":true,"
                       "\"zone\":\"-05:00\",\"place\":\"New York, NY\",\"longitude\":-74.0000,"
                       "\"latitude\":40.7167},"
                       "\"houses\":{\"system\":\"Placidus\",\"cusps\":[217.5833,246.4000,279.6333,"
                       "315.2000,348.0667,15.3833,37.5833,66.4000,99.6333,135.2000,168.0667,"
                       "195.3833]}}\n"),
           std::string("\"birth\":{\"date\":\"1885-03-10\",\"time\":\"06:00\",\"daylight\":false,"
                       "\"zone\":\"LMT\",\"place\":\"Berlin\",\"longitude\":13.4000,"
                       "\"latitude\":52.5167}"),
           std::string("\"Mars\":{\"sign\":\"Sagittarius\",\"degree\":19,\"minute\":42,"
                       "\"retrograde\":false,\"longitude\":259.7000,\"house\":1,\"sector\":null}"),
           std::string("\"houses\":{\"system\":\"Porphyry\",\"cusps\":[240.6167,"),
       }) {
    EXPECT_NE(run.out.find(piece), std::string::npos) << piece;
  }
}

// Guards against details carried over from one record to the next and against workers that mix up
// their chunks: a record must export the same whatever stands before it and however many threads
// run.
TEST_F(FullExportTest, RecordsWithAndWithoutDetailsExportAloneAsTogether) {
  // The same people without their details, and then with them again,
  // repeated until the workers get many chunks.
  ASSERT_EQ(In({"read", "stream.txt", "plain.dat"}).status, 0);
  std::string mixed;
  // Every third copy is the plain one, starting with the first: 134 plain and 266 full copies,
  // with 3200 records in all.
  for (int i = 0; i < 400; ++i) mixed += File(i % 3 == 0 ? "plain.dat" : "full.dat");
  Put("mixed.dat", mixed);
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--format", "csv"}, std::vector<std::string>{"--wide"},
        std::vector<std::string>{"--format", "jsonl"}}) {
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), form.begin(), form.end());
    args.push_back("mixed.dat");
    SCOPED_TRACE(form[0]);
    std::string first;
    for (const char* threads : {"SKYL_THREADS=1", "SKYL_THREADS=2", "SKYL_THREADS=16"}) {
      const testing::Outcome run = Direct(args, {.env = {threads}});
      ASSERT_EQ(run.status, 0) << run.err;
      // The run on one thread comes first and is the measure for the others.
      if (first.empty()) first = run.out;
      // Compares with == inside EXPECT_TRUE, so that a failure names the thread count and does not
      // print both large texts.
      EXPECT_TRUE(run.out == first) << threads;
    }
    // Each copy of the file exports as the file alone, but for the numbers,
    // files and lines at the start of its rows.
    std::vector<std::string> alone_args = args;
    // The datafile is the last argument, so replacing it keeps the form's options as they are.
    alone_args.back() = "full.dat";
    const std::string full = Direct(alone_args).out;
    alone_args.back() = "plain.dat";
    const std::string plain = Direct(alone_args).out;
    // Cuts from each row what must differ between a copy in mixed.dat and the file alone, and
    // joins what is left.
    const auto tails = [](const std::string& text, bool skip_header) {
      std::string out;
      std::size_t at = skip_header ? text.find('\n') + 1 : 0;
      while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string row = text.substr(at, end + 1 - at);
        // What follows the line number: the fourth comma in a CSV row (no
        // name or file here holds one), "planets" in a JSON line.
        std::size_t cut = row.find("\"planets\"");
        if (cut == std::string::npos) {
          cut = 0;
          // Each step moves past one more comma, and after four the cut is at the fifth field: a
          // row that begins "1,Dee Tee,full.dat," and a line number is left with
          // "Sun,Cancer,12,54" and the rest.
          for (int i = 0; i < 4; ++i) cut = row.find(',', cut) + 1;
        }
        out += row.substr(cut);
        at = end + 1;
      }
      return out;
    };
    // --wide has only one word in its form, so the first test must come first: it keeps form[1]
    // from being read there.
    const bool csv = form[0] != "--format" || form[1] == "csv";
    std::string expected;
    // Must pick the files by the same rule as the loop that built mixed.dat. The header is skipped
    // in each part, as the mixed export has it only once.
    for (int i = 0; i < 400; ++i) expected += tails(i % 3 == 0 ? plain : full, csv);
    EXPECT_TRUE(tails(first, csv) == expected);
  }
}

// The full records come first and are the ones kept, with their numbers 1 to 8, so the output must
// be that of full.dat alone, to the byte.
TEST_F(FullExportTest, UniqueComparesNameAndPositionsOnly) {
  ASSERT_EQ(In({"read", "stream.txt", "plain.dat"}).status, 0);
  // The plain records repeat the full ones: left out, whatever their details.
  const testing::Outcome run = Direct({"export", "--unique", "full.dat", "plain.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Direct({"export", "full.dat"}).out);
}

// JSON Lines can be chosen by --format or by the name after -o, and each must clash with --wide,
// wherever the options stand. The second case also shows that the shortened "--wi" is taken as
// --wide.
TEST_F(FullExportTest, WideIsForCsvOnly) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "--wide", "--format", "jsonl", "full.dat"},
        std::vector<std::string>{"export", "--format=jsonl", "--wi", "full.dat"},
        std::vector<std::string>{"export", "-o", "people.jsonl", "--wide", "full.dat"}}) {
    const testing::Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "skyl: option '--wide' writes CSV only, not JSON Lines\n"
              "Try 'skyl export --help'.\n");
    // The usage error must come before the output file is created, so that a refused command
    // leaves nothing behind.
    EXPECT_FALSE(Exists("people.jsonl"));
  }
  // A name that would pick JSON Lines does not when --format says CSV.
  const testing::Outcome csv =
      Direct({"export", "--wide", "--format", "csv", "-o", "people.jsonl", "full.dat"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // The file has a JSON Lines name but must hold just the bytes that the wide CSV sends to
  // standard output.
  EXPECT_EQ(File("people.jsonl"), Direct({"export", "--wide", "full.dat"}).out);
}

// Reads the long CSV, the wide CSV and the JSON Lines of the same records
// with Python's csv and json modules, and checks that the three say the same
// of every record: each point's fields, the birth data and the houses.
constexpr std::string_view kPythonFormsCheck = R"(
import csv, json, sys
points = ['Sun', 'Moon', 'Mercury', 'Venus', 'Mars', 'Jupiter', 'Saturn', 'Uranus', 'Neptune',
          'Pluto', 'Cupido', 'Hades', 'Zeus', 'Kronos', 'Apollon', 'Admetos', 'Vulkanus',
          'Proserpina', 'Poseido', 'Node', 'Ascendant', 'Midheaven']
def number(text, kind):
    return kind(text) if text != '' else None
def flag(text):
    return {'TRUE': True, 'FALSE': False, '': None}[text]
def point(sign, degree, minute, retrograde, longitude, house, sector):
    return {'sign': sign, 'degree': int(degree), 'minute': int(minute),
            'retrograde': flag(retrograde), 'longitude': number(longitude, float),
            'house': number(house, int), 'sector': number(sector, int)}
with open(sys.argv[1], newline='') as f:
    long_rows = list(csv.DictReader(f))
with open(sys.argv[2], newline='') as f:
    wide_rows = list(csv.DictReader(f))
lines = [json.loads(line) for line in open(sys.argv[3])]
assert len(wide_rows) == len(lines)
from_long = {}
for row in long_rows:
    planets = from_long.setdefault(int(row['record']), {})
    if row['planet']:
        planets[row['planet']] = point(*(row[k] for k in ['sign', 'degree', 'minute',
            'retrograde', 'longitude', 'house', 'sector']))
known = 0
for row, obj in zip(wide_rows, lines):
    assert int(row['record']) == obj['record'] and row['name'] == obj['name']
    assert obj['planets'] == from_long[obj['record']], obj['record']
    assert list(obj['planets']) == [p for p in points if p in obj['planets']]
    wide = {p: point(*(row[p + '_' + k] for k in ['sign', 'degree', 'minute', 'retrograde',
                'longitude', 'house', 'sector'])) for p in points if row[p + '_sign']}
    assert wide == obj['planets'], obj['record']
    birth = obj['birth']
    if birth is None:
        assert all(row[k] == '' for k in ['birth_date', 'birth_time', 'daylight', 'zone', 'place',
                                           'place_longitude', 'place_latitude'])
    else:
        known += 1
        assert birth == {'date': row['birth_date'], 'time': row['birth_time'],
                         'daylight': flag(row['daylight']), 'zone': row['zone'],
                         'place': row['place'], 'longitude': float(row['place_longitude']),
                         'latitude': float(row['place_latitude'])}, birth
    houses = obj['houses']
    cusps = [number(row['cusp_%d' % h], float) for h in range(1, 13)]
    if houses is None:
        assert row['house_system'] == '' and cusps == [None] * 12
    else:
        assert houses == {'system': row['house_system'] or None, 'cusps': cusps}, houses
print('records', len(lines), 'with birth data', known)
)";

// Exports one set of three files in each form and lets the script compare them record by record.
// Together they hold people with all details, the same people without birth data, and Cleo, who
// has no points either.
TEST_F(FullExportTest, PythonReadsTheSameFromAllThreeForms) {
  if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  ASSERT_EQ(In({"read", "stream.txt", "plain.dat"}).status, 0);
  Put("check.py", kPythonFormsCheck);
  for (const char* form : {"long.csv", "wide.csv", "all.jsonl"}) {
    std::vector<std::string> args = {"export", "-o", form, "full.dat", "plain.dat", "c.dat"};
    // Goes in right after the command word. The name wide.csv alone would pick the long CSV, since
    // the suffix says nothing of the wide form.
    if (std::string_view(form) == "wide.csv") args.insert(args.begin() + 1, "--wide");
    const testing::Outcome run = Direct(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The script takes its files by position: the long CSV, the wide CSV, then the JSON Lines.
  const testing::Outcome check = Shell("python3 check.py long.csv wide.csv all.jsonl");
  EXPECT_EQ(check.status, 0) << check.err;
  // Eight records from full.dat, eight from plain.dat and one from c.dat make 17, and only the
  // first eight have birth data. The counts show that the script did compare records and did not
  // pass on empty files.
  EXPECT_EQ(check.out, "records 17 with birth data 8\n");
}

}  // namespace
}  // namespace skyl::driver
