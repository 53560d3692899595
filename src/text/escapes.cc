/*
 * Turns byte strings into CSV fields, JSON strings, XML text and printable message text. The Write
 * functions store through a raw pointer and return the position after the last byte, with no
 * bounds check and no closing NUL, so the caller must provide room for the longest result. The
 * Append functions make that room at the end of a string, write in place and cut the string back
 * to the returned position. For bytes from 0x80 up, the JSON, XML and message code relies on
 * Utf8SequenceLength to tell whole characters from malformed bytes.
 */
#include "text/escapes.h"

#include <cstring>

namespace skyl::text {

bool CsvNeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// A field that needs quotes can reach twice its length plus two: a lone quote becomes four quotes.
char* WriteCsvField(char* out, std::string_view field) {
  if (!CsvNeedsQuotes(field)) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!field.empty()) std::memcpy(out, field.data(), field.size());
    return out + field.size();
  }
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

// Gives 0 for a malformed or cut-off sequence. Positions past the end read as 0, which no
// continuation test accepts; at itself must be inside bytes, or that 0 would pass for a one-byte
// character.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF can only continue a character, and 0xC0 and 0xC1 could only start overlong forms.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return IsUtf8Continuation(byte(1)) ? 2 : 0;
  const unsigned second = byte(1);
  if (lead < 0xF0) {
    // The second byte alone rules out overlong forms (E0 9F BF would be U+07FF) and surrogates (ED
    // A0 80 would be U+D800).
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return second >= low && second <= high && IsUtf8Continuation(byte(2)) ? 3 : 0;
  }
  if (lead < 0xF5) {
    // F0 90 80 80 is U+10000, the first value needing four bytes, and F4 8F BF BF is U+10FFFF, the
    // last one allowed.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high && IsUtf8Continuation(byte(2)) &&
                   IsUtf8Continuation(byte(3))
               ? 4
               : 0;
  }
  return 0;
}

char* WriteJsonString(char* out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *out++ = static_cast<char>(c);
      ++at;
      continue;
    }
    if (c < 0x80) {
      *out++ = '\\';
      switch (c) {
        case '"':
        case '\\':
          *out++ = static_cast<char>(c);
          break;
        case '\b':
          *out++ = 'b';
          break;
        case '\f':
          *out++ = 'f';
          break;
        case '\n':
          *out++ = 'n';
          break;
        case '\r':
          *out++ = 'r';
          break;
        case '\t':
          *out++ = 't';
          break;
        default:
          std::memcpy(out, "u00", 3);
          out[3] = kHex[c >> 4];
          out[4] = kHex[c & 15];
          out += 5;
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) {
      // U+FFFD stands in for one bad byte only, so E2 41 gives the replacement and then A, not a
      // lost letter.
      std::memcpy(out, "\xEF\xBF\xBD", 3);
      out += 3;
      ++at;
    } else {
      std::memcpy(out, bytes.data() + at, length);
      out += length;
      at += length;
    }
  }
  *out++ = '"';
  return out;
}

namespace {

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

char* WriteXmlText(char* out, std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out = Put(out, "&amp;");
          break;
        case '<':
          out = Put(out, "&lt;");
          break;
        case '>':
          out = Put(out, "&gt;");
          break;
        case '"':
          out = Put(out, "&quot;");
          break;
        case '\'':
          out = Put(out, "&apos;");
          break;
        case '\t':
        case '\n':
        case '\r':
          *out++ = static_cast<char>(c);
          break;
        default:
          if (c < 0x20) {
            // XML 1.0 cannot hold these controls even as character references, so they are
            // replaced rather than escaped.
            out = Put(out, kReplacement);
          } else {
            *out++ = static_cast<char>(c);
          }
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) {
      out = Put(out, kReplacement);
      ++at;
      continue;
    }
    const std::string_view character = bytes.substr(at, length);
    // The two noncharacters at the end of the first plane are not XML.
    out = Put(
        out, character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF" ? kReplacement : character);
    at += length;
  }
  return out;
}

void AppendCsvField(std::string& out, std::string_view field) {
  // Kept as an offset because resize may move the buffer; for the same reason field must not view
  // out itself.
  const std::size_t start = out.size();
  out.resize(start + CsvFieldMax(field.size()));
  out.resize(static_cast<std::size_t>(WriteCsvField(out.data() + start, field) - out.data()));
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + JsonStringMax(bytes.size()));
  out.resize(static_cast<std::size_t>(WriteJsonString(out.data() + start, bytes) - out.data()));
}

void AppendXmlText(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + XmlTextMax(bytes.size()));
  out.resize(static_cast<std::size_t>(WriteXmlText(out.data() + start, bytes) - out.data()));
}

// Backslashes are doubled so that a literal \x in the input differs from an escaped byte. U+0080
// to U+009F are valid UTF-8 but control characters, so C2 85 comes out as \xc2\x85, one byte per
// turn of the loop.
std::string ShownInMessage(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  const auto escape = [&shown](unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    shown += "\\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 15];
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c == '\\') {
      shown += "\\\\";
      ++at;
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      ++at;
    } else if (const std::size_t length = c >= 0x80 ? Utf8SequenceLength(bytes, at) : 0;
               length != 0 && !(c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0)) {
      shown.append(bytes, at, length);
      at += length;
    } else {
      escape(c);
      ++at;
    }
  }
  return shown;
}

}  // namespace skyl::text
