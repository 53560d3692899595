#include "cli/usage.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "text/escapes.h"
#include "text/format_registry.h"

namespace skyl::cli {

namespace {

// The usage message of a condition that cannot be parsed.
std::string ConditionProblem(std::string_view option, std::string_view text,
                             const where::ParseError& error) {
  return "--" + std::string(option) + " '" + std::string(text) + "': column " +
         std::to_string(error.Column) + ": " + error.Reason;
}

}  // namespace

int UsageError(std::FILE* err, std::string_view command, std::string_view message) {
  // The message holds the user's words (an option, a value, a condition):
  // each byte of them shown, none of them reaching the terminal as it is.
  const std::string shown = text::ShownInMessage(message);
  std::fprintf(err, "skyl: %s\nTry 'skyl %.*s --help'.\n", shown.c_str(),
               static_cast<int>(command.size()), command.data());
  return 2;
}

std::string InvalidChoice(std::string_view option, std::string_view value, std::string_view valid) {
  return "invalid argument '" + std::string(value) + "' for '--" + std::string(option) +
         "' (valid: " + std::string(valid) + ")";
}

std::string InvalidFormat(std::string_view value, std::string_view valid) {
  return InvalidChoice("format", value, valid);
}

std::string UnknownExtension(std::string_view output, std::string_view formats,
                             bool format_option) {
  const std::string extension(text::FileExtension(output));
  if (format_option) {
    return "unknown extension '" + extension + "' of '" + std::string(output) +
           "' (formats: " + std::string(formats) + "); use one, or --format";
  }
  return "unknown extension '" + extension + "' of '" + std::string(output) +
         "' (formats: " + std::string(formats) + ")";
}

std::string ParseConditions(std::string_view option, std::span<const std::string_view> texts,
                            where::Condition& condition) {
  condition = where::Condition{};
  for (const std::string_view text : texts) {
    where::Condition one;
    where::ParseError error;
    if (!where::ParseCondition(text, one, error)) return ConditionProblem(option, text, error);
    where::AndInto(condition, one);
  }
  return "";
}

std::string ParseConfidence(std::string_view value, double& level) {
  // A decimal number such as 0.95, .99 or 9.5e-1: no sign, no "inf" or
  // "nan".
  const std::string problem =
      InvalidChoice("confidence", value, "a number greater than 0 and less than 1");
  if (value.empty() || !(value[0] == '.' || (value[0] >= '0' && value[0] <= '9'))) return problem;
  double read = 0;
  const char* const end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, read);
  if (error != std::errc() || stop != end || !(read > 0 && read < 1)) return problem;
  level = read;
  return "";
}

std::string ParseColorRange(std::string_view value, double& range) {
  const std::string problem = InvalidChoice(
      "color-range", value, "0.25, or a whole or half number from 0.5 to 4, such as 2 or 1.5");
  // Decimal digits and at most one point: no sign, exponent, "inf" or "nan".
  bool point = false;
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
  const auto [stop, error] = std::from_chars(value.data(), end, read);
  // Halves and quarters are exact in binary: the tests below compare exactly.
  if (error != std::errc() || stop != end || read < 0.25 || read > 4 ||
      (read != 0.25 && read * 2 != std::floor(read * 2))) {
    return problem;
  }
  range = read;
  return "";
}

}  // namespace skyl::cli
