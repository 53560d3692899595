// Byte texts made safe for data formats: CSV fields quoted as RFC 4180 needs,
// and JSON strings and XML text from texts that are bytes, not always valid
// UTF-8; and for messages, every byte of a user's input shown. The writers write into a caller's
// buffer with room for their longest result and return the end of what they wrote. No state: safe
// on any thread.
#ifndef SKYL_TEXT_ESCAPES_H_
#define SKYL_TEXT_ESCAPES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace skyl::text {

// Whether c continues a UTF-8 sequence (10xxxxxx) rather than begins one.
inline constexpr bool IsUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Whether field must be quoted in CSV: it holds a comma, a quote, a carriage
// return or a line feed.
bool CsvNeedsQuotes(std::string_view field);

// The length of the valid UTF-8 sequence that starts at bytes[at], or 0 when
// the byte there starts none (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

// Room that a CSV field or a JSON string of size bytes needs at most.
constexpr std::size_t CsvFieldMax(std::size_t size) {
  return 2 * size + 2;
}
constexpr std::size_t JsonStringMax(std::size_t size) {
  return 6 * size + 2;
}
// and XML text: "&quot;" for one byte.
constexpr std::size_t XmlTextMax(std::size_t size) {
  return 6 * size;
}

// Writes field as one CSV field: as it is, or quoted with its quotes doubled
// where CsvNeedsQuotes says so. Bytes are kept as they are.
char* WriteCsvField(char* out, std::string_view field);

// Writes bytes as a JSON string with its quotes: valid UTF-8 as it is, each
// byte that is not part of a valid UTF-8 sequence as U+FFFD, the quote, the
// backslash and the control characters below U+0020 escaped.
char* WriteJsonString(char* out, std::string_view bytes);

// Writes bytes as XML 1.0 character data, fit for an element and for an
// attribute in quotes of either kind: &, <, >, " and ' as entities, and as
// U+FFFD each character that XML 1.0 does not allow (the controls below U+0020
// but tab, line feed and carriage return; U+FFFE and U+FFFF) and each byte
// that is not part of a valid UTF-8 sequence (a surrogate among them).
char* WriteXmlText(char* out, std::string_view bytes);

// bytes as a message shows them: printable ASCII and valid UTF-8 as they
// are, a backslash as "\\", and as "\xHH" (lower-case hex) every other byte:
// the controls (ESC, CR, LF, NUL, ...), DEL, the C1 controls U+0080 to
// U+009F, and each byte of no valid UTF-8 sequence. So no byte of a user's
// input can move a terminal's cursor, end the message's line or cut it short.
std::string ShownInMessage(std::string_view bytes);

// The same, appended to out.
void AppendCsvField(std::string& out, std::string_view field);
void AppendJsonString(std::string& out, std::string_view bytes);
void AppendXmlText(std::string& out, std::string_view bytes);

}  // namespace skyl::text

#endif  // SKYL_TEXT_ESCAPES_H_
