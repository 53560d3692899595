/*
 * Stores the values of the shared options in CommonValues; ParseOptions calls these functions
 * through TakeShared, once for each time an option is given. Conditions and control patterns are
 * appended, flags are switched on, and the rest overwrite, so the last one given counts. Texts are
 * kept as views, so the command line's words must outlive the record.
 */
#include "cli/shared_options.h"

#include "cli/option_values.h"

namespace skyl::cli {

std::string TakeWhere(std::string_view value, CommonValues& values) {
  // Parsed once every option is read: --key-sectors may come after it.
  values.Wheres.push_back(value);
  return "";
}

std::string TakeControl(std::string_view value, CommonValues& values) {
  values.Controls.push_back(value);
  return "";
}

std::string TakeControlWhere(std::string_view value, CommonValues& values) {
  values.ControlWheres.push_back(value);
  return "";
}

// The value is ignored: ParseArguments records an empty one for an option that takes none.
// Repeating the flag changes nothing.
std::string TakeUnique(std::string_view, CommonValues& values) {
  values.Unique = true;
  return "";
}

std::string TakeKeepDuplicates(std::string_view, CommonValues& values) {
  values.KeepDuplicates = true;
  return "";
}

std::string TakeKeepOverlap(std::string_view, CommonValues& values) {
  values.KeepOverlap = true;
  return "";
}

std::string TakeConfidence(std::string_view value, CommonValues& values) {
  // Read into a local first, because an empty Confidence means that the option was not given and a
  // refused value must not fill it.
  double level = 0;
  std::string problem = ParseConfidence(value, level);
  if (problem.empty()) values.Confidence = level;
  return problem;
}

std::string TakeColorRange(std::string_view value, CommonValues& values) {
  double range = 0;
  std::string problem = ParseColorRange(value, range);
  if (problem.empty()) values.ColorRange = range;
  return problem;
}

std::string TakeKeySectors(std::string_view value, CommonValues& values) {
  // The field can be handed over directly, since ParseKeySectors assigns it only on success; until
  // then the default set stands.
  return ParseKeySectors(value, values.KeySectors);
}

std::string TakeFormat(std::string_view value, CommonValues& values) {
  // Checked against the command's formats by the road, which knows them.
  values.Format = value;
  return "";
}

std::string TakeOutput(std::string_view value, CommonValues& values) {
  values.Output = value;
  return "";
}

}  // namespace skyl::cli
