#include "export/datafile_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/datafile_writer.h"
#include "datafile/parallel_reader.h"
#include "datafile/record_reader.h"
#include "query/record_steps.h"
#include "testing/test_util.h"
#include "text/line_reader.h"

namespace skyl::exporting {
namespace {

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

std::string Written(const chart::PersonRecord& person) {
  std::string written(DatafileRecordMax(), '\0');
  written.resize(
      static_cast<std::size_t>(WriteDatafileRecord(written.data(), person) - written.data()));
  return written;
}

TEST(DatafileRowsTest, AgreeWithTheDatafileWriter) {
  // Every planet, the longest name, entries with no sign and values that no
  // chart gives (a damaged or hand-made record keeps them).
  chart::PersonRecord person{};
  ASSERT_FALSE(chart::SetPersonName(person, std::string(51, 'x')));
  const std::int32_t values[] = {0, 5, 9, 10, 99, 100, -1, -9, -10, 2147483647, -2147483647 - 1};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    person.Planets[p] = {p % 14, values[p % 11], values[(p + 3) % 11], p % 3 == 0 ? 1 : 0};
  }
  std::string expected;
  datafile::FormatPersonRecord(person, expected);
  const std::string written = Written(person);
  EXPECT_EQ(written, expected);
  // Hand-checked lines of it: Sun has sign code 0 and no line; Moon is in
  // Aries at 5 and 99, Jupiter in Leo at 100 and -10, Pluto retrograde.
  EXPECT_TRUE(written.starts_with("\nName=" + std::string(51, 'x') + "\nMoon= 5Ari99 \n"))
      << written;
  EXPECT_NE(written.find("\nJupiter=100Leo-10 \n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nPluto=2147483647Sag 5 R\n"), std::string::npos) << written;
  EXPECT_TRUE(written.ends_with("\nEnd\n\n")) << written;
  EXPECT_EQ(Written(chart::PersonRecord{}), "\nName=\nEnd\n\n");
}

TEST(DatafileRowsTest, TheCopierWritesOnlyWhatTheStepsOfTheReadKept) {
  // Lind and the second Anna left out by an earlier step; with unique, the
  // first Anna is then no repeat of anything written but the third is.
  constexpr std::string_view kAnnas =
      "Name=Anna\nSun=21Ari00 \nEnd\n"
      "Name=Lind\nEnd\n"
      "Name=Anna\nSun=21Ari00 \nEnd\n"
      "Name=Anna\nSun=21Ari00 \nEnd\n";
  class LeaveOutSecondAndThird final : public datafile::RecordStep {
   public:
    void Mark(datafile::RecordBatch& batch) const override { batch.LeftOut = {0, 1, 1, 0}; }
    void Settle(datafile::RecordBatch&) override {}
  };
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    LeaveOutSecondAndThird step;
    datafile::RecordStep* const steps[] = {&step};
    StringSink sink;
    DatafileCopier copier(sink, unique);
    text::LineCursor lines;
    text::OpenTextLines(lines, kAnnas);
    EXPECT_EQ(datafile::ReadRecords(lines, "a.dat", copier, {steps, nullptr}),
              datafile::ReadStatus::kDone);
    const std::string anna = "\nName=Anna\nSun=21Ari 0 \nEnd\n\n";
    EXPECT_EQ(sink.text, unique ? anna : anna + anna);
    EXPECT_EQ(copier.records(), 4);
    EXPECT_EQ(copier.kept(), unique ? 1 : 2);
  }
}

// Anna with two planets, one retrograde and one with its minute written
// "00"; a name with a comma and quotes; Cleo with none; Anna again.
constexpr std::string_view kFixture =
    "Name=Anna\n"
    "Sun=21Ari00 \n"
    "Mercury=17Sco52 R\n"
    "End\n"
    "Name=Lind, \"Bo\"\n"
    "Poseido= 0Pis 1 \n"
    "End\n"
    "\n"
    "Name=Cleo\n"
    "End\n"
    "Name=Anna\n"
    "Sun=21Ari00 \n"
    "Mercury=17Sco52 R\n";

TEST(DatafileRowsTest, TheCopierWritesTheRecordsKeptAsReadWritesThem) {
  // Written by hand from the fixture.
  const std::string anna = "\nName=Anna\nSun=21Ari 0 \nMercury=17Sco52 R\nEnd\n\n";
  const std::string lind = "\nName=Lind, \"Bo\"\nPoseido= 0Pis 1 \nEnd\n\n";
  const std::string cleo = "\nName=Cleo\nEnd\n\n";
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    StringSink sink;
    DatafileCopier copier(sink, unique);
    text::LineCursor lines;
    text::OpenTextLines(lines, kFixture);
    EXPECT_EQ(datafile::ReadRecords(lines, "a.dat", copier), datafile::ReadStatus::kDone);
    EXPECT_EQ(sink.text, anna + lind + cleo + (unique ? "" : anna));
    EXPECT_EQ(copier.records(), 4);
    EXPECT_EQ(copier.kept(), unique ? 3 : 4);
  }
}

TEST(DatafileRowsTest, BatchesOnWorkerThreadsCopyAsOnePass) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::mt19937 random(4);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "Name=P" + std::to_string(random() % 500) + "\n";
    if (random() % 2) text += "Sun=0" + std::to_string(random() % 3) + "Ari00 \n";
    if (random() % 2) text += "Moon=10Leo00 R\n";
    text += random() % 9 ? "End\n" : "";  // else the next name ends the record
  }
  testing::WriteFile(path, text);
  work::WorkQueue queue(3);
  for (const bool unique : {false, true}) {
    StringSink one_pass;
    DatafileCopier expected(one_pass, unique);
    text::LineCursor lines;
    text::OpenTextLines(lines, text);
    ASSERT_EQ(datafile::ReadRecords(lines, path, expected), datafile::ReadStatus::kDone);
    ASSERT_EQ(expected.records(), 3000);
    // P0 to P499, each with a Sun at one of three degrees or none, and a
    // Moon or none: at most 6000 different records, far fewer in 3000.
    if (unique) {
      ASSERT_LT(expected.kept(), 2000);
    }
    for (const std::size_t chunk : {std::size_t{40}, std::size_t{1000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(chunk) + (unique ? " unique" : ""));
      work::Tuning tune;
      tune.ChunkBytes = chunk;
      StringSink sink;
      DatafileCopier copier(sink, unique);
      const int fd = ::open(path.c_str(), O_RDONLY);
      int error = 0;
      EXPECT_EQ(datafile::ReadRecordsInParallel(fd, path, copier, {}, queue, tune, error),
                datafile::ReadStatus::kDone);
      ::close(fd);
      EXPECT_EQ(copier.records(), 3000);
      EXPECT_EQ(copier.kept(), expected.kept());
      EXPECT_TRUE(sink.text == one_pass.text);
    }
  }
}

}  // namespace
}  // namespace skyl::exporting
