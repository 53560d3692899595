#include "driver/group_reading.h"

#include <charconv>
#include <system_error>

#include <sys/stat.h>

#include "driver/options.h"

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

std::string OptionHelp(std::string_view option, std::string_view words) {
  std::string help(option);
  std::size_t line = 0;  // where the last line starts
  bool first = true;
  while (!words.empty()) {
    const std::string_view word = words.substr(0, words.find(' '));
    words.remove_prefix(std::min(word.size() + 1, words.size()));
    if (!first && help.size() - line + 1 + word.size() > 79) {
      help += '\n';
      line = help.size();
      help.append(option.size(), ' ');
      first = true;
    }
    if (!first) help += ' ';
    help += word;
    first = false;
  }
  return help += '\n';
}

std::string ParseConfidence(std::string_view value, double& level) {
  // A decimal number such as 0.95, .99 or 9.5e-1, read as count reads its
  // --confidence: no sign, no "inf" or "nan".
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

std::string WithConditionHelp(std::string_view help) {
  const std::size_t status = std::min(help.rfind("\nExit status:"), help.size());
  std::string text(help.substr(0, status + 1));
  text += kConditionHelp;
  text += help.substr(status);
  return text;
}

}  // namespace skyl::driver
