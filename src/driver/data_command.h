// The one road of the data commands (count, export, select, aspects,
// crosstab): the options read with the command's table, the help, the format
// by name or by the output's extension, the conditions, the control rule, the
// operands, the inputs expanded (the output left out), the output opened
// before the long read, the command's own work, and the output finished, all
// under GuardMemory. A command gives only what is its own: its help, the
// checks of its own options, what it prepares before the inputs, and its
// body. Runs on the main thread; a body may hand work to its own workers.
#ifndef SKYL_DRIVER_DATA_COMMAND_H_
#define SKYL_DRIVER_DATA_COMMAND_H_

#include <algorithm>
#include <cstdio>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/usage.h"
#include "count/count_report.h"
#include "driver/command_table.h"
#include "driver/console.h"
#include "driver/memory_reserve.h"
#include "export/exporter.h"
#include "files/output_target.h"
#include "text/format_registry.h"
#include "text/keyword.h"
#include "where/condition.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs body, a data command's work, and returns its status; an allocation
// that fails anywhere in it ends the command with "skyl: out of memory" and
// status 1 instead of a crash.
template <typename Body>
int GuardMemory(std::FILE* err, Body&& body) {
  return EndOnLackOfMemory(err, "skyl: out of memory\n", body);
}

// The output as the sink of the record writers of export and select.
class TargetSink final : public exporting::ByteSink {
 public:
  explicit TargetSink(files::OutputTarget& target) : target_(target) {}
  void Write(std::string_view bytes) override { target_.Write(bytes); }

 private:
  files::OutputTarget& target_;
};

// What the road hands a command's body.
struct DataRun {
  const cli::CommonValues& Options;
  where::Condition Where;         // the --where values joined
  where::Condition ControlWhere;  // the --control-where values joined
  // The operands and their files, with the --where texts; the same of
  // --control and --control-where, left empty without --control.
  count::GroupDescription Group;
  count::GroupDescription Control;
  bool HasControl = false;
  files::OutputTarget& Out;
  std::FILE* Err;
  const work::RunPolicy& Policy;
};

// The usage errors that every data command tells alike, after its own
// checks: a condition that cannot be parsed, --control-where without
// --control, no operand. Returns "" and sets the conditions, or the message.
std::string CheckConditionsAndOperands(const cli::CommonValues& options, where::Condition& where,
                                       where::Condition& control_where);

// Expands the operands into run.Group and, with --control, its patterns into
// run.Control, leaving out the output. Returns false after the reason is
// printed.
bool ExpandDataInputs(DataRun& run);

// A data command as the road runs it. Command gives:
//   static constexpr std::string_view kName;       the command word
//   using Values = ...;                            its options' values, a
//                                                  cli::CommonValues and its own
//   static std::span<const cli::OptionEntry<Values>> Options();  its table
//   cli::HelpText Help() const;                    its help's own paragraphs
//   bool Run(DataRun&, const Format&);             its work, writing to Out;
//                                                  false after telling why
// and where it has them:
//   static const auto& Formats();                  its format registry
//   std::string CheckOwnOptions(const Values&);    the checks of its options
//                                                  taken together
//   bool Prepare(const Values&, FILE*);            before the inputs are read
//   void Done(FILE*);                              after the output is finished
// Without Formats, Run takes the DataRun alone, and the command may give the
// extensions that an output of its one format may have:
//   static constexpr std::array<std::string_view, N> kExtensions;
//   static constexpr std::string_view kExtensionsText;  "datafile .dat or .txt"
template <class Command>
int RunDataCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy);

// A data command's entries and its help, made from them, as its 'help' shows
// it. Throws std::bad_alloc.
template <class Command>
CommandDocs DataCommandDocs() {
  CommandDocs docs;
  docs.Options = cli::DocsOf(Command::Options());
  cli::FormatWords formats;
  if constexpr (requires { Command::Formats(); }) formats = cli::FormatWordsOf(Command::Formats());
  docs.Help = cli::CommandHelp(Command().Help(), docs.Options, formats);
  return docs;
}

namespace data_command_internal {

template <class Command>
constexpr bool kHasFormats = requires {
  Command::Formats();
};

template <class Command>
int Run(Command& command, std::span<const char* const> args, std::FILE* err,
        const work::RunPolicy& policy) {
  const std::string_view name = Command::kName;
  typename Command::Values options;
  const std::string problem = cli::ParseOptions(args, Command::Options(), options);
  if (!problem.empty()) return cli::UsageError(err, name, problem);
  if (options.Help) return PrintHelp(DataCommandDocs<Command>().Help, err);
  // A pointer to the command's format, or to nothing where it has none.
  const auto* format = [&] {
    if constexpr (kHasFormats<Command>) {
      return &*std::ranges::begin(Command::Formats());
    } else {
      return static_cast<const void*>(nullptr);
    }
  }();
  if constexpr (kHasFormats<Command>) {
    if (options.Format.has_value()) {
      format = text::FindFormat(Command::Formats(), *options.Format);
      if (format == nullptr) {
        return cli::UsageError(
            err, name,
            cli::InvalidFormat(*options.Format, text::FormatNames(Command::Formats(), ", ")));
      }
    }
  }
  if constexpr (requires { command.CheckOwnOptions(options); }) {
    const std::string own_problem = command.CheckOwnOptions(options);
    if (!own_problem.empty()) return cli::UsageError(err, name, own_problem);
  }
  where::Condition where;
  where::Condition control_where;
  const std::string usage = CheckConditionsAndOperands(options, where, control_where);
  if (!usage.empty()) return cli::UsageError(err, name, usage);
  // An output whose extension names no format of the command is refused
  // before anything is written: the user meant another format.
  if constexpr (kHasFormats<Command>) {
    if (options.Output.has_value() && !options.Format.has_value()) {
      format = text::FormatForFile(Command::Formats(), *options.Output);
      if (format == nullptr) {
        return cli::UsageError(
            err, name,
            cli::UnknownExtension(*options.Output, text::FormatsWithExtensions(Command::Formats()),
                                  true));
      }
    }
  } else if constexpr (requires { Command::kExtensions; }) {
    const std::string_view extension = text::FileExtension(options.Output.value_or(""));
    if (!extension.empty() &&
        std::ranges::none_of(Command::kExtensions, [&](std::string_view ours) {
          return text::EqualsNoCase(ours, extension);
        })) {
      return cli::UsageError(
          err, name, cli::UnknownExtension(*options.Output, Command::kExtensionsText, false));
    }
  }
  if constexpr (requires { command.Prepare(options, err); }) {
    if (!command.Prepare(options, err)) return 1;
  }

  files::OutputTarget out;
  DataRun run{.Options = options,
              .Where = std::move(where),
              .ControlWhere = std::move(control_where),
              .Group = {},
              .Control = {},
              .HasControl = !options.Controls.empty(),
              .Out = out,
              .Err = err,
              .Policy = policy};
  if (!ExpandDataInputs(run)) return 1;
  // Opened before the long read, so that an output that cannot be made
  // fails at once; a failed run removes the temporary file.
  if (!out.Open(options.Output, err)) return 1;
  bool done;
  if constexpr (kHasFormats<Command>) {
    done = command.Run(run, *format);
  } else {
    done = command.Run(run);
  }
  if (!done) {
    // A stream gets what the run made before it failed; a file stays as it
    // was.
    out.Abandon();
    return 1;
  }
  if (!out.Finish(err)) return 1;
  if constexpr (requires { command.Done(err); }) command.Done(err);
  return 0;
}

}  // namespace data_command_internal

template <class Command>
int RunDataCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy) {
  return GuardMemory(err, [&] {
    Command command;
    return data_command_internal::Run(command, args, err, policy);
  });
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_DATA_COMMAND_H_
