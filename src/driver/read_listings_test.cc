// read of chart files that hold many listings, and read --full, end to end.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"

namespace skyl::driver {
namespace {

// Two listings as Astrolog prints a chart list, the second with a sector
// block whose lines must not change its positions.
const std::string kStream =
    "Astrolog 7.80 chart for Anna Lind\n"
    "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul 126:59E 37:34N\n"
    "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Placidus Houses\n"
    "Sun : 16Can36   + 0:00' (-) [10th house] [-] +0.953  -  House cusp  1:  1Lib00\n"
    "Mars: 18Cap00 R - 5:27' (X) [ 4th house] [f] -0.289  -  House cusp  2: 27Lib39\n"
    "Nort: 25Ari48 R + 0:00' (-) [ 7th house] [-] -0.052\n"
    "\n"
    "\n"
    "Astrolog 7.80 chart for Wendy Endicott\n"
    "Sun Oct 31, 1999 11:59pm (ST Zone 0W) Ostend   2:55E 51:13N\n"
    "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Whole Houses\n"
    "Sun :  8Sco06   + 0:00' (-) [ 3rd house] [-] +1.000  -  House cusp  1:  0Leo00\n"
    "\n"
    "\n"
    "Body  Sector Plus    House   Sign Ret. Latit. Veloc. 18 12\n"
    "Sun : Sec 31 - [ 3rd house]  9Aqu59   + 0:00' +1.000 16 11\n";

const std::string kPlainRecords =
    "\nName=Anna Lind\nSun=16Can36 \nMars=18Cap 0 R\nEnd\n\n"
    "\nName=Wendy Endicott\nSun= 8Sco 6 \nEnd\n\n";

TEST_F(SkylTest, ReadMakesARecordOfEachListingOfAStream) {
  Put("list.txt", kStream);
  const testing::Outcome run = In({"read", "list.txt", "people.dat"});
  EXPECT_EQ(run.out, ReadStart("list.txt", "people.dat") + "  list.txt\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(File("people.dat"), kPlainRecords);
}

TEST_F(SkylTest, ReadFullKeepsEachListingsDetailsInLinesOfTheirOwn) {
  Put("list.txt", kStream);
  const testing::Outcome run = In({"read", "--full", "list.txt", "people.dat"});
  EXPECT_EQ(run.out, ReadStart("list.txt", "people.dat") + "  list.txt\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(File("people.dat"),
            "\nName=Anna Lind\nSun=16Can36 \nMars=18Cap 0 R\n"
            "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Seoul\n"
            "+cusps Placidus 181:00 207:39 - - - - - - - - - -\n"
            "+points 25:48R - -\n"
            "+houses 10 - - - 4 - - - - - - - - - - - - - - 7 - -\n"
            "End\n\n"
            "\nName=Wendy Endicott\nSun= 8Sco 6 \n"
            "+birth 1999-10-31 23:59 ST +00:00 2:55E 51:13N Ost\\145nd\n"
            "+cusps Whole 120:00 - - - - - - - - - - -\n"
            "+houses 3 - - - - - - - - - - - - - - - - - - - - -\n"
            "+sectors 31 - - - - - - - - - - - - - - - - - - - - -\n"
            "End\n\n");
  // What write and count make of them is what they make of the records
  // without the details.
  Put("plain.dat", kPlainRecords);
  EXPECT_EQ(In({"write", "people.dat", "full.txt"}).status, 0);
  EXPECT_EQ(In({"write", "plain.dat", "plain.txt"}).status, 0);
  EXPECT_EQ(File("full.txt"), File("plain.txt"));
  const testing::Outcome full_count = Direct({"count", "--format", "csv", "people.dat"});
  const testing::Outcome plain_count = Direct({"count", "--format", "csv", "plain.dat"});
  EXPECT_EQ(full_count.status, 0) << full_count.err;
  EXPECT_EQ(full_count.out, plain_count.out);
  // select keeps every line of the records it keeps.
  const testing::Outcome select = Direct({"select", "--where", "Sun in Scorpio", "people.dat"});
  EXPECT_EQ(select.status, 0) << select.err;
  EXPECT_EQ(select.out, File("people.dat").substr(File("people.dat").find("\nName=Wendy")));
  EXPECT_EQ(select.err, "skyl: selected 1 of 2 records\n");
}

TEST_F(SkylTest, ReadFullWarnsOfPartsNotOfTheirFormAndKeepsTheRest) {
  Put("a.txt",
      "Astrolog 7.80 chart for Damaged Dan\n"
      "Wed Jul  9, 1986 11:30xm (ST Zone 9E) Seoul 126:59E 37:34N\n"
      "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Placidus Houses\n"
      "Sun : 16Can36   + 0:00' (-) [13th house] [-] +0.953\n"
      "Astrolog 7.80 chart for " +
          std::string(60, 'x') + "\n");
  const testing::Outcome run = Direct({"read", "--full", "a.txt", "people.dat"});
  EXPECT_EQ(run.out,
            ReadStart("a.txt", "people.dat") + "  a.txt\nwarning: long name cut (line 5)\n");
  EXPECT_EQ(run.err,
            "skyl: a.txt: warning: birth data not understood (line 2)\n"
            "skyl: a.txt: warning: house not understood (line 4)\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(File("people.dat"),
            "\nName=Damaged Dan\nSun=16Can36 \n+cusps Placidus - - - - - - - "
            "- - - - -\nEnd\n\n\nName=" +
                std::string(51, 'x') + "\nEnd\n\n");
}

TEST_F(SkylTest, DataCommandsWarnOfADamagedDetailLineAndKeepTheRecord) {
  // A damaged line, a line of a later version, a text escaped where it
  // need not be, and the lines in another order than read writes them.
  const std::string record =
      "\nName=Anna Lind\nSun=16Can36 \n"
      "+houses 10 - - - - - - - - - - - - - - - - - - - - -\n"
      "+birth 1986-07-09 25:30 ST +09:00 126:59E 37:34N Seoul\n"
      "+future 1 2 3\n"
      "+cusps \\120lacidus - - - - - - - - - - - -\n"
      "End\n\n";
  Put("people.dat", record);
  const testing::Outcome run = Direct({"select", "people.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "skyl: people.dat: warning: damaged +birth line skipped (line 5)\n"
            "skyl: selected 1 of 1 records\n");
  // select keeps every line of the record as it was read.
  EXPECT_EQ(run.out, record);
  // write keeps its console as it always was.
  const testing::Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(write.out, WriteStart("people.dat", "report.txt") +
                           "  people.dat\nGenerating text report.txt...\n");
}

// The real streams, many times over so that the workers read them: the same
// bytes on any number of threads, and each listing's record that of the
// listing read alone.
TEST_F(SkylTest, AStreamReadsAsItsListingsAloneOnAnyNumberOfThreads) {
  std::string stream;
  for (const char* name : {"stream-24-sectors.txt", "assorted-sectors.txt", "stream-24-koch.txt"}) {
    stream += testing::ReadFile(std::string(SKYL_SOURCE_DIR "/testdata/streams/") + name);
  }
  std::string many;
  for (int i = 0; i < 4; ++i) many += stream;
  ASSERT_GT(many.size(), std::size_t{512} << 10);
  Put("many.txt", many);
  std::filesystem::create_directory(dir_.path() / "one");
  std::size_t start = 0;
  int count = 0;
  for (;;) {
    const std::size_t next = stream.find("Astrolog 7.80 chart for", start + 1);
    char name[32];
    std::snprintf(name, sizeof name, "one/%04d.txt", count++);
    Put(name, stream.substr(start, next == std::string::npos ? next : next - start));
    if (next == std::string::npos) break;
    start = next;
  }
  ASSERT_EQ(count, 24 + 8 + 24);
  // The names longer than 51 bytes, at their lines counted in pieces of 99
  // characters: a line of n characters is n / 99 + 1 pieces.
  std::string cut_names;
  long long pieces = 0;
  for (std::size_t at = 0; at < many.size();) {
    const std::size_t end = many.find('\n', at);
    const std::string_view line(many.data() + at, end - at);
    constexpr std::string_view kFirst = "Astrolog 7.80 chart for ";
    if (line.starts_with(kFirst) && line.size() - kFirst.size() > 51) {
      cut_names += "warning: long name cut (line " + std::to_string(pieces + 1) + ")\n";
    }
    pieces += static_cast<long long>(line.size() / 99 + 1);
    at = end + 1;
  }
  ASSERT_FALSE(cut_names.empty());
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    std::vector<std::string> args = {"read", "one/*.txt", "alone.dat"};
    if (full) args.insert(args.begin() + 1, "--full");
    std::filesystem::remove(dir_.path() / "alone.dat");
    ASSERT_EQ(Direct(args).status, 0);
    const std::string alone = File("alone.dat");
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += alone;
    for (const char* threads : {"1", "2", "16"}) {
      std::filesystem::remove(dir_.path() / "many.dat");
      std::vector<std::string> many_args = {"read", "many.txt", "many.dat"};
      if (full) many_args.insert(many_args.begin() + 1, "--full");
      const testing::Outcome run =
          Direct(many_args, {.env = {std::string("SKYL_THREADS=") + threads}});
      EXPECT_EQ(run.status, 0) << threads;
      EXPECT_EQ(run.err, "") << threads;
      EXPECT_EQ(run.out, ReadStart("many.txt", "many.dat") + "  many.txt\n" + cut_names) << threads;
      EXPECT_TRUE(File("many.dat") == expected) << threads;
    }
  }
}

}  // namespace
}  // namespace skyl::driver
