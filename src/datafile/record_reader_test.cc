#include "datafile/record_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

// Writes down everything the reader hands over, one line per event, and
// refuses the record numbered refuse_at (from 1), if any.
class Recorder final : public RecordConsumer {
 public:
  explicit Recorder(int refuse_at = 0) : refuse_at_(refuse_at) {}
  bool Record(const chart::PersonRecord& person, const RecordPlace& place) override {
    if (++records_ == refuse_at_) return false;
    events += "record " + std::string(place.File) + ":" + std::to_string(place.Line) + " " +
              person.PersonName + " sun=" + std::to_string(person.Planets[0].SignCode) + "\n";
    return true;
  }
  void Warn(Warning warning, const RecordPlace& place) override {
    events += "warn " + std::string(place.File) + ":" + std::to_string(place.Line) + " " +
              std::string(WarningText(warning)) + "\n";
  }
  std::string events;

 private:
  int refuse_at_;
  int records_ = 0;
};

constexpr std::string_view kDamaged =
    "\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "\n"
    "Name=Ben\n"
    "Sun= 5Tau 3 R\n"
    "End\n"
    "End\n"
    "Name without equals\n"
    "Name=Cleo\n";

TEST(RecordReaderTest, HandsOverRecordsWithTheirNameLinesAndWarningsInOrder) {
  text::LineReader reader;
  text::OpenTextLines(reader, kDamaged);
  Recorder recorder;
  EXPECT_EQ(ReadRecords(reader, "a.dat", recorder), ReadStatus::kDone);
  EXPECT_EQ(recorder.events,
            "warn a.dat:5 missing end marker; chart already active\n"
            "record a.dat:2 Anna sun=1\n"
            "record a.dat:5 Ben sun=2\n"
            "warn a.dat:8 misplaced END marker detected\n"
            "warn a.dat:9 name line without '=' skipped\n"
            "warn a.dat:10 missing END marker detected at EOF\n"
            "record a.dat:10 Cleo sun=0\n");
}

TEST(RecordReaderTest, LongNameIsCutAfterTheEarlierRecordIsHandedOver) {
  text::LineReader reader;
  const std::string text = "Name=A\nName=" + std::string(60, 'x') + "\nEnd\n";
  text::OpenTextLines(reader, text);
  Recorder recorder;
  EXPECT_EQ(ReadRecords(reader, "b.dat", recorder), ReadStatus::kDone);
  const std::string cut(51, 'x');
  EXPECT_EQ(recorder.events,
            "warn b.dat:2 missing end marker; chart already active\n"
            "record b.dat:1 A sun=0\n"
            "warn b.dat:2 long name cut\n"
            "record b.dat:2 " +
                cut + " sun=0\n");
}

TEST(RecordReaderTest, StopsWhereTheConsumerRefuses) {
  // Refused in the middle of the input (Ben) and at its end (Cleo).
  const struct {
    int refuse_at;
    std::string events;
  } cases[] = {
      {2,
       "warn a.dat:5 missing end marker; chart already active\n"
       "record a.dat:2 Anna sun=1\n"},
      {3,
       "warn a.dat:5 missing end marker; chart already active\n"
       "record a.dat:2 Anna sun=1\n"
       "record a.dat:5 Ben sun=2\n"
       "warn a.dat:8 misplaced END marker detected\n"
       "warn a.dat:9 name line without '=' skipped\n"
       "warn a.dat:10 missing END marker detected at EOF\n"},
  };
  for (const auto& c : cases) {
    text::LineReader reader;
    text::OpenTextLines(reader, kDamaged);
    Recorder recorder(c.refuse_at);
    EXPECT_EQ(ReadRecords(reader, "a.dat", recorder), ReadStatus::kStopped) << c.refuse_at;
    EXPECT_EQ(recorder.events, c.events);
  }
}

TEST(RecordReaderTest, PrintsWarningsWithPrefixAndLine) {
  testing::CapturedConsole out;
  PrintWarning(out.get(), "", Warning::kMisplacedEnd, 7);
  PrintWarning(out.get(), "skyl: data/a.dat: ", Warning::kMisplacedEnd, 7);
  PrintWarning(out.get(), "skyl: data/a.dat: ", Warning::kMissingEndAtEof, 9);
  EXPECT_EQ(out.Text(),
            "warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: missing END marker detected at EOF\n");
}

}  // namespace
}  // namespace skyl::datafile
