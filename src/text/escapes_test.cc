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
      {"\xF4\x8F\xBF\xBFx", "\"\xF4\x8F\xBF\xBFx\""},  // the highest code point
  };
  for (const auto& c : kCases) {
    std::string out = "x";
    AppendJsonString(out, c.bytes);
    EXPECT_EQ(out, "x" + std::string(c.expected)) << c.bytes;
  }
}

}  // namespace
}  // namespace skyl::text
