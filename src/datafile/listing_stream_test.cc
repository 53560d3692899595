/*
 * Checks that ReadListings gives the same result on workers as in one pass, and that it keeps its
 * promises for a bad first line and a place cut to fit. Read runs it over a file with a Transcript
 * as sink, which flattens all that arrives into one string, so two runs compare by status and
 * text. With no workers ReadListings takes its one-pass path, and that run is the yardstick for
 * the others. Order counts as well as content, since the transcript grows in the order of the
 * calls.
 */
#include "datafile/listing_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

// Writes down, one line each, what the sink is given: the listing's lines,
// name and warnings, then its record.
class Transcript final : public ListingSink {
 public:
  // The count goes up before it is compared, so 0 never stops the reading, and 3 writes down two
  // listings and refuses the third without a trace of it.
  explicit Transcript(int stop_at = 0) : stop_at_(stop_at) {}
  bool Take(const chart::Listing& listing, std::string_view record) override {
    if (++taken_ == stop_at_) return false;
    text += "listing " + std::to_string(listing.NameLine) + " " +
            std::to_string(listing.BirthLine) + " " + listing.Person.PersonName +
            (listing.NameCut ? " (cut)" : "") + "\n";
    for (const chart::ListingWarning& warning : listing.Warnings) {
      text += "  warning " + std::string(chart::ListingProblemText(warning.What)) + " " +
              std::to_string(warning.Line) + "\n";
    }
    text += record;
    return true;
  }
  std::string text;

 private:
  int stop_at_;
  int taken_ = 0;
};

// Binary mode hands over carriage returns and line feeds as they are in the file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  ListingReadStatus Status;
  std::string Text;
};

// With 0 workers the chunk size has no effect. The error must stay 0 even when the sink stops the
// reading, as only a failed read sets it.
Outcome Read(const std::string& path, bool details, int workers, std::size_t chunk,
             int stop_at = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Transcript transcript(stop_at);
  work::WorkQueue queue(workers);
  work::Tuning tune;
  tune.ChunkBytes = chunk;
  int error = 0;
  const ListingReadStatus status = ReadListings(fd, details, transcript, queue, tune, error);
  ::close(fd);
  EXPECT_EQ(error, 0);
  return {status, transcript.text};
}

// The real streams, damaged line by line: long lines and names, carriage
// returns, NULs, lines dropped and doubled, and "chart for" where it does not
// belong.
std::string DamagedStreams(std::mt19937& random) {
  std::string text;
  for (const char* name : {"stream-24-sectors.txt", "assorted-sectors.txt"}) {
    std::istringstream in(Slurp(std::string(SKYL_TESTDATA_DIR) + "/streams/" + name));
    for (std::string line; std::getline(in, line);) {
      // Six of the 40 values damage a line, so about one line in seven changes and most listings
      // stay readable.
      switch (random() % 40) {
        case 0:
          line += std::string(90 + random() % 300, 'y');
          break;
        case 1:
          // The index picks from the array of the literal, so it can reach the NUL at 1 and the
          // characters after it.
          line.insert(random() % (line.size() + 1), 1, "\r\0x:"[random() % 4]);
          break;
        case 2:
          // Goes on to the next line past the append below, which drops this one.
          continue;
        case 3:
          // The append below adds the line a second time.
          text += line + "\n";
          break;
        case 4:
          line.insert(random() % (line.size() + 1), "chart for ");
          break;
        case 5:
          line += "\r";
          break;
        default:
          break;
      }
      text += line + "\n";
    }
  }
  // Half of the streams lose 0 to 6 bytes at the end, so the last line may lack its line feed or
  // be cut short.
  if (random() % 2) text.resize(text.size() - random() % 7);
  return text;
}

TEST(ListingStreamTest, WorkersGiveWhatOnePassGivesWhereverTheChunksAreCut) {
  testing::TempDir dir;
  const std::string path = dir / "stream.txt";
  // The fixed seed gives the same damage in every run, so a failing round can be repeated.
  std::mt19937 random(7);
  bool saw_warning = false;
  for (int round = 0; round < 12; ++round) {
    testing::WriteFile(path, DamagedStreams(random));
    const bool details = round % 3 != 2;
    // Rounds 1, 5 and 9 stop at a listing from 1 to 30. The stream must hold that many, or the
    // status would be kDone.
    const int stop_at = round % 4 == 1 ? 1 + static_cast<int>(random() % 30) : 0;
    const Outcome expected = Read(path, details, 0, 1, stop_at);
    ASSERT_EQ(expected.Status,
              stop_at != 0 ? ListingReadStatus::kStopped : ListingReadStatus::kDone);
    // Without a warning in any round, the comparison would say nothing about warnings and their
    // line numbers.
    saw_warning |= expected.Text.find("  warning ") != std::string::npos;
    // A chunk size above the file's size makes ReadListings fall back to one pass, whatever the
    // workers.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{100},
                                    std::size_t{333}, std::size_t{4096}, std::size_t{1} << 20}) {
      for (const int workers : {1, 2, 16}) {
        const Outcome got = Read(path, details, workers, chunk, stop_at);
        ASSERT_EQ(got.Status, expected.Status) << round << " " << chunk << " " << workers;
        ASSERT_EQ(got.Text, expected.Text) << round << " " << chunk << " " << workers;
      }
    }
  }
  EXPECT_TRUE(saw_warning);
}

TEST(ListingStreamTest, AFirstLineWithoutChartForGivesNothing) {
  testing::TempDir dir;
  const std::string path = dir / "stream.txt";
  const std::string listing = "Astrolog 7.80 chart for Anna\nSun : 21Ari14   + 0:00' (-)\n";
  // The empty file is below the chunk size of 16 and goes in one pass even with three workers; the
  // other texts reach the workers. Two of them have a good listing after the bad first line, which
  // must not reach the sink either.
  for (const std::string& text : {std::string(""), "Astrolog 7.80\n" + listing,
                                  std::string(300, 'x') + "\n" + listing, std::string(500, 'x')}) {
    testing::WriteFile(path, text);
    for (const int workers : {0, 3}) {
      const Outcome got = Read(path, true, workers, 16);
      EXPECT_EQ(got.Status, ListingReadStatus::kNoName) << text.size() << " " << workers;
      EXPECT_EQ(got.Text, "");
    }
  }
}

TEST(ListingStreamTest, ARecordKeepsItsDetailsAndPlaceCutIsTold) {
  testing::TempDir dir;
  const std::string path = dir / "stream.txt";
  // A place of 96 bytes whose escaped line is far too long.
  std::string long_place;
  // Sun is a planet name, and a line with a planet name and a sign abbreviation counts as a planet
  // line, so the record has to escape it.
  for (int i = 0; i < 32; ++i) long_place += "Sun";
  testing::WriteFile(path,
                     "Astrolog 7.80 chart for Anna\n"
                     "Wed Jul  9, 1986 11:30am (ST Zone 9E) " +
                         long_place + " 126:59E 37:34N\n");
  const Outcome got = Read(path, true, 0, 1);
  ASSERT_EQ(got.Status, ListingReadStatus::kDone);
  // 32 "Sun" are 96 bytes, escaped 192. The line's other characters are 49,
  // which leaves 149: 24 "\123un" (144 bytes) and "Su", which is no word.
  std::string kept;
  // 149 - 144 leaves 5 bytes, one too few for another escaped word.
  for (int i = 0; i < 24; ++i) kept += "\\123un";
  kept += "Su";
  EXPECT_EQ(got.Text,
            "listing 1 2 Anna\n"
            "  warning place cut 2\n"
            "\nName=Anna\n"
            "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N " +
                kept +
                "\n"
                "End\n\n");
}

}  // namespace
}  // namespace skyl::datafile
