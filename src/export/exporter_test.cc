#include "export/exporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "datafile/record_steps.h"
#include "testing/test_util.h"
#include "text/line_reader.h"

namespace skyl::exporting {
namespace {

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
                              RecordExporter& exporter, datafile::OrderedRepeats* unique) {
  text::LineCursor lines;
  text::OpenTextLines(lines, text);
  datafile::RecordStep* const steps[] = {unique};
  return datafile::ReadRecords(
      lines, file, exporter,
      {unique == nullptr ? std::span<datafile::RecordStep* const>() : steps, nullptr});
}

std::string Export(Format format, bool unique, std::string_view file = "d/a.dat") {
  StringSink sink;
  RecordExporter exporter(format, sink);
  datafile::OrderedRepeats repeats(true);
  EXPECT_EQ(ReadText(kFixture, file, exporter, unique ? &repeats : nullptr),
            datafile::ReadStatus::kDone);
  exporter.Flush();
  EXPECT_EQ(exporter.records(), 4);
  EXPECT_EQ(exporter.duplicates(), unique ? 1 : 0);
  return sink.text;
}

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
  EXPECT_EQ(jsonl.find("\"record\":4"), std::string::npos);
  EXPECT_NE(jsonl.find("\"record\":3"), std::string::npos);
}

TEST(RecordExporterTest, FileNamesAreQuotedAndEscapedLikeNames) {
  const std::string csv = Export(Format::kCsv, false, "a,\"b\".dat");
  EXPECT_NE(csv.find("\n3,Cleo,\"a,\"\"b\"\".dat\",10,,,,,,,,\n"), std::string::npos) << csv;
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
  for (int p = 0; p < chart::PlanetCount; ++p) person.Planets[p] = {p % 12 + 1, p, 59 - p, p % 2};
  std::string csv;
  AppendCsvRows(csv, person, nullptr, 7, std::string(300, 'f'), 9);
  std::string expected;
  const std::string start = "7,\"\"\"" + name.substr(1) + "\"," + std::string(300, 'f') + ",9,";
  for (int p = 0; p < chart::PlanetCount; ++p) {
    char longitude[32];
    std::snprintf(longitude, sizeof longitude, "%.4f", (p % 12) * 30 + p + (59 - p) / 60.0);
    expected += start + std::string(chart::PlanetNameTable[p]) + "," +
                std::string(chart::SignNameTable[p % 12]) + "," + std::to_string(p) + "," +
                std::to_string(59 - p) + (p % 2 ? ",TRUE," : ",FALSE,") + longitude + ",,\n";
  }
  EXPECT_EQ(csv, expected);
}

// Batches formatted on workers, however the file is cut, and the records
// that the reader joins between them: the same bytes as one pass, numbers,
// lines and the first of each set of duplicates included.
TEST(RecordExporterTest, BatchesOnWorkerThreadsExportAsOnePass) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::mt19937 random(4);
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    text += "Name=P" + std::to_string(random() % 300) + (random() % 7 ? "\n" : ",\"x\"\n");
    if (random() % 2) text += "Sun=0" + std::to_string(random() % 3) + "Ari00 \n";
    if (random() % 2) text += "Moon=10Leo00 R\n";
    text += random() % 9 ? "End\n" : "";  // else the next name ends the record
    if (random() % 5 == 0) text += "\n";
  }
  testing::WriteFile(path, text);
  work::WorkQueue queue(3);
  for (const Format format : {Format::kCsv, Format::kJsonLines}) {
    for (const bool unique : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (unique ? " unique" : ""));
      StringSink one_pass;
      RecordExporter expected(format, one_pass);
      datafile::OrderedRepeats one_pass_repeats(true);
      ASSERT_EQ(ReadText(text, path, expected, unique ? &one_pass_repeats : nullptr),
                datafile::ReadStatus::kDone);
      expected.Flush();
      ASSERT_GT(expected.duplicates(), unique ? 300 : -1);
      // A window of one piece makes every join wait for the piece before.
      for (const auto& [chunk, pieces] :
           {std::pair{std::size_t{40}, std::size_t{1}}, std::pair{std::size_t{40}, std::size_t{32}},
            std::pair{std::size_t{1000}, std::size_t{1}},
            std::pair{std::size_t{1000}, std::size_t{32}},
            std::pair{std::size_t{1} << 20, std::size_t{32}}}) {
        SCOPED_TRACE(std::to_string(chunk) + " " + std::to_string(pieces));
        work::Tuning tune;
        tune.ChunkBytes = chunk;
        tune.ExportPieces = pieces;
        StringSink sink;
        RecordExporter exporter(format, sink, &queue, tune);
        datafile::OrderedRepeats repeats(true);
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
        exporter.Flush();
        EXPECT_EQ(exporter.records(), expected.records());
        EXPECT_EQ(exporter.duplicates(), expected.duplicates());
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
  std::string parted;
  for (int i = 0; i < 200; ++i) parted += "Name=A" + std::to_string(i) + "\nSun=21Ari14 \nEnd\n";
  testing::WriteFile(path, parted);
  std::string piped;
  for (int i = 0; i < 40000; ++i) piped += "Name=B" + std::to_string(i) + "\nMoon= 3Can 0 R\nEnd\n";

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
  ASSERT_EQ(ReadText(piped, "-", exporter, nullptr), datafile::ReadStatus::kDone);
  // About 2 MB of rows from the pipe: most of them written already.
  EXPECT_GT(sink.text.size(), std::size_t{1} << 20);
  exporter.Flush();
  EXPECT_TRUE(sink.text == one_pass.text);
}

}  // namespace
}  // namespace skyl::exporting
