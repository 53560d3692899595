// read of every stream in testdata/ against a parse of the listings written
// on its own from their text (listing_reference.py): every record's name,
// planet lines and + lines, with and without --full, on several threads and
// with each listing read alone. Skipped where python3 is missing.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"

namespace skyl::driver {
namespace {

// The number of lines that hold "chart for": one a listing.
int ListingCount(const std::vector<std::string>& streams) {
  int count = 0;
  for (const std::string& stream : streams) {
    const std::string text = testing::ReadFile(stream);
    for (std::size_t at = text.find("chart for"); at != std::string::npos;
         at = text.find("chart for", text.find('\n', at))) {
      ++count;
    }
  }
  return count;
}

TEST_F(SkylTest, EveryStreamReadsAsAParseOfItsListingsOfItsOwn) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  const std::filesystem::path source = SKYL_SOURCE_DIR;
  std::vector<std::string> streams;
  for (const auto& entry : std::filesystem::directory_iterator(source / "testdata/streams")) {
    if (entry.path().extension() == ".txt") streams.push_back(entry.path().string());
  }
  std::sort(streams.begin(), streams.end());
  ASSERT_GE(streams.size(), 5u);
  // Real listings whose places and house system hold planet names and sign
  // abbreviations, which the + lines escape, and a house system of more
  // than one word.
  streams.push_back((source / "testdata/compat/keywords-sunshine.txt").string());
  streams.push_back((source / "testdata/compat/keywords-equal-mc.txt").string());
  std::vector<std::string> args = {(source / "src/driver/listing_reference.py").string(),
                                   SKYL_BINARY, dir_.path().string()};
  args.insert(args.end(), streams.begin(), streams.end());
  const testing::Outcome run = testing::Run("/usr/bin/python3", args, {.timeout_seconds = 600});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::to_string(ListingCount(streams)) + " listings in " +
                         std::to_string(streams.size()) + " streams read as parsed\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace skyl::driver
