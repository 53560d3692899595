#include "cli/usage.h"

#include "text/escapes.h"
#include "text/format_registry.h"

namespace skyl::cli {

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

}  // namespace skyl::cli
