#include "cli/options.h"

#include <utility>

namespace skyl::cli {

std::string ParseArguments(std::span<const char* const> args, std::span<const OptionEntry> table,
                           ParsedArguments& parsed) {
  parsed = ParsedArguments{};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.Operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::string_view body = arg.substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      // The exact name, or the one long option that it abbreviates.
      int found = -1;
      std::string candidates;
      int prefixed = 0;
      for (std::size_t s = 0; s < table.size(); ++s) {
        if (table[s].Long == name) {
          found = static_cast<int>(s);
          break;
        }
        if (!name.empty() && table[s].Long.starts_with(name)) {
          if (prefixed++ == 0) found = static_cast<int>(s);
          candidates += " '--" + std::string(table[s].Long) + "'";
        }
      }
      if (found < 0) return "unrecognized option '" + std::string(arg) + "'";
      if (prefixed > 1 && table[static_cast<std::size_t>(found)].Long != name) {
        return "option '" + std::string(arg.substr(0, 2 + name.size())) +
               "' is ambiguous; possibilities:" + candidates;
      }
      const OptionEntry& entry = table[static_cast<std::size_t>(found)];
      std::string_view value;
      if (equals != std::string_view::npos) {
        if (!entry.TakesValue) {
          return "option '--" + std::string(entry.Long) + "' doesn't allow an argument";
        }
        value = body.substr(equals + 1);
      } else if (entry.TakesValue) {
        if (i + 1 == args.size()) {
          return "option '--" + std::string(entry.Long) + "' requires an argument";
        }
        value = args[++i];
      }
      parsed.Options.push_back({table[static_cast<std::size_t>(found)].Meaning, value});
      continue;
    }
    // A bundle of short options; one that takes a value takes the rest.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      int found = -1;
      for (std::size_t s = 0; s < table.size(); ++s) {
        if (table[s].Short != '\0' && table[s].Short == arg[at]) found = static_cast<int>(s);
      }
      if (found < 0) return std::string("invalid option -- '") + arg[at] + "'";
      if (!table[static_cast<std::size_t>(found)].TakesValue) {
        parsed.Options.push_back({table[static_cast<std::size_t>(found)].Meaning, {}});
        continue;
      }
      std::string_view value = arg.substr(at + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          return std::string("option requires an argument -- '") + arg[at] + "'";
        }
        value = args[++i];
      }
      parsed.Options.push_back({table[static_cast<std::size_t>(found)].Meaning, value});
      break;
    }
  }
  return "";
}

namespace {

constexpr OptionEntry kCount[] = {
    {"by", '\0', true, Option::kBy},
    {"color-range", '\0', true, Option::kColorRange},
    {"confidence", '\0', true, Option::kConfidence},
    {"control", '\0', true, Option::kControl},
    {"control-where", '\0', true, Option::kControlWhere},
    {"expected", '\0', true, Option::kExpected},
    {"format", '\0', true, Option::kFormat},
    {"key-sectors", '\0', true, Option::kKeySectors},
    {"keep-duplicates", '\0', false, Option::kKeepDuplicates},
    {"keep-overlap", '\0', false, Option::kKeepOverlap},
    {"seed", '\0', true, Option::kSeed},
    {"simulate", '\0', true, Option::kSimulate},
    {"uniform", '\0', false, Option::kUniform},
    {"unique", '\0', false, Option::kUnique},
    {"where", '\0', true, Option::kWhere},
    {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};
constexpr OptionEntry kExport[] = {
    {"format", '\0', true, Option::kFormat},
    {"unique", '\0', false, Option::kUnique},
    {"where", '\0', true, Option::kWhere},
    {"wide", '\0', false, Option::kWide},
    {"key-sectors", '\0', true, Option::kKeySectors},
    {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};
constexpr OptionEntry kSelect[] = {
    {"unique", '\0', false, Option::kUnique},
    {"where", '\0', true, Option::kWhere},
    {"key-sectors", '\0', true, Option::kKeySectors},
    {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};
constexpr OptionEntry kAspects[] = {
    {"pairs", '\0', true, Option::kPairs},
    {"aspects", '\0', true, Option::kAspects},
    {"orb", '\0', true, Option::kOrb},
    {"orbs", '\0', true, Option::kOrbs},
    {"control", '\0', true, Option::kControl},
    {"where", '\0', true, Option::kWhere},
    {"control-where", '\0', true, Option::kControlWhere},
    {"key-sectors", '\0', true, Option::kKeySectors},
    {"unique", '\0', false, Option::kUnique},
    {"keep-duplicates", '\0', false, Option::kKeepDuplicates},
    {"keep-overlap", '\0', false, Option::kKeepOverlap},
    {"confidence", '\0', true, Option::kConfidence},
    {"format", '\0', true, Option::kFormat},
    {"color-range", '\0', true, Option::kColorRange},
    {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};
constexpr OptionEntry kCrosstab[] = {
    {"rows", '\0', true, Option::kRows},
    {"cols", '\0', true, Option::kCols},
    {"control", '\0', true, Option::kControl},
    {"where", '\0', true, Option::kWhere},
    {"control-where", '\0', true, Option::kControlWhere},
    {"key-sectors", '\0', true, Option::kKeySectors},
    {"unique", '\0', false, Option::kUnique},
    {"keep-duplicates", '\0', false, Option::kKeepDuplicates},
    {"keep-overlap", '\0', false, Option::kKeepOverlap},
    {"confidence", '\0', true, Option::kConfidence},
    {"format", '\0', true, Option::kFormat},
    {"color-range", '\0', true, Option::kColorRange},
    {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};

constexpr OptionEntry kShuffle[] = {
    {"copies", '\0', true, Option::kCopies}, {"recouple", '\0', true, Option::kRecouple},
    {"seed", '\0', true, Option::kSeed},     {"where", '\0', true, Option::kWhere},
    {"output", 'o', true, Option::kOutput},  {"help", 'h', false, Option::kHelp},
};

}  // namespace

const std::span<const OptionEntry> kCountOptions = kCount;
const std::span<const OptionEntry> kExportOptions = kExport;
const std::span<const OptionEntry> kSelectOptions = kSelect;
const std::span<const OptionEntry> kAspectsOptions = kAspects;
const std::span<const OptionEntry> kCrosstabOptions = kCrosstab;
const std::span<const OptionEntry> kShuffleOptions = kShuffle;

std::string ParseDataOptions(std::span<const char* const> args, std::span<const OptionEntry> table,
                             DataOptions& options) {
  options = DataOptions{};
  ParsedArguments parsed;
  std::string problem = ParseArguments(args, table, parsed);
  if (!problem.empty()) return problem;
  for (const ParsedOption& option : parsed.Options) {
    switch (option.Meaning) {
      case Option::kWhere:
        options.Wheres.push_back(option.Value);
        break;
      case Option::kControl:
        options.Controls.push_back(option.Value);
        break;
      case Option::kControlWhere:
        options.ControlWheres.push_back(option.Value);
        break;
      case Option::kUnique:
        options.Unique = true;
        break;
      case Option::kFormat:
        options.Format = option.Value;
        break;
      case Option::kOutput:
        options.Output = option.Value;
        break;
      case Option::kHelp:
        options.Help = true;
        break;
      default:
        options.Own.push_back(option);
        break;
    }
  }
  options.Operands = std::move(parsed.Operands);
  return "";
}

std::optional<std::string_view> LastValue(const DataOptions& options, Option meaning) {
  std::optional<std::string_view> value;
  for (const ParsedOption& option : options.Own) {
    if (option.Meaning == meaning) value = option.Value;
  }
  return value;
}

std::vector<std::string_view> AllValues(const DataOptions& options, Option meaning) {
  std::vector<std::string_view> values;
  for (const ParsedOption& option : options.Own) {
    if (option.Meaning == meaning) values.push_back(option.Value);
  }
  return values;
}

}  // namespace skyl::cli
