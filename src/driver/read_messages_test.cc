/*
 * Checks the exact console text and the returned verdict for chart and append outcomes. The
 * statuses are built by hand and the paths are only printed, so no file is needed.
 */
#include "driver/read_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using chart::ChartStatus;
using datafile::AppendStatus;

// The second field of each result says whether the name was cut. With kRead it adds a warning but
// the chart stays usable; with kReadError the warning must come before the error.
TEST(ReadMessagesTest, ChartOutcomes) {
  struct Case {
    chart::ChartResult result;
    bool usable;
    std::string text;
  } cases[] = {
      {{ChartStatus::kRead, false}, true, ""},
      {{ChartStatus::kRead, true}, true, "warning: long name cut (line 1)\n"},
      {{ChartStatus::kOpenError, false}, false, "unable to open c.txt\n"},
      {{ChartStatus::kNoName, false},
       false,
       "Unable to find person's name in chart c.txt.\nIs it an Astrolog v5.30 compatible chart?\n"},
      {{ChartStatus::kReadError, true},
       false,
       "warning: long name cut (line 1)\nunable to read c.txt\n"},
  };
  for (const Case& c : cases) {
    // A fresh console for each case keeps earlier messages out of the comparison.
    testing::CapturedConsole console;
    EXPECT_EQ(ReportChart("c.txt", c.result, console.get()), c.usable);
    EXPECT_EQ(console.Text(), c.text);
  }
}

TEST(ReadMessagesTest, AppendOutcomes) {
  struct Case {
    AppendStatus status;
    bool appended;
    std::string text;
  } cases[] = {
      {AppendStatus::kAppended, true, ""},
      {AppendStatus::kOpenError, false, "unable to open p.dat for writing\n"},
      {AppendStatus::kWriteError, false, "unable to write p.dat\n"},
  };
  for (const Case& c : cases) {
    testing::CapturedConsole console;
    EXPECT_EQ(ReportAppend("p.dat", c.status, console.get()), c.appended);
    EXPECT_EQ(console.Text(), c.text);
  }
}

}  // namespace
}  // namespace skyl::driver
