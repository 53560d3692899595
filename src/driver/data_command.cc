#include "driver/data_command.h"

#include <optional>
#include <string_view>

#include "driver/group_reading.h"

namespace skyl::driver {

std::string KeySectorsOf(const cli::DataOptions& options, chart::SectorSet& sectors) {
  sectors = chart::kGauquelinSectors;
  const std::optional<std::string_view> value = cli::LastValue(options, cli::Option::kKeySectors);
  return value.has_value() ? cli::ParseKeySectors(*value, sectors) : "";
}

std::string CheckConditionsAndOperands(const cli::DataOptions& options, where::Condition& where,
                                       where::Condition& control_where) {
  chart::SectorSet key_sectors;
  std::string problem = KeySectorsOf(options, key_sectors);
  if (problem.empty()) problem = cli::ParseConditions("where", options.Wheres, where, key_sectors);
  if (problem.empty()) {
    problem =
        cli::ParseConditions("control-where", options.ControlWheres, control_where, key_sectors);
  }
  if (!problem.empty()) return problem;
  if (!options.ControlWheres.empty() && options.Controls.empty()) {
    return "--control-where given without --control";
  }
  if (options.Operands.empty()) return "missing operand";
  return "";
}

bool ExpandDataInputs(DataRun& run) {
  const cli::DataOptions& options = run.Options;
  run.Group.Where.assign(options.Wheres.begin(), options.Wheres.end());
  run.Control.Where.assign(options.ControlWheres.begin(), options.ControlWheres.end());
  const std::string_view output = options.Output.value_or("");
  if (!ExpandGroup(options.Operands, output, run.Group, run.Err)) return false;
  return !run.HasControl || ExpandGroup(options.Controls, output, run.Control, run.Err);
}

}  // namespace skyl::driver
