/*
 * Turns the command line of a data command into a DataOptions and words the messages for what
 * cannot be accepted. One generic parser walks the arguments against a table and records table
 * positions with values; ParseFrom then maps those positions onto fields, with each command seeing
 * only the tail of one shared table. The parsers here return an empty string for success and
 * otherwise the message. Condition texts are merely collected at first, and are parsed when
 * ParseConditions is called on them.
 */
#include "driver/options.h"

#include <optional>

#include "files/output_target.h"

namespace skyl::driver {

// Options and operands may be mixed in any order, each list keeping the order given. Parsing stops
// at the first problem, so parsed may then be partly filled.
std::string ParseArguments(std::span<const char* const> args, std::span<const OptionEntry> table,
                           ParsedArguments& parsed) {
  parsed = ParsedArguments{};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is too short to be an option and counts as an operand, as does everything after
    // "--".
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
      // Without '=', equals is npos and substr takes the whole body as the name.
      const std::string_view name = body.substr(0, equals);
      // The exact name, or the one long option that it abbreviates.
      int found = -1;
      std::string candidates;
      int prefixed = 0;
      for (std::size_t s = 0; s < table.size(); ++s) {
        // An exact name wins even when it also begins a longer one: "--control" ends the search
        // here, though "control-where" starts with it.
        if (table[s].Long == name) {
          found = static_cast<int>(s);
          break;
        }
        // The empty name of "--=x" would be a prefix of every entry, so it is kept from matching.
        if (!name.empty() && table[s].Long.starts_with(name)) {
          if (prefixed++ == 0) found = static_cast<int>(s);
          candidates += " '--" + std::string(table[s].Long) + "'";
        }
      }
      if (found < 0) return "unrecognized option '" + std::string(arg) + "'";
      // An exact match may come after several prefix matches, so their number alone does not prove
      // ambiguity. With the full data table, "--con" lists control and control-where.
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
        // "--output=" gives an empty value, which is accepted as given.
        value = body.substr(equals + 1);
      } else if (entry.TakesValue) {
        if (i + 1 == args.size()) {
          return "option '--" + std::string(entry.Long) + "' requires an argument";
        }
        // The next argument is taken whatever it looks like, so "--output --help" names "--help"
        // as the value; advancing i keeps it from being read again.
        value = args[++i];
      }
      parsed.Options.push_back({found, value});
      continue;
    }
    // A bundle of short options; one that takes a value takes the rest.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      int found = -1;
      for (std::size_t s = 0; s < table.size(); ++s) {
        // '\0' marks an entry that has no short form.
        if (table[s].Short != '\0' && table[s].Short == arg[at]) found = static_cast<int>(s);
      }
      if (found < 0) return std::string("invalid option -- '") + arg[at] + "'";
      if (!table[static_cast<std::size_t>(found)].TakesValue) {
        parsed.Options.push_back({found, {}});
        continue;
      }
      // "-ofile" gives "file" and "-ho file" gives h, then o with "file"; only an o at the end of
      // its bundle reaches for the next argument.
      std::string_view value = arg.substr(at + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          return std::string("option requires an argument -- '") + arg[at] + "'";
        }
        value = args[++i];
      }
      parsed.Options.push_back({found, value});
      break;
    }
  }
  return "";
}

namespace {

// Count's options, export's from kFormat on, select's from kWhere on.
enum DataOption { kBy, kControl, kControlWhere, kFormat, kWhere, kUnique, kOutput, kHelp };
// The entries must stand in the order of DataOption, because ParseFrom casts a position in this
// table to that enum.
constexpr OptionEntry kDataOptions[] = {
    {"by", '\0', true},     {"control", '\0', true}, {"control-where", '\0', true},
    {"format", '\0', true}, {"where", '\0', true},   {"unique", '\0', false},
    {"output", 'o', true},  {"help", 'h', false},
};

// Reads args with the table from first on.
std::string ParseFrom(std::span<const char* const> args, DataOption first, DataOptions& options) {
  options = DataOptions{};
  ParsedArguments parsed;
  // A problem anywhere is returned before any field is set, even when --help was also given.
  std::string problem = ParseArguments(args, std::span(kDataOptions).subspan(first), parsed);
  if (!problem.empty()) return problem;
  for (const ParsedOption& option : parsed.Options) {
    // Entry counts from the start of the subspan. For select, first is kWhere (4), so "--output"
    // is found at 2 and becomes 6, kOutput.
    switch (static_cast<DataOption>(option.Entry + static_cast<int>(first))) {
      case kBy:
        // A repeated single-valued option keeps its last value, while the control and where
        // options gather all of theirs.
        options.By = option.Value;
        break;
      case kControl:
        options.Controls.push_back(option.Value);
        break;
      case kControlWhere:
        options.ControlWheres.push_back(option.Value);
        break;
      case kWhere:
        options.Wheres.push_back(option.Value);
        break;
      case kUnique:
        options.Unique = true;
        break;
      case kFormat:
        options.Format = option.Value;
        break;
      case kOutput:
        options.Output = option.Value;
        break;
      case kHelp:
        options.Help = true;
        break;
    }
  }
  options.Operands = std::move(parsed.Operands);
  return "";
}

// The usage message of a condition that cannot be parsed.
std::string ConditionProblem(std::string_view option, std::string_view text,
                             const where::ParseError& error) {
  return "--" + std::string(option) + " '" + std::string(text) + "': column " +
         std::to_string(error.Column) + ": " + error.Reason;
}

}  // namespace

// Without with_control the table starts at kFormat, so "--by" and the control options are reported
// as unrecognized.
std::string ParseDataOptions(std::span<const char* const> args, bool with_control,
                             DataOptions& options) {
  return ParseFrom(args, with_control ? kBy : kFormat, options);
}

std::string ParseSelectOptions(std::span<const char* const> args, DataOptions& options) {
  return ParseFrom(args, kWhere, options);
}

// This text only describes the grammar; where::ParseCondition decides what is accepted, so the two
// must be changed together.
const std::string_view kConditionHelp =
    "A condition EXPR tells of the positions of a record:\n"
    "  POINT in SET                 the point's position is known and in SET\n"
    "  POINT retrograde             known and marked R (direct: known, not R)\n"
    "  POINT known                  the record has a position for the point\n"
    "  count(POINTS in SET) CMP N   how many of POINTS are known and in SET\n"
    "joined with not, and, or (binding in that order) and parentheses. A POINT is\n"
    "a planet, Sun to Poseido; POINTS a list (Sun, Moon), a range (Sun..Saturn) or\n"
    "all; SET a list of signs (Aries or Ari), elements (fire, earth, air, water),\n"
    "modalities (cardinal, fixed, mutable) or polarities (positive, negative); CMP\n"
    "one of = != < <= > >=; N up to 9 digits. Case does not matter. For example:\n"
    "  --where 'Mars in fire'               Mars in a fire sign\n"
    "  --where 'count(all in water) >= 4'   four or more points in water signs\n"
    "  --where 'Sun in Leo and not Moon known' --where 'Saturn retrograde'\n";

// Joins the texts with and, so that a repeated option narrows the condition. With no texts,
// condition stays as default-constructed; on a problem it holds the texts before the bad one.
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

std::string InvalidChoice(std::string_view option, std::string_view value, std::string_view valid) {
  return "invalid argument '" + std::string(value) + "' for '--" + std::string(option) +
         "' (valid: " + std::string(valid) + ")";
}

std::string InvalidFormat(std::string_view value, std::string_view valid) {
  return InvalidChoice("format", value, valid);
}

// Returns 0 only if Finish succeeds too, so help that could not be written out does not pass for
// success.
int PrintHelp(std::string_view help, std::FILE* err) {
  files::OutputTarget out;
  if (!out.Open(std::nullopt, err)) return 1;
  out.Write(help);
  return out.Finish(err) ? 0 : 1;
}

int UsageError(std::FILE* err, std::string_view command, std::string_view message) {
  // A string_view need not end in a null character, so each is printed with its length, which
  // printf takes as an int.
  std::fprintf(err, "skyl: %.*s\nTry 'skyl %.*s --help'.\n", static_cast<int>(message.size()),
               message.data(), static_cast<int>(command.size()), command.data());
  return 2;
}

}  // namespace skyl::driver
