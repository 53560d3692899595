#include "text/escapes.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::text {
namespace {

TEST(CsvFieldTest, QuotesOnlyWhereNeeded) {
  const struct {
    std::string_view field;
    std::string_view expected;
  } kCases[] = {
      {"Anna Lind", "Anna Lind"},
      {"", ""},
      {"Lind, Anna", "\"Lind, Anna\""},
      {"Anna \"Ann\" Lind", "\"Anna \"\"Ann\"\" Lind\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"tab\there \\ back", "tab\there \\ back"},
      {" spaced ", " spaced "},
      {"caf\xC3\xA9 \xFF\xFE", "caf\xC3\xA9 \xFF\xFE"},  // bytes kept as they are
  };
  for (const auto& c : kCases) {
    std::string out = "x";
    AppendCsvField(out, c.field);
    EXPECT_EQ(out, "x" + std::string(c.expected)) << c.field;
  }
}

TEST(JsonStringTest, EscapesAndReplacesBytesThatAreNotUtf8) {
  const struct {
    std::string_view bytes;
    std::string_view expected;
  } kCases[] = {
      {"Anna", "\"Anna\""},
      {"", "\"\""},
      {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"\t\r\n\b\f", "\"\\t\\r\\n\\b\\f\""},
      {std::string_view("\x01\x1f\x00", 3), "\"\\u0001\\u001f\\u0000\""},
      {"/\x7f", "\"/\x7f\""},  // DEL and the solidus need no escape
      // Valid sequences of two, three and four bytes, and the highest ones.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x9E", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x9E\""},
      {"\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
      // Each byte that belongs to no valid sequence becomes one U+FFFD.
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\x80", "\"\xEF\xBF\xBD\""},                                  // stray continuation
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
      {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong, 3 bytes
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xF4\x90\x80\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},              // cut short at the end
      {"\xE2\x82x", "\"\xEF\xBF\xBD\xEF\xBF\xBDx\""},            // cut short before x
      {"\xC3\t", "\"\xEF\xBF\xBD\\t\""},
      {"\xF4\x8F\xBF\xBFx", "\"\xF4\x8F\xBF\xBFx\""},  // the highest code point
  };
  for (const auto& c : kCases) {
    std::string out = "x";
    AppendJsonString(out, c.bytes);
    EXPECT_EQ(out, "x" + std::string(c.expected)) << c.bytes;
  }
}

TEST(XmlTextTest, EscapesAndReplacesWhatXmlDoesNotAllow) {
  const struct {
    std::string_view bytes;
    std::string_view expected;
  } kCases[] = {
      {"Anna", "Anna"},
      {"", ""},
      {"a<b&c>\"d'e", "a&lt;b&amp;c&gt;&quot;d&apos;e"},
      {"&amp;", "&amp;amp;"},
      // Tab, line feed and carriage return are XML; the other controls are not.
      {"\t\n\r", "\t\n\r"},
      {std::string_view("\x00\x01\x08\x0b\x0c\x1b\x1f", 7),
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"bell\a!", "bell\xEF\xBF\xBD!"},
      // DEL and the C1 controls are XML 1.0 characters.
      {"\x7f\xC2\x80\xC2\x85\xC2\x9F", "\x7f\xC2\x80\xC2\x85\xC2\x9F"},
      // U+FFFE and U+FFFF are not; each becomes one U+FFFD.
      {"x\xEF\xBF\xBEy", "x\xEF\xBF\xBDy"},
      {"x\xEF\xBF\xBFy", "x\xEF\xBF\xBDy"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Their neighbours and the other noncharacters are.
      {"\xEF\xBF\xBC\xEF\xBF\xBD", "\xEF\xBF\xBC\xEF\xBF\xBD"},                  // U+FFFC, U+FFFD
      {"\xEF\xB7\x90\xEF\xB7\xAF", "\xEF\xB7\x90\xEF\xB7\xAF"},                  // U+FDD0, U+FDEF
      {"\xF0\x9F\xBF\xBE\xF0\x9F\xBF\xBF", "\xF0\x9F\xBF\xBE\xF0\x9F\xBF\xBF"},  // U+1FFFE, U+1FFFF
      {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},                  // U+D7FF, U+E000
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // U+10000, U+10FFFF
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      // Surrogates written in UTF-8, and bytes that are not UTF-8: one U+FFFD a byte.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+D800
      {"\xED\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+DFFF
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong '/'
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xEF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut short
      {"\xC3<", "\xEF\xBF\xBD&lt;"},
  };
  for (const auto& c : kCases) {
    std::string out = "x";
    AppendXmlText(out, c.bytes);
    EXPECT_EQ(out, "x" + std::string(c.expected)) << c.bytes;
    EXPECT_LE(out.size() - 1, XmlTextMax(c.bytes.size())) << c.bytes;
  }
}

TEST(ShownInMessageTest, EveryByteThatCouldReachTheTerminalIsEscaped) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"Mars in fire", "Mars in fire"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {"\r\n\t", "\\x0d\\x0a\\x09"},
      {std::string("a\0b", 3), "a\\x00b"},  // a NUL cuts nothing short
      {"C:\\x1b", "C:\\\\x1b"},             // a backslash of the input is told apart
      {"\x7f", "\\x7f"},
      {"B\xC3\xA9lier \xE2\x82\xAC", "B\xC3\xA9lier \xE2\x82\xAC"},  // UTF-8 as it is
      {"\xC2\xA0", "\xC2\xA0"},                                      // U+00A0
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b"
       "2J"},                               // U+009B, a terminal's CSI
      {"\xFF\xE2\x82", "\\xff\\xe2\\x82"},  // no valid sequence, or one cut short
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownInMessage(c.bytes), c.shown) << c.shown;
  }
}

TEST(XmlTextTest, TheLongestResultFitsItsRoom) {
  // A quote is the longest escape: six bytes for one.
  const std::string quotes(50, '"');
  std::string room(XmlTextMax(quotes.size()), '\0');
  char* end = WriteXmlText(room.data(), quotes);
  EXPECT_EQ(end, room.data() + room.size());
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "&quot;";
  EXPECT_EQ(room, expected);
}

}  // namespace
}  // namespace skyl::text
