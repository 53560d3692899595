// read of chart files that hold many listings, and read --full, end to end.
#include <string>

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
  Put("people.dat",
      "\nName=Anna Lind\nSun=16Can36 \n"
      "+birth 1986-07-09 25:30 ST +09:00 126:59E 37:34N Seoul\n"
      "+houses 10 - - - - - - - - - - - - - - - - - - - - -\n"
      "End\n\n");
  const testing::Outcome run = Direct({"select", "people.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "skyl: people.dat: warning: damaged +birth line skipped (line 4)\n"
            "skyl: selected 1 of 1 records\n");
  EXPECT_EQ(run.out,
            "\nName=Anna Lind\nSun=16Can36 \n"
            "+houses 10 - - - - - - - - - - - - - - - - - - - - -\n"
            "End\n\n");
  // write keeps its console as it always was.
  const testing::Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(write.out, WriteStart("people.dat", "report.txt") +
                           "  people.dat\nGenerating text report.txt...\n");
}

}  // namespace
}  // namespace skyl::driver
