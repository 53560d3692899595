#include "text/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/reference_models.h"
#include "testing/test_util.h"

namespace skyl::text {
namespace {

template <class Lines>
std::vector<std::string> Pieces(Lines& reader, std::size_t limit) {
  std::vector<std::string> pieces;
  std::string_view piece;
  while (ReadLinePiece(reader, limit, piece)) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> TextPieces(std::string_view text, std::size_t limit) {
  LineCursor cursor;
  OpenTextLines(cursor, text);
  return Pieces(cursor, limit);
}

TEST(LineReaderTest, SplitsLinesAsATextStreamDoes) {
  using V = std::vector<std::string>;
  using namespace std::string_literals;
  // A buffer of 10 bytes holds pieces of at most 9 characters, line feed included.
  struct Case {
    std::string input;
    V pieces;
  } cases[] = {
      {"", {}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"\n\n", {"", ""}},
      {"crlf\r\nnext\r\n", {"crlf", "next"}},
      {"cr\r\r\n", {"cr\r"}},        // only the carriage return before the line feed goes
      {"lone\rcr\n", {"lone\rcr"}},  // elsewhere it is an ordinary character
      {"end\r", {"end\r"}},
      {"ab\0cd\nef\n"s, {"ab", "ef"}},  // a NUL ends the piece's text
      {"12345678\n", {"12345678"}},
      {"123456789\n", {"123456789", ""}},  // the line feed comes as a piece of its own
      {"12345678\r\n", {"12345678"}},      // the limit counts after the carriage return goes
      {"123456789\r\n", {"123456789", ""}},
      {"12345678901234567890x\n", {"123456789", "012345678", "90x"}},
      {"123456789\0ab\n"s, {"123456789", ""}},
      {"1234\0"
       "6789ab\n"s,
       {"1234", "ab"}},  // the NUL does not move the piece's end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextPieces(c.input, 10), c.pieces) << "input '" << c.input << "'";
  }
}

TEST(LineReaderTest, FileAndMemoryReadAlikeOnRandomInput) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', ' '};
  testing::TempDir dir;
  for (int round = 0; round < 20; ++round) {
    std::string input;
    const std::size_t size = round < 10 ? random() % 300 : 150000 + random() % 1000;
    for (std::size_t i = 0; i < size; ++i) {
      // Long runs without line ends cross the reader's buffer boundaries.
      input += alphabet[random() % (round % 2 == 0 ? 6 : 3)];
    }
    const std::size_t limit = round % 3 == 0 ? 200 : 100;
    const std::vector<std::string> expected = testing::TextModePieces(input, limit);
    EXPECT_EQ(TextPieces(input, limit), expected) << "round " << round;

    const std::string path = dir / "input";
    testing::WriteFile(path, input);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto reader = std::make_unique<FileLineReader>();
    OpenFileLines(*reader, fd);
    EXPECT_EQ(Pieces(*reader, limit), expected) << "round " << round;
    EXPECT_EQ(reader->Error, 0);
    ::close(fd);
  }
}

TEST(LineReaderTest, ReportsAFailedRead) {
  testing::TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY);  // reading a directory fails
  ASSERT_GE(fd, 0);
  auto reader = std::make_unique<FileLineReader>();
  OpenFileLines(*reader, fd);
  std::string_view piece;
  EXPECT_FALSE(ReadLinePiece(*reader, 100, piece));
  EXPECT_EQ(reader->Error, EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace skyl::text
