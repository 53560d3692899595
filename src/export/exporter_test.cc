/*
 * Feeds small datafiles, built as strings, through the readers into a RecordExporter and compares
 * the bytes that reach a StringSink with the text expected in CSV, wide CSV and JSON Lines. A run
 * goes in a fixed order: sink, exporter on that sink, read, Flush, and then the comparison of the
 * finished text. The tests of the longest name and of the longest record skip the reader and call
 * the row writers directly on records filled by hand. The last two tests read on worker threads
 * and take the output of a plain single pass as their model, so they rest on the exact texts
 * checked before them.
 */
#include "export/exporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "query/record_steps.h"
#include "testing/test_util.h"
#include "text/line_reader.h"

namespace skyl::exporting {
namespace {

// Collects the output in memory. Write appends a copy of the bytes, so text comes out the same
// however the exporter splits its output into calls.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    text.append(bytes);
    ++writes;
  }
  std::string text;
  int writes = 0;
};

// Anna with two planets, one retrograde; a name with a comma and quotes
// holding one planet only; Cleo with none; then Anna again, the same.
constexpr std::string_view kFixture =
    "\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Mercury=17Sco52 R\n"
    "End\n"
    "\n"
    "Name=Lind, \"Bo\"\n"
    "Poseido= 0Pis 1 \n"
    "End\n"
    "Name=Cleo\n"
    "End\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Mercury=17Sco52 R\n"
    "End\n";

// Reads text in one pass into exporter, with duplicates left out when
// unique.
datafile::ReadStatus ReadText(std::string_view text, std::string_view file,
                              RecordExporter& exporter, query::OrderedRepeats* unique) {
  text::LineCursor lines;
  text::OpenTextLines(lines, text);
  // The array holds a null pointer when unique is null. In that case the call below passes an
  // empty span instead, so the reader is never handed a null step.
  datafile::RecordStep* const steps[] = {unique};
  return datafile::ReadRecords(
      lines, file, exporter,
      {unique == nullptr ? std::span<datafile::RecordStep* const>() : steps, nullptr});
}

// Exports kFixture in one pass and returns the text. The file argument is only a label for the
// output, since the records come from the string and no file is opened.
std::string Export(Format format, bool unique, std::string_view file = "d/a.dat") {
  StringSink sink;
  RecordExporter exporter(format, sink);
  query::OrderedRepeats repeats(true);
  EXPECT_EQ(ReadText(kFixture, file, exporter, unique ? &repeats : nullptr),
            datafile::ReadStatus::kDone);
  // The text is complete only after Flush, so it has to come before sink.text is returned.
  exporter.Flush();
  // A repeat that is left out still counts as a record: the total is 4 with and without unique,
  // and only duplicates() tells the two runs apart.
  EXPECT_EQ(exporter.records(), 4);
  EXPECT_EQ(exporter.duplicates(), unique ? 1 : 0);
  return sink.text;
}

// Lines count from 1 and name the record's Name line: the fixture opens with an empty line, so
// Anna is at 2. Scorpio is the eighth sign, which puts Mercury at 7 * 30 + 17 + 52 / 60 =
// 227.8667. Cleo has no planets but keeps one row, with the eight planet columns empty, so that no
// person vanishes from the table.
TEST(RecordExporterTest, CsvRowsPerPersonAndKnownPlanet) {
  EXPECT_EQ(Export(Format::kCsv, false),
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
            "1,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333,,\n"
            "1,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667,,\n"
            "2,\"Lind, \"\"Bo\"\"\",d/a.dat,7,Poseido,Pisces,0,1,FALSE,330.0167,,\n"
            "3,Cleo,d/a.dat,10,,,,,,,,\n"
            "4,Anna,d/a.dat,12,Sun,Aries,21,14,FALSE,21.2333,,\n"
            "4,Anna,d/a.dat,12,Mercury,Scorpio,17,52,TRUE,227.8667,,\n");
}

// Each record is one object on one line. What CSV leaves empty is null here, and a person without
// planets gets an empty object rather than null, as Cleo shows.
TEST(RecordExporterTest, JsonLinePerPerson) {
  EXPECT_EQ(
      Export(Format::kJsonLines, false),
      "{\"record\":1,\"name\":\"Anna\",\"file\":\"d/a.dat\",\"line\":2,\"planets\":{"
      "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
      "\"longitude\":21.2333,\"house\":null,\"sector\":null},"
      "\"Mercury\":{\"sign\":\"Scorpio\",\"degree\":17,\"minute\":52,\"retrograde\":true,"
      "\"longitude\":227.8667,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n"
      "{\"record\":2,\"name\":\"Lind, \\\"Bo\\\"\",\"file\":\"d/a.dat\",\"line\":7,"
      "\"planets\":{\"Poseido\":{\"sign\":\"Pisces\",\"degree\":0,\"minute\":1,"
      "\"retrograde\":false,\"longitude\":330.0167,\"house\":null,\"sector\":null}},\"birth\":null,"
      "\"houses\":null}\n"
      "{\"record\":3,\"name\":\"Cleo\",\"file\":\"d/"
      "a.dat\",\"line\":10,\"planets\":{},\"birth\":null,\"houses\":null}\n"
      "{\"record\":4,\"name\":\"Anna\",\"file\":\"d/a.dat\",\"line\":12,\"planets\":{"
      "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
      "\"longitude\":21.2333,\"house\":null,\"sector\":null},"
      "\"Mercury\":{\"sign\":\"Scorpio\",\"degree\":17,\"minute\":52,\"retrograde\":true,"
      "\"longitude\":227.8667,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n");
}

TEST(RecordExporterTest, UniqueLeavesOutTheRepeatButKeepsTheNumbers) {
  const std::string csv = Export(Format::kCsv, true);
  EXPECT_EQ(csv,
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
            "1,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333,,\n"
            "1,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667,,\n"
            "2,\"Lind, \"\"Bo\"\"\",d/a.dat,7,Poseido,Pisces,0,1,FALSE,330.0167,,\n"
            "3,Cleo,d/a.dat,10,,,,,,,,\n");
  const std::string jsonl = Export(Format::kJsonLines, true);
  // Record 4 is the repeat. Looking for 3 as well shows that the output was not simply cut short
  // or empty.
  EXPECT_EQ(jsonl.find("\"record\":4"), std::string::npos);
  EXPECT_NE(jsonl.find("\"record\":3"), std::string::npos);
}

// The CSV field is wrapped in quotes, with each quote inside it doubled, because the name holds a
// comma and quotes.
TEST(RecordExporterTest, FileNamesAreQuotedAndEscapedLikeNames) {
  const std::string csv = Export(Format::kCsv, false, "a,\"b\".dat");
  EXPECT_NE(csv.find("\n3,Cleo,\"a,\"\"b\"\".dat\",10,,,,,,,,\n"), std::string::npos) << csv;
  // The byte FF can't occur in UTF-8, so JSON gets the replacement character U+FFFD, bytes EF BF
  // BD, in its place. The backslash before it is doubled.
  const std::string jsonl = Export(Format::kJsonLines, false, "a\\\xFF.dat");
  EXPECT_NE(jsonl.find("\"file\":\"a\\\\\xEF\xBF\xBD.dat\""), std::string::npos) << jsonl;
}

TEST(RecordExporterTest, EveryPlanetInTableOrderWithTheLongestName) {
  // A full record with a 51-byte name of two-byte characters and a quote:
  // the shared row start is copied 19 times.
  chart::PersonRecord person{};
  std::string name = "\"";
  for (int i = 0; i < 25; ++i) name += "\xC3\xA9";
  ASSERT_FALSE(chart::SetPersonName(person, name));
  // Gives each planet its own values, so that a row in the wrong place shows. Planet 13 gets sign
  // 13 % 12 + 1 = 2, degree 13, minute 46 and retrograde 1, which makes its longitude 30 + 13 + 46
  // / 60 = 43.7667.
  for (int p = 0; p < chart::PlanetCount; ++p) person.Planets[p] = {p % 12 + 1, p, 59 - p, p % 2};
  std::string csv;
  AppendCsvRows(csv, person, nullptr, 7, std::string(300, 'f'), 9);
  std::string expected;
  // The name itself begins with a quote, so three stand in a row after the record number: one
  // opens the field and two stand for the quote in the name. The 300 letters of the file name need
  // no quoting.
  const std::string start = "7,\"\"\"" + name.substr(1) + "\"," + std::string(300, 'f') + ",9,";
  for (int p = 0; p < chart::PlanetCount; ++p) {
    char longitude[32];
    // Works the longitude out in floating point, apart from the integer rounding of
    // WriteLongitude, so the two check each other. Sign codes start at 1 but p % 12 at 0, hence no
    // minus one here.
    std::snprintf(longitude, sizeof longitude, "%.4f", (p % 12) * 30 + p + (59 - p) / 60.0);
    expected += start + std::string(chart::PlanetNameTable[p]) + "," +
                std::string(chart::SignNameTable[p % 12]) + "," + std::to_string(p) + "," +
                std::to_string(59 - p) + (p % 2 ? ",TRUE," : ",FALSE,") + longitude + ",,\n";
  }
  EXPECT_EQ(csv, expected);
}

// Records with the lines that read --full adds, written by hand: Ada with
// all of them (a year before 1 BC, daylight time, the southern hemisphere, a
// place that CSV quotes and JSON escapes, a cusp and the Midheaven unknown),
// Bo with his houses alone, Cy with a damaged line that gives him nothing.
constexpr std::string_view kDetailFixture =
    "Name=Ada\n"
    "Sun=21Ari14 \n"
    "Mars=18Cap 0 R\n"
    "+birth -0044-03-15 12:05 DT -01:00 12:30E 41:54S Roma, \"Urbs\"\n"
    "+cusps Whole 0:00 30:00 60:00 90:00 120:00 150:00 180:00 210:00 240:00 270:00 300:00 -\n"
    "+points 25:48R 359:59 -\n"
    "+houses 1 - - - 10 - - - - - - - - - - - - - - 7 1 -\n"
    "+sectors 36 - - - 9 - - - - - - - - - - - - - - 1 - -\n"
    "End\n"
    "Name=Bo\n"
    "Moon= 3Tau 8 R\n"
    "+houses - 5 - - - - - - - - - - - - - - - - - - - -\n"
    "End\n"
    "Name=Cy\n"
    "Sun= 1Gem 0 \n"
    "+points 400:00 - -\n"
    "End\n";

// Exports kDetailFixture in one pass with no step for repeats, so all three records reach the
// output.
std::string ExportDetails(Format format) {
  StringSink sink;
  RecordExporter exporter(format, sink);
  EXPECT_EQ(ReadText(kDetailFixture, "d/a.dat", exporter, nullptr), datafile::ReadStatus::kDone);
  exporter.Flush();
  return sink.text;
}

// n points that the record does not know, in the wide row.
std::string UnknownPoints(int n) {
  std::string fields;
  // Seven commas for the seven columns of a point: sign, degree, minute, retrograde, longitude,
  // house and sector. Each comma goes before its field, so these strings join on to a row that
  // does not end in a comma.
  for (int i = 0; i < n; ++i) fields += ",,,,,,,";
  return fields;
}

// Values on the houses and sectors lines belong to points by position: the planets in table order,
// then Node, Ascendant and Midheaven. Mars is fifth and so gets house 10 and sector 9. A point
// given in degrees is split into sign and degree: 359:59 is 11 * 30 + 29:59, so Pisces 29, 59. The
// unknown Midheaven has no row and no JSON key, while the wide row keeps its seven columns empty.
TEST(RecordExporterTest, DetailsGiveHousesSectorsTheThreePointsBirthAndCusps) {
  EXPECT_EQ(ExportDetails(Format::kCsv),
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
            "1,Ada,d/a.dat,1,Sun,Aries,21,14,FALSE,21.2333,1,36\n"
            "1,Ada,d/a.dat,1,Mars,Capricorn,18,0,TRUE,288.0000,10,9\n"
            "1,Ada,d/a.dat,1,Node,Aries,25,48,TRUE,25.8000,7,1\n"
            "1,Ada,d/a.dat,1,Ascendant,Pisces,29,59,FALSE,359.9833,1,\n"
            "2,Bo,d/a.dat,10,Moon,Taurus,3,8,TRUE,33.1333,5,\n"
            "3,Cy,d/a.dat,14,Sun,Gemini,1,0,FALSE,61.0000,,\n");
  // The houses object at the end of a record holds the house system and cusps, not the houses of
  // planets: Bo's Moon has house 5, yet his houses are null. An unknown cusp stays in the array as
  // null, so the others keep their places.
  EXPECT_EQ(
      ExportDetails(Format::kJsonLines),
      "{\"record\":1,\"name\":\"Ada\",\"file\":\"d/a.dat\",\"line\":1,\"planets\":{"
      "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
      "\"longitude\":21.2333,\"house\":1,\"sector\":36},"
      "\"Mars\":{\"sign\":\"Capricorn\",\"degree\":18,\"minute\":0,\"retrograde\":true,"
      "\"longitude\":288.0000,\"house\":10,\"sector\":9},"
      "\"Node\":{\"sign\":\"Aries\",\"degree\":25,\"minute\":48,\"retrograde\":true,"
      "\"longitude\":25.8000,\"house\":7,\"sector\":1},"
      "\"Ascendant\":{\"sign\":\"Pisces\",\"degree\":29,\"minute\":59,\"retrograde\":false,"
      "\"longitude\":359.9833,\"house\":1,\"sector\":null}},"
      "\"birth\":{\"date\":\"-000044-03-15\",\"time\":\"12:05\",\"daylight\":true,"
      "\"zone\":\"-01:00\",\"place\":\"Roma, \\\"Urbs\\\"\",\"longitude\":12.5000,"
      "\"latitude\":-41.9000},"
      "\"houses\":{\"system\":\"Whole\",\"cusps\":[0.0000,30.0000,60.0000,90.0000,120.0000,"
      "150.0000,180.0000,210.0000,240.0000,270.0000,300.0000,null]}}\n"
      "{\"record\":2,\"name\":\"Bo\",\"file\":\"d/a.dat\",\"line\":10,\"planets\":{"
      "\"Moon\":{\"sign\":\"Taurus\",\"degree\":3,\"minute\":8,\"retrograde\":true,"
      "\"longitude\":33.1333,\"house\":5,\"sector\":null}},\"birth\":null,\"houses\":null}\n"
      "{\"record\":3,\"name\":\"Cy\",\"file\":\"d/a.dat\",\"line\":14,\"planets\":{"
      "\"Sun\":{\"sign\":\"Gemini\",\"degree\":1,\"minute\":0,\"retrograde\":false,"
      "\"longitude\":61.0000,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n");
  const std::string wide = ExportDetails(Format::kWideCsv);
  // The header runs up to and including the first newline. Its length is then used to cut it off,
  // so the rows below can be compared by themselves.
  const std::string header = wide.substr(0, wide.find('\n') + 1);
  EXPECT_TRUE(header.starts_with(
      "record,name,file,line,birth_date,birth_time,daylight,zone,place,place_longitude,"
      "place_latitude,house_system,cusp_1,cusp_2,cusp_3,cusp_4,cusp_5,cusp_6,cusp_7,cusp_8,"
      "cusp_9,cusp_10,cusp_11,cusp_12,Sun_sign,Sun_degree,Sun_minute,Sun_retrograde,"
      "Sun_longitude,Sun_house,Sun_sector,Moon_sign,"))
      << header;
  EXPECT_TRUE(header.ends_with(
      ",Poseido_sector,Node_sign,Node_degree,Node_minute,Node_retrograde,Node_longitude,"
      "Node_house,Node_sector,Ascendant_sign,Ascendant_degree,Ascendant_minute,"
      "Ascendant_retrograde,Ascendant_longitude,Ascendant_house,Ascendant_sector,"
      "Midheaven_sign,Midheaven_degree,Midheaven_minute,Midheaven_retrograde,"
      "Midheaven_longitude,Midheaven_house,Midheaven_sector\n"))
      << header;
  // 12 columns from record to house_system, 12 cusps, and 7 for each of 22 points (19 planets and
  // the three others) make 178 columns, with one comma fewer between them.
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 12 + 12 + 22 * 7 - 1);
  // Sun, then Moon to Venus unknown, Mars, Jupiter to Poseido unknown, the
  // node, the Ascendant and an unknown Midheaven.
  EXPECT_EQ(wide.substr(header.size()),
            "1,Ada,d/a.dat,1,-000044-03-15,12:05,TRUE,-01:00,\"Roma, \"\"Urbs\"\"\",12.5000,"
            "-41.9000,Whole,0.0000,30.0000,60.0000,90.0000,120.0000,150.0000,180.0000,"
            "210.0000,240.0000,270.0000,300.0000,,Aries,21,14,FALSE,21.2333,1,36" +
                UnknownPoints(3) + ",Capricorn,18,0,TRUE,288.0000,10,9" + UnknownPoints(14) +
                ",Aries,25,48,TRUE,25.8000,7,1,Pisces,29,59,FALSE,359.9833,1," + UnknownPoints(1) +
                "\n"
                "2,Bo,d/a.dat,10,,,,,,,,," +
                std::string(11, ',') + UnknownPoints(1) + ",Taurus,3,8,TRUE,33.1333,5," +
                UnknownPoints(20) +
                "\n"
                "3,Cy,d/a.dat,14,,,,,,,,," +
                std::string(11, ',') + ",Gemini,1,0,FALSE,61.0000,," + UnknownPoints(21) + "\n");
}

// The most that a record can hold, in every field, fits the room that its
// format sets aside.
TEST(RecordExporterTest, TheLongestRecordFitsItsRoom) {
  for (const char fill : {'"', '\x01'}) {
    chart::PersonRecord person{};
    std::memset(person.PersonName, fill, chart::kPersonNameMax);
    for (chart::PlanetEntry& entry : person.Planets) entry = {12, -9, -9, 1};
    chart::ChartDetails details{};
    // The lowest int32_t year is written whole, as -2147483648-12-31, 17 bytes where a common date
    // takes 10. As an arc in minutes the same number gives -35791394.1333.
    details.Birth = {true, true, false,     INT32_MIN, 12,        31,
                     23,   59,   INT32_MIN, INT32_MIN, INT32_MIN, {}};
    std::memset(details.Birth.Place, fill, chart::kPlaceMax);
    // Stops one byte short, so the zero left by the initialisation of details still ends the text.
    std::memset(details.HouseSystem, fill, chart::kHouseSystemSize - 1);
    for (chart::PlanetEntry& cusp : details.Cusps) cusp = {12, 29, 59, 0};
    for (chart::PlanetEntry& angle : details.Angles) angle = {12, -9, -9, 1};
    // -128 is the longest decimal text that an int8_t can give, four bytes.
    for (std::int8_t& house : details.House) house = INT8_MIN;
    for (std::int8_t& sector : details.Sector) sector = INT8_MIN;
    // 300 quotes become 600 bytes in CSV, besides the two around the field. 300 control characters
    // become 1800 bytes in JSON.
    const std::string file(300, fill);
    // Pairs each writer with the function that sizes its buffer. The length of the file name is
    // the only thing those functions are told, so their results must cover the longest value of
    // every other field.
    const struct {
      std::size_t room;
      char* (*write)(char*, const chart::PersonRecord&, const chart::ChartDetails*, long long,
                     std::string_view, long long);
    } kFormats[] = {{CsvRowsMax(file.size()), WriteCsvRows},
                    {WideCsvRowMax(file.size()), WriteWideCsvRow},
                    {JsonLineMax(file.size()), WriteJsonLine}};
    for (const auto& format : kFormats) {
      std::string out(format.room, '\0');
      // LLONG_MIN as record number and as line takes 20 bytes each, a sign and 19 digits.
      const char* end = format.write(out.data(), person, &details, LLONG_MIN, file, LLONG_MIN);
      EXPECT_LE(static_cast<std::size_t>(end - out.data()), format.room);
    }
  }
}

// Batches formatted on workers, however the file is cut, and the records
// that the reader joins between them: the same bytes as one pass, numbers,
// lines, details and the first of each set of duplicates included.
TEST(RecordExporterTest, BatchesOnWorkerThreadsExportAsOnePass) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  // The fixed seed gives the same records on each run, so a failure can be repeated.
  std::mt19937 random(4);
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    // 1500 records share 300 numbers, so many names come up again. About one name in seven has a
    // comma and quotes, which brings in quoting and escaping.
    text += "Name=P" + std::to_string(random() % 300) + (random() % 7 ? "\n" : ",\"x\"\n");
    // Only three positions for the Sun and one for the Moon, so that records with the same name
    // often agree in full and count as duplicates.
    if (random() % 2) text += "Sun=0" + std::to_string(random() % 3) + "Ari00 \n";
    if (random() % 2) text += "Moon=10Leo00 R\n";
    // Now and then the lines that read --full adds, a damaged one among them.
    if (random() % 4 == 0) text += "+points " + std::to_string(random() % 400) + ":00R 1:00 -\n";
    if (random() % 4 == 0) text += "+houses 1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10\n";
    if (random() % 8 == 0) text += "+birth 1976-07-04 15:15 DT -05:00 74:00W 40:43N York\n";
    text += random() % 9 ? "End\n" : "";  // else the next name ends the record
    // Extra empty lines, like the optional lines above, keep line numbers from following from
    // record numbers. A worker's batch gets them right only if the lines before it are counted.
    if (random() % 5 == 0) text += "\n";
  }
  testing::WriteFile(path, text);
  work::WorkQueue queue(3);
  for (const Format format : {Format::kCsv, Format::kWideCsv, Format::kJsonLines}) {
    for (const bool unique : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (unique ? " unique" : ""));
      StringSink one_pass;
      RecordExporter expected(format, one_pass);
      query::OrderedRepeats one_pass_repeats(true);
      ASSERT_EQ(ReadText(text, path, expected, unique ? &one_pass_repeats : nullptr),
                datafile::ReadStatus::kDone);
      expected.Flush();
      // Makes sure that the unique runs really have many repeats to drop. Without unique the count
      // is 0, which passes against -1.
      ASSERT_GT(expected.duplicates(), unique ? 300 : -1);
      // The details come through: the node's rows, or the birth data.
      const char* const detail = format == Format::kCsv       ? ",Node,"
                                 : format == Format::kWideCsv ? ",40.7167,"
                                                              : "\"Node\":{";
      // Guards against two outputs that agree only because both lack the details. The latitude
      // 40:43N is 2443 minutes, hence 40.7167 in the wide row.
      ASSERT_NE(one_pass.text.find(detail), std::string::npos);
      // A window of one piece makes every join wait for the piece before.
      for (const auto& [chunk, pieces] :
           {std::pair{std::size_t{40}, std::size_t{1}}, std::pair{std::size_t{40}, std::size_t{32}},
            std::pair{std::size_t{1000}, std::size_t{1}},
            std::pair{std::size_t{1000}, std::size_t{32}},
            std::pair{std::size_t{1} << 20, std::size_t{32}}}) {
        SCOPED_TRACE(std::to_string(chunk) + " " + std::to_string(pieces));
        work::Tuning tune;
        // A record with a three-digit name, Sun, Moon and End takes 42 bytes, so chunks of 40 cut
        // records apart again and again. A chunk of 1 << 20 is larger than the whole text and
        // leaves nothing to cut.
        tune.ChunkBytes = chunk;
        tune.ExportPieces = pieces;
        StringSink sink;
        RecordExporter exporter(format, sink, &queue, tune);
        // Each run needs its own OrderedRepeats. One that had already seen the file would take the
        // first of each set for a repeat too.
        query::OrderedRepeats repeats(true);
        datafile::RecordStep* const steps[] = {&repeats};
        const int fd = ::open(path.c_str(), O_RDONLY);
        int error = 0;
        EXPECT_EQ(
            datafile::ReadRecordsInParallel(fd, path, exporter,
                                            {unique ? std::span<datafile::RecordStep* const>(steps)
                                                    : std::span<datafile::RecordStep* const>(),
                                             nullptr},
                                            queue, tune, error),
            datafile::ReadStatus::kDone);
        ::close(fd);
        // Pieces may still be under way when the reader returns; their rows reach the sink by this
        // call, so the comparisons have to follow it.
        exporter.Flush();
        EXPECT_EQ(exporter.records(), expected.records());
        EXPECT_EQ(exporter.duplicates(), expected.duplicates());
        // Compares inside EXPECT_TRUE, so a mismatch does not print both texts in full.
        EXPECT_TRUE(sink.text == one_pass.text);
      }
    }
  }
}

// Records read in one pass after a file read on workers (a pipe after a
// regular file) keep their place after that file's rows, and are written as
// they are formatted rather than held to the end.
TEST(RecordExporterTest, RecordsAfterAParallelReadAreWrittenInOrderAsTheyCome) {
  testing::TempDir dir;
  const std::string path = dir / "parallel.dat";
  // 200 records of 25 to 27 bytes, 5290 in all, so chunks of 100 bytes split the file into dozens
  // of pieces.
  std::string parted;
  for (int i = 0; i < 200; ++i) parted += "Name=A" + std::to_string(i) + "\nSun=21Ari14 \nEnd\n";
  testing::WriteFile(path, parted);
  std::string piped;
  for (int i = 0; i < 40000; ++i) piped += "Name=B" + std::to_string(i) + "\nMoon= 3Can 0 R\nEnd\n";

  // The model reads both texts with one exporter and one Flush, under the same labels, path and
  // then "-", that the run on workers uses below.
  StringSink one_pass;
  RecordExporter expected(Format::kCsv, one_pass);
  ASSERT_EQ(ReadText(parted, path, expected, nullptr), datafile::ReadStatus::kDone);
  ASSERT_EQ(ReadText(piped, "-", expected, nullptr), datafile::ReadStatus::kDone);
  expected.Flush();

  work::WorkQueue queue(2);
  StringSink sink;
  work::Tuning tune;
  tune.ChunkBytes = 100;
  // Two pieces under way at most: whatever the workers' pace, all but the
  // last two pieces' rows are written before the end.
  tune.ExportPieces = 2;
  RecordExporter exporter(Format::kCsv, sink, &queue, tune);
  const int fd = ::open(path.c_str(), O_RDONLY);
  int error = 0;
  ASSERT_EQ(datafile::ReadRecordsInParallel(fd, path, exporter, {}, queue, tune, error),
            datafile::ReadStatus::kDone);
  ::close(fd);
  // Goes to the same exporter with no Flush in between, so rows of the parallel read may still be
  // pending when the first of these records arrives. They must come out first.
  ASSERT_EQ(ReadText(piped, "-", exporter, nullptr), datafile::ReadStatus::kDone);
  // About 2 MB of rows from the pipe: most of them written already.
  EXPECT_GT(sink.text.size(), std::size_t{1} << 20);
  // Must stay after the size check: once everything is flushed, the size no longer tells whether
  // rows were held back.
  exporter.Flush();
  EXPECT_TRUE(sink.text == one_pass.text);
}

}  // namespace
}  // namespace skyl::exporting
