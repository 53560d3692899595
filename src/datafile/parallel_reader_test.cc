#include "datafile/parallel_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

// Everything the reader hands over, as text.
class Transcript final : public RecordConsumer {
 public:
  explicit Transcript(int refuse_at = 0) : refuse_at_(refuse_at) {}
  bool Record(const chart::PersonRecord& person, const RecordPlace& place) override {
    if (++records_ == refuse_at_) return false;
    text += "R" + std::to_string(place.Line) + ":" + person.PersonName;
    for (const chart::PlanetEntry& e : person.Planets) {
      text += " " + std::to_string(e.SignCode) + "," + std::to_string(e.Degree) + "," +
              std::to_string(e.Minute) + "," + std::to_string(e.Retrograde);
    }
    text += "\n";
    return true;
  }
  void Warn(Warning warning, const RecordPlace& place) override {
    text += "W" + std::to_string(place.Line) + ":" + std::string(WarningText(warning)) + "\n";
  }
  std::string text;

 private:
  int refuse_at_;
  int records_ = 0;
};

// A datafile as the writer makes it, then damaged line by line: bytes
// inserted, dropped and flipped, carriage returns, NULs and long lines.
std::string DamagedDatafile(std::mt19937& random, int people) {
  const char* const planets[] = {"Sun", "Moon", "Mars", "Poseido", "Pluto"};
  const char* const signs[] = {"Ari", "Leo", "Pis", "Sco"};
  std::string text;
  for (int p = 0; p < people; ++p) {
    std::vector<std::string> lines = {"Name=Person " + std::to_string(p)};
    for (int i = random() % 6; i > 0; --i) {
      lines.push_back(std::string(planets[random() % 5]) + "=" + std::to_string(random() % 40) +
                      signs[random() % 4] + std::to_string(random() % 60) +
                      (random() % 2 ? " R" : " "));
    }
    lines.push_back("End");
    for (std::string& line : lines) {
      switch (random() % 12) {
        case 0:
          line.insert(random() % (line.size() + 1), 1, "\r\0\nxE="[random() % 6]);
          break;
        case 1:
          line += std::string(150 + random() % 300, 'y');
          break;
        case 2:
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
      text += line + (random() % 9 == 0 ? "\r\n" : "\n");
    }
  }
  if (random() % 2) text.resize(text.size() - random() % 5);
  return text;
}

struct Read {
  ReadStatus status;
  std::string transcript;
};

Read InOnePass(const std::string& path, int refuse_at) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  text::LineReader reader;
  text::OpenFileLines(reader, fd);
  Transcript transcript(refuse_at);
  const ReadStatus status = ReadRecords(reader, path, transcript);
  ::close(fd);
  return {status, transcript.text};
}

Read InParallel(const std::string& path, int refuse_at, work::WorkQueue& queue,
                const ChunkSizes& sizes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  Transcript transcript(refuse_at);
  int error = -1;
  const ReadStatus status = ReadRecordsInParallel(fd, path, transcript, queue, error, sizes);
  ::close(fd);
  EXPECT_EQ(error, 0);
  return {status, transcript.text};
}

TEST(ParallelReaderTest, ReadsExactlyAsOnePassWhereverTheChunksAreCut) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::mt19937 random(3);
  work::WorkQueue queue(3);
  // A size of 0 reads as 1.
  const ChunkSizes sizes[] = {{0}, {1}, {7}, {50}, {333}, {1 << 20}};
  for (int round = 0; round < 40; ++round) {
    const std::string text = DamagedDatafile(random, 1 + random() % 30);
    testing::WriteFile(path, text);
    const int refuse_at = round % 4 == 0 ? 1 + random() % 5 : 0;
    const Read expected = InOnePass(path, refuse_at);
    for (const ChunkSizes& size : sizes) {
      const Read got = InParallel(path, refuse_at, queue, size);
      ASSERT_EQ(got.status, expected.status) << round << " " << size.Target;
      ASSERT_EQ(got.transcript, expected.transcript) << round << " " << size.Target;
    }
  }
}

TEST(ParallelReaderTest, EmptyFilesAndPipesAndNoWorkers) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  testing::WriteFile(path, "");
  work::WorkQueue queue(2);
  EXPECT_EQ(InParallel(path, 0, queue, {4}).transcript, "");

  testing::WriteFile(path, "Name=A\nSun=01Ari02 R\nEnd\nEnd\n");
  work::WorkQueue none(0);
  const Read expected = InOnePass(path, 0);
  EXPECT_EQ(InParallel(path, 0, none, {4}).transcript, expected.transcript);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::write(pipe_ends[1], "Name=A\nSun=01Ari02 R\nEnd\nEnd\n", 29), 29);
  ::close(pipe_ends[1]);
  Transcript transcript;
  int error = -1;
  EXPECT_EQ(ReadRecordsInParallel(pipe_ends[0], path, transcript, queue, error, {4}),
            ReadStatus::kDone);
  ::close(pipe_ends[0]);
  EXPECT_EQ(transcript.text, expected.transcript);
}

TEST(ParallelReaderTest, AReadErrorIsReported) {
  // A directory opens but cannot be read.
  testing::TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  work::WorkQueue queue(2);
  Transcript transcript;
  int error = 0;
  EXPECT_EQ(ReadRecordsInParallel(fd, "dir", transcript, queue, error, {4}),
            ReadStatus::kReadError);
  EXPECT_EQ(error, EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace skyl::datafile
