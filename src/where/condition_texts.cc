/*
 * Parses a list of texts one by one and joins them into a single condition, stopping with a usage
 * message at the first that fails.
 */
#include "where/condition_texts.h"

namespace skyl::where {

namespace {

// The usage message of a condition that cannot be parsed.
std::string ConditionProblem(std::string_view option, std::string_view text,
                             const ParseError& error) {
  return "--" + std::string(option) + " '" + std::string(text) + "': column " +
         std::to_string(error.Column) + ": " + error.Reason;
}

}  // namespace

std::string ParseConditionTexts(std::string_view option, std::span<const std::string_view> texts,
                                Condition& condition, chart::SectorSet key_sectors) {
  // AndInto only narrows, so what the caller left in condition must go first; without texts it
  // stays empty and holds for every record.
  condition = Condition{};
  for (const std::string_view text : texts) {
    Condition one;
    ParseError error;
    if (!ParseCondition(text, one, error, key_sectors)) {
      return ConditionProblem(option, text, error);
    }
    AndInto(condition, one);
  }
  return "";
}

}  // namespace skyl::where
