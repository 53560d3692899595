/*
 * Walks the words once from left to right and sorts each into an operand, a long option or a
 * bundle of short ones. An option whose value is not attached takes the next word by moving the
 * index on, whatever that word looks like, "--" included. Options are recorded by their index in
 * the table, so callers must look them up in a table of the same order. Operands and values are
 * views into the words of args, whose text must outlive parsed. On an error, parsed keeps what was
 * read up to then.
 */
#include "cli/options.h"

namespace skyl::cli {

std::string ParseArguments(std::span<const char* const> args, std::span<const OptionName> table,
                           ParsedArguments& parsed) {
  parsed = ParsedArguments{};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" and an empty word are operands. The length test also has to come before arg[1] is
    // read below.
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
      // An exact name ends the search and replaces an abbreviation found earlier, so "--control"
      // is never ambiguous beside "control-where", whichever comes first. Since prefixed may
      // already be above 1 by then, the test after the loop compares the name again.
      for (std::size_t s = 0; s < table.size(); ++s) {
        if (table[s].Long == name) {
          found = static_cast<int>(s);
          break;
        }
        // Every name starts with the empty one, so without this test "--=x" would abbreviate the
        // whole table.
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
      const OptionName& entry = table[static_cast<std::size_t>(found)];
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
      parsed.Options.push_back({static_cast<std::size_t>(found), value});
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
        parsed.Options.push_back({static_cast<std::size_t>(found), {}});
        continue;
      }
      // "-oy.csv" gives "y.csv", and "-ho z" gives help and then output with "z". An equals sign
      // is not special here: "-o=x" has the value "=x".
      std::string_view value = arg.substr(at + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          return std::string("option requires an argument -- '") + arg[at] + "'";
        }
        value = args[++i];
      }
      parsed.Options.push_back({static_cast<std::size_t>(found), value});
      break;
    }
  }
  return "";
}

}  // namespace skyl::cli
