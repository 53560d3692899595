/*
 * Turns the parsed options into the rules for repeats and overlap, and a group's patterns into its
 * list of files and their total size, which ReadGroup later walks.
 */
#include "driver/group_reading.h"

#include <utility>

#include "files/pattern_search.h"

namespace skyl::driver {

std::string ParseGroupRules(const cli::CommonValues& options, GroupRules& rules) {
  const bool keep_duplicates = options.KeepDuplicates;
  if (keep_duplicates && options.Unique) {
    return "options '--unique' and '--keep-duplicates' cannot be used together";
  }
  // Unique stays on unless --keep-duplicates is given; --unique alone changes nothing.
  rules.Unique = !keep_duplicates;
  rules.KeepOverlap = options.KeepOverlap;
  // Without a control there is nothing to keep.
  if (rules.KeepOverlap && options.Controls.empty()) {
    return "option '--keep-overlap' requires '--control'";
  }
  return "";
}

bool ExpandGroup(const std::vector<std::string_view>& patterns, std::string_view output,
                 count::GroupDescription& group, std::FILE* err) {
  group.Patterns.assign(patterns.begin(), patterns.end());
  std::vector<files::InputFile> inputs;
  if (!ExpandInputs(patterns, output, inputs, err)) return false;
  // Summed while inputs is still whole: the loop below moves the paths out.
  group.Bytes = files::TotalSize(inputs);
  for (files::InputFile& input : inputs) group.Files.push_back(std::move(input.Path));
  return true;
}

}  // namespace skyl::driver
