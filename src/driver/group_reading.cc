#include "driver/group_reading.h"

#include <sys/stat.h>

namespace skyl::driver {

bool ExpandGroup(const std::vector<std::string_view>& patterns, std::string_view output,
                 count::GroupDescription& group, std::FILE* err) {
  group.Patterns.assign(patterns.begin(), patterns.end());
  return ExpandInputs(patterns, output, group.Files, err);
}

std::uint64_t FileBytes(const std::vector<std::string>& files) {
  std::uint64_t bytes = 0;
  for (const std::string& file : files) {
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      bytes += static_cast<std::uint64_t>(info.st_size);
    }
  }
  return bytes;
}

}  // namespace skyl::driver
