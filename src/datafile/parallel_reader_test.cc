/*
 * Compares two ways of reading the same datafile: the one-pass result is the reference, and the
 * parallel result must match it in status, records and warning order at each chunk size tried.
 * Randomly damaged text covers line rules cut at awkward places, and a hand-counted text pins the
 * order of position warnings. Further tests cover inputs that cannot be read in chunks, and
 * consumers whose steps and joins must account for each record once.
 */
#include "datafile/parallel_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "datafile/record_test_util.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

// A datafile as the writer makes it, with degrees and minutes outside their
// signs, then damaged line by line: bytes inserted, dropped and flipped,
// carriage returns, NULs and long lines.
std::string DamagedDatafile(std::mt19937& random, int people) {
  const char* const planets[] = {"Sun", "Moon", "Mars", "Poseido", "Pluto"};
  const char* const signs[] = {"Ari", "Leo", "Pis", "Sco"};
  std::string text;
  for (int p = 0; p < people; ++p) {
    std::vector<std::string> lines = {"Name=Person " + std::to_string(p)};
    for (int i = random() % 6; i > 0; --i) {
      // The cast comes before the subtraction because random() is unsigned: a draw of 3 must give
      // -6, not a huge number. Degrees run from -9 to 40 and minutes from 0 to 69, so both fall on
      // either side of their ranges.
      lines.push_back(std::string(planets[random() % 5]) + "=" +
                      std::to_string(static_cast<int>(random() % 50) - 9) + signs[random() % 4] +
                      std::to_string(random() % 70) + (random() % 2 ? " R" : " "));
    }
    // Detail lines, whole, damaged or of a kind yet unknown.
    const char* const details[] = {
        "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Ost\\145nd",
        "+birth 1976-07-04 15:15 DT -05:00 74:00W 40:43N",
        ("+cusps Placidus 181:00 207:39 238:08 271:07 304:05 334:29 1:00 27:39 58:08 91:07 "
         "124:05 154:29"),
        "+points 25:48R 181:00 -",
        "+houses 10 11 11 11 4 6 3 3 4 2 2 2 9 12 9 1 8 10 1 7 1 10",
        "+sectors 8 6 6 4 26 20 30 29 27 33 32 12 1 11 35 14 8 - 34 16 - -",
        "+sectors 8 6 6",
        "+birth 1986-13-09 11:30 ST +09:00 126:59E 37:34N",
        "+later 1 2 3"};
    for (int i = random() % 4; i > 0; --i) lines.push_back(details[random() % 9]);
    lines.push_back("End");
    for (std::string& line : lines) {
      // Draws 5 to 11 leave the line as it is, so seven lines in twelve stay whole on average and
      // records still form between the damaged ones.
      switch (random() % 12) {
        case 0:
          // The literal is indexed as an array, so its NUL can be drawn like the other five
          // characters. A line feed drawn here splits the line in two.
          line.insert(random() % (line.size() + 1), 1, "\r\0\nxE="[random() % 6]);
          break;
        case 1:
          line += std::string(150 + random() % 300, 'y');
          break;
        case 2:
          // The size check keeps the modulo from dividing by zero.
          if (!line.empty()) line.erase(random() % line.size(), 1);
          break;
        case 3:
          line += "\r";
          break;
        case 4:
          line += std::string(random() % 9, '\n');  // a run of empty lines
          break;
        default:
          break;
      }
      // After a line that already gained a carriage return, this ending puts two of them before
      // the line feed.
      text += line + (random() % 9 == 0 ? "\r\n" : "\n");
    }
  }
  // Cuts up to four bytes off about half the files, so input can end without a line feed or inside
  // the end marker. With at least one person the text is longer than four bytes, so the size
  // cannot wrap.
  if (random() % 2) text.resize(text.size() - random() % 5);
  return text;
}

TEST(ParallelReaderTest, ReadsExactlyAsOnePassWhereverTheChunksAreCut) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  // The fixed seed gives the same sequence of draws on each run, so the round and size printed on
  // a mismatch are enough to find it again.
  std::mt19937 random(3);
  work::WorkQueue queue(3);
  // A size of 0 reads as 1.
  const std::size_t sizes[] = {0, 1, 7, 50, 333, 1 << 20};
  // These two flags prove that the generated files held detail lines, whole and damaged. Without
  // them the comparison could pass while never reaching that code.
  bool saw_details = false;
  bool saw_damaged_detail = false;
  for (int round = 0; round < 40; ++round) {
    const std::string text = DamagedDatafile(random, 1 + random() % 30);
    testing::WriteFile(path, text);
    // Every fourth round passes a value from 1 to 5, the others 0. Both reads get the same value,
    // so the status is compared with the reference and not with a constant.
    const int refuse_at = round % 4 == 0 ? 1 + random() % 5 : 0;
    const Recording expected = RecordFile(path, nullptr, refuse_at, true);
    saw_details |= expected.Events.find("|+houses ") != std::string::npos;
    saw_damaged_detail |= expected.Warned.find("damaged +") != std::string::npos;
    for (const std::size_t size : sizes) {
      const Recording got = RecordFile(path, &queue, refuse_at, true, ChunksOf(size));
      ASSERT_EQ(got.Status, expected.Status) << round << " " << size;
      ASSERT_EQ(got.Events, expected.Events) << round << " " << size;
      ASSERT_EQ(got.Warned, expected.Warned) << round << " " << size;
      // Holds for a stopped read too: error is cleared on entry and set only by a failed read.
      EXPECT_EQ(got.Error, 0);
    }
  }
  EXPECT_TRUE(saw_details);
  EXPECT_TRUE(saw_damaged_detail);
}

TEST(ParallelReaderTest, PositionWarningsComeInFileOrderWhereverTheChunksAreCut) {
  // Each block: a record whose positions out of range are noted, mended,
  // replaced and told before the warnings after them, then one told at its
  // end; the input ends inside a record.
  constexpr std::string_view kBlock =
      "Name=A\n"               // 1
      "Mars=40Leo 0 \n"        // 2: mended on line 4
      "Moon=35Tau 0 \n"        // 3
      "Mars=10Leo 0 \n"        // 4
      "Name without equals\n"  // 5
      "Sun= 5Ari70 \n"         // 6: replaced on line 7
      "Sun= 6Ari75 \n"         // 7
      "Name=B\n"               // 8
      "Venus=31Vir 0 \n"       // 9
      "End\n"                  // 10
      "Pluto=30Pis 0 \n";      // 11: outside a record
  constexpr int kBlocks = 6;
  std::string text;
  std::string warned;
  for (int b = 0; b < kBlocks; ++b) {
    text += kBlock;
    const auto line = [b](int n) { return "warn " + std::to_string(11 * b + n) + " "; };
    warned += line(3) + "Moon position out of range\n" + line(5) +
              "name line without '=' skipped\n" + line(7) + "Sun position out of range\n" +
              line(8) + "missing end marker; chart already active\n" + line(9) +
              "Venus position out of range\n";
  }
  text += "Name=C\nSaturn=-1Can 5\n";
  // Six blocks fill 66 lines, which puts the last name on 67 and Saturn on 68. Both warnings carry
  // 68, and the position comes first because noted positions are flushed before any other warning.
  warned += "warn 68 Saturn position out of range\nwarn 68 missing END marker detected at EOF\n";
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  testing::WriteFile(path, text);
  const Recording expected = RecordFile(path, nullptr, 0, true);
  // Checks the reference against the hand-written text first, so an error common to both ways of
  // reading cannot pass.
  ASSERT_EQ(expected.Warned, warned);
  work::WorkQueue queue(3);
  // Stepping the size by one byte moves the cuts through the block, so they also fall between a
  // noted position and the line that mends or tells it.
  for (std::size_t size = 1; size <= kBlock.size() + 3; ++size) {
    const Recording got = RecordFile(path, &queue, 0, true, ChunksOf(size));
    ASSERT_EQ(got.Status, ReadStatus::kDone) << size;
    ASSERT_EQ(got.Events, expected.Events) << size;
    ASSERT_EQ(got.Warned, warned) << size;
  }
}

TEST(ParallelReaderTest, EmptyFilesAndPipesAndNoWorkers) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  testing::WriteFile(path, "");
  work::WorkQueue queue(2);
  // The empty file is regular and the queue has workers, so this goes through the chunk loop with
  // nothing to read.
  EXPECT_EQ(RecordFile(path, &queue, 0, false, ChunksOf(4)).Events, "");

  constexpr std::string_view kText = "Name=A\nSun=01Ari02 R\nEnd\nEnd\n";
  testing::WriteFile(path, std::string(kText));
  const std::string expected =
      "record " + path + ":1 A\n" + "warn " + path + ":4 misplaced END marker detected\n";
  work::WorkQueue none(0);
  EXPECT_EQ(RecordFile(path, &none, 0, false, ChunksOf(4)).Events, expected);
  EXPECT_EQ(RecordFile(path, &queue, 0, false, ChunksOf(4)).Events, expected);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The text is small enough for the pipe's buffer, so writing before anyone reads does not block.
  // The write end must then be closed, or the reader would wait for more instead of seeing the
  // end.
  ASSERT_EQ(::write(pipe_ends[1], kText.data(), kText.size()), static_cast<ssize_t>(kText.size()));
  ::close(pipe_ends[1]);
  Recorder recorder;
  // Starts away from zero so that the last check shows the read itself cleared it.
  int error = -1;
  EXPECT_EQ(ReadRecordsInParallel(pipe_ends[0], path, recorder, {{}, &recorder}, queue, ChunksOf(4),
                                  error),
            ReadStatus::kDone);
  ::close(pipe_ends[0]);
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(error, 0);
}

TEST(ParallelReaderTest, AReadErrorIsReported) {
  // A directory opens but cannot be read.
  testing::TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  work::WorkQueue queue(2);
  Recorder recorder;
  int error = 0;
  // A directory is not a regular file, so the error comes back through the one-pass reader.
  EXPECT_EQ(ReadRecordsInParallel(fd, "dir", recorder, {{}, &recorder}, queue, ChunksOf(4), error),
            ReadStatus::kReadError);
  EXPECT_EQ(error, EISDIR);
  ::close(fd);
}

// Each chunk's body is stepped on a worker, the records that the calling
// thread joins there: every batch is stepped before its join, and the steps
// of the read go with it on both roads.
class MarkAll final : public RecordStep {
 public:
  void Mark(RecordBatch& batch) const override { batch.LeftOut.assign(batch.size(), 1); }
  // Adds to a plain member without a lock, so two threads must not run it at once; Mark writes
  // only to the batch it is given.
  void Settle(RecordBatch& batch) override { settled += batch.size(); }
  std::size_t settled = 0;
};

struct KeptCounter {
  struct Result {
    std::size_t Kept = 0;
  };
  void Step(const RecordBatch& batch, Result& result) const {
    // Reset first, so the count does not depend on what the result held before.
    result.Kept = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) result.Kept += batch.Kept(i) ? 1 : 0;
  }
  std::size_t Join(RecordBatch& batch, Result& result) {
    kept += result.Kept;
    records += batch.size();
    return batch.size();
  }
  std::size_t kept = 0;
  std::size_t records = 0;
};

TEST(ParallelReaderTest, TheStepsOfTheReadReachEveryRecordOnEveryRoad) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Name=P" + std::to_string(i) + "\nSun=01Ari02 \nEnd\n";
  testing::WriteFile(path, text);
  work::WorkQueue queue(3);
  // The null entry stands for the queue without workers, which takes the one-pass road.
  for (work::WorkQueue* q : {static_cast<work::WorkQueue*>(nullptr), &queue}) {
    // The shortest record here is 25 bytes, so chunks of 10 cut every record, while the largest
    // size exceeds the whole file.
    for (const std::size_t chunk : {std::size_t{10}, std::size_t{1000}, std::size_t{1} << 20}) {
      MarkAll mark;
      RecordStep* const steps[] = {&mark};
      KeptCounter counter;
      const int fd = ::open(path.c_str(), O_RDONLY);
      work::WorkQueue none(0);
      int error = 0;
      EXPECT_EQ(ReadRecordsInParallel(fd, path, counter, {steps, nullptr}, q ? *q : none,
                                      ChunksOf(chunk), error),
                ReadStatus::kDone);
      ::close(fd);
      EXPECT_EQ(counter.records, 3000u);
      // Zero kept shows that the marks were set before the consumer's step counted; a batch
      // stepped too early would add to it.
      EXPECT_EQ(counter.kept, 0u);
      EXPECT_EQ(mark.settled, 3000u);
    }
  }
}

// A consumer whose join reads only its steps' results: the records need not
// reach the join, but their number, the warnings and the order do.
struct NameLengths {
  struct Result {
    std::size_t Records = 0;
    std::size_t Bytes = 0;
  };
  static constexpr bool kJoinReadsRecords = false;
  void Step(const RecordBatch& batch, Result& result) const {
    result = {batch.size(), 0};
    for (const chart::PersonRecord& person : batch.Records) {
      result.Bytes += std::string_view(person.PersonName).size();
    }
  }
  std::size_t Join(RecordBatch&, Result& result) {
    records += result.Records;
    bytes += result.Bytes;
    // The number comes from the step's result, since the batch need not hold its records here.
    return result.Records;
  }
  std::size_t records = 0;
  std::size_t bytes = 0;
};

TEST(ParallelReaderTest, AJoinThatReadsNoRecordsGetsTheirNumberAndWarnings) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::mt19937 random(5);
  const std::string text = DamagedDatafile(random, 300);
  testing::WriteFile(path, text);
  const Recording expected = RecordFile(path, nullptr);
  std::size_t records = 0;
  std::size_t bytes = 0;
  for (std::size_t at = 0; (at = expected.Events.find("record ", at)) != std::string::npos;) {
    // Skips the seven characters of "record " and takes the next space as the end of the place, so
    // the path must hold no space. In "record p:1 A" the name starts at 11. Spaces inside a name
    // do no harm.
    const std::size_t name = expected.Events.find(' ', at + 7) + 1;
    const std::size_t end = expected.Events.find('\n', name);
    ++records;
    bytes += end - name;
    at = end;
  }
  // Damage can lose some of the 300 records; this makes sure enough remain for the totals to mean
  // something.
  ASSERT_GT(records, 200u);
  work::WorkQueue queue(3);
  for (const std::size_t chunk : {std::size_t{50}, std::size_t{1000}}) {
    NameLengths lengths;
    Recorder warnings;
    const int fd = ::open(path.c_str(), O_RDONLY);
    int error = 0;
    EXPECT_EQ(
        ReadRecordsInParallel(fd, path, lengths, {{}, &warnings}, queue, ChunksOf(chunk), error),
        ReadStatus::kDone);
    ::close(fd);
    EXPECT_EQ(lengths.records, records) << chunk;
    EXPECT_EQ(lengths.bytes, bytes) << chunk;
    EXPECT_EQ(warnings.warned, expected.Warned) << chunk;
  }
}

}  // namespace
}  // namespace skyl::datafile
