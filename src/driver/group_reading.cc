/*
 * Turns a group's patterns into the file list and byte total that ReadGroup later uses.
 */
#include "driver/group_reading.h"

#include <utility>

#include "files/pattern_search.h"

namespace skyl::driver {

bool ExpandGroup(const std::vector<std::string_view>& patterns, std::string_view output,
                 count::GroupDescription& group, std::FILE* err) {
  group.Patterns.assign(patterns.begin(), patterns.end());
  std::vector<files::InputFile> inputs;
  // On failure group already has its new Patterns, while Bytes and Files stay untouched.
  if (!ExpandInputs(patterns, output, inputs, err)) return false;
  group.Bytes = files::TotalSize(inputs);
  // Appends, whereas Patterns is replaced, so Files should start empty.
  for (files::InputFile& input : inputs) group.Files.push_back(std::move(input.Path));
  return true;
}

}  // namespace skyl::driver
