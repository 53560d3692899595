/*
 * Turns the text of an option's value into a checked number or set of sectors. Each parser looks
 * at the characters itself, converts them into a local variable, tests the range and assigns the
 * caller's result as the last step before returning "". A refused value therefore leaves whatever
 * default or earlier value the caller had. The character tests are needed because std::from_chars
 * alone accepts more than the options allow, such as "-0.5", "inf" or a number followed by other
 * text.
 */
#include "cli/option_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "chart/chart_details.h"
#include "cli/usage.h"

namespace skyl::cli {

// The limits are inclusive and also make up the message: with least 1 and most 10000, "007" gives
// 7 and "10001" is refused. Leading zeros are harmless, since the base is 10 throughout.
std::string ParseWholeNumber(std::string_view option, std::string_view value, std::uint64_t least,
                             std::uint64_t most, std::uint64_t& number) {
  const std::string problem =
      InvalidChoice(option, value,
                    "a whole number from " + std::to_string(least) + " to " + std::to_string(most));
  // Decimal digits alone: no sign, blank or base.
  if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
    return problem;
  }
  std::uint64_t read = 0;
  const char* const end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, read);
  // On overflow from_chars leaves read at 0 and reports only through error, so without that test
  // "18446744073709551616" would pass as 0 wherever least is 0.
  if (error != std::errc() || stop != end || read < least || read > most) return problem;
  number = read;
  return "";
}

std::string ParseConfidence(std::string_view value, double& level) {
  // A decimal number such as 0.95, .99 or 9.5e-1: no sign, no "inf" or
  // "nan".
  const std::string problem =
      InvalidChoice("confidence", value, "a number greater than 0 and less than 1");
  // Only the first character needs a look: it shuts out "-0.5", "inf" and "nan", which from_chars
  // would read. Anything wrong further on stops the conversion early and shows as stop != end, as
  // the 'x' does in "0x0.8".
  if (value.empty() || !(value[0] == '.' || (value[0] >= '0' && value[0] <= '9'))) return problem;
  double read = 0;
  const char* const end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, read);
  // Both limits are excluded. "1e-400" is too small for a double, and either the error or the 0
  // left in read refuses it.
  if (error != std::errc() || stop != end || !(read > 0 && read < 1)) return problem;
  level = read;
  return "";
}

std::string ParseColorRange(std::string_view value, double& range) {
  const std::string problem = InvalidChoice(
      "color-range", value, "0.25, or a whole or half number from 0.5 to 4, such as 2 or 1.5");
  // Decimal digits and at most one point: no sign, exponent, "inf" or "nan".
  bool point = false;
  // Set by the first digit, so that "" and "." are refused before the conversion. A second point,
  // as in "1.5.2", matches neither of the first two branches below and ends in the refusal.
  bool digit = false;
  for (const char c : value) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return problem;
    }
  }
  if (!digit) return problem;
  double read = 0;
  const char* const end = value.data() + value.size();
  // Doubling tells the halves: "1.5" gives 3, which equals its floor, while "1.25" gives 2.5
  // against 2 and is refused. 0.25 would fail that test too, hence its exception.
  const auto [stop, error] = std::from_chars(value.data(), end, read);
  // Halves and quarters are exact in binary: the tests below compare exactly.
  if (error != std::errc() || stop != end || read < 0.25 || read > 4 ||
      (read != 0.25 && read * 2 != std::floor(read * 2))) {
    return problem;
  }
  range = read;
  return "";
}

namespace {

// A number of digits alone (at most 999, which is out of range all the
// same); -1 when text is empty or holds anything else.
int WholeNumber(std::string_view text) {
  if (text.empty()) return -1;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    // The cap is applied at each digit, so the next step reaches 9999 at most and int cannot
    // overflow however long the text is.
    number = std::min(number * 10 + (c - '0'), 999);
  }
  return number;
}

}  // namespace

// Tries the names first, exactly as spelt, then reads a list. Items may overlap or come in any
// order, since their sectors are joined by OR: "12,10-11" and "10-12" give the same set.
std::string ParseKeySectors(std::string_view value, chart::SectorSet& sectors) {
  const std::string_view option = "key-sectors";
  for (const chart::NamedSectorSet& named : chart::kNamedSectorSets) {
    if (value == named.Name) {
      sectors = named.Sectors;
      return "";
    }
  }
  const auto invalid = [&](const std::string& reason) {
    return "invalid argument '" + std::string(value) + "' for '--" + std::string(option) +
           "': " + reason;
  };
  // A word is meant as a set's name.
  if (value.empty() || !(value[0] >= '0' && value[0] <= '9')) {
    return InvalidChoice(option, value,
                         "gauquelin, enlarged, plus, or sectors 1 to 36 such as 1-3,10-12");
  }
  // Collected apart from sectors, so that a fault in a late item, as in "1-3,40", leaves the
  // caller's set as it was.
  chart::SectorSet read = 0;
  std::string_view rest = value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // Splits at the first dash only: "1-2-3" becomes "1" and "2-3", and the dash left in the
    // second part makes WholeNumber return -1. "3-" fails likewise through its empty second part.
    // Without a dash, N is read as the range N-N.
    const std::size_t dash = item.find('-');
    const std::string_view first_text = item.substr(0, dash);
    const std::string_view last_text =
        dash == std::string_view::npos ? first_text : item.substr(dash + 1);
    const int first = WholeNumber(first_text);
    const int last = WholeNumber(last_text);
    if (first < 0 || last < 0) {
      return invalid("expected a sector N or a range N-M, comma-separated, such as 1-3,10-12");
    }
    // Both ends are known to be within 1 to 36, and then in order, before SectorRange is called.
    // The message quotes the text and not the number, because the number may have been capped:
    // "1000" is reported as 1000, not 999.
    for (const auto& [number, text] : {std::pair{first, first_text}, std::pair{last, last_text}}) {
      if (number < 1 || number > chart::kSectorCount) {
        return invalid("sector " + std::string(text) + " is outside 1 to 36");
      }
    }
    if (last < first) return invalid("the range " + std::string(item) + " is reversed");
    read |= chart::SectorRange(first, last);
    if (comma == std::string_view::npos) break;
    // After a trailing comma, as in "1-3,", rest is empty and the loop runs once more, so that the
    // empty item is refused.
    rest.remove_prefix(comma + 1);
  }
  // Tested on the joined set, so "1-18,19-36" is refused just as "1-36" is.
  if (read == chart::kAllSectors) {
    return invalid("every sector is a key sector, none is left to compare them with");
  }
  sectors = read;
  return "";
}

}  // namespace skyl::cli
