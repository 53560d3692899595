/*
 * Checks the options that data commands share and expands their file patterns into the run's
 * groups. The check yields parsed conditions or a usage message; the expansion reports its errors
 * to the run's stream.
 */
#include "driver/data_command.h"

#include <string_view>

#include "driver/group_reading.h"
#include "where/condition_texts.h"

namespace skyl::driver {

std::string CheckConditionsAndOperands(const cli::CommonValues& options, where::Condition& where,
                                       where::Condition& control_where) {
  std::string problem =
      where::ParseConditionTexts("where", options.Wheres, where, options.KeySectors);
  if (problem.empty()) {
    problem = where::ParseConditionTexts("control-where", options.ControlWheres, control_where,
                                         options.KeySectors);
  }
  if (!problem.empty()) return problem;
  // Reached only once both sets of conditions parse, so a malformed condition is reported before a
  // missing control or operand.
  if (!options.ControlWheres.empty() && options.Controls.empty()) {
    return "--control-where given without --control";
  }
  if (options.Operands.empty()) return "missing operand";
  return "";
}

bool ExpandDataInputs(DataRun& run) {
  const cli::CommonValues& options = run.Options;
  run.Group.Where.assign(options.Wheres.begin(), options.Wheres.end());
  run.Control.Where.assign(options.ControlWheres.begin(), options.ControlWheres.end());
  const std::string_view output = options.Output.value_or("");
  if (!ExpandGroup(options.Operands, output, run.Group, run.Err)) return false;
  // Without a control the group's success is enough; otherwise the control is expanded only after
  // the group succeeded.
  return !run.HasControl || ExpandGroup(options.Controls, output, run.Control, run.Err);
}

}  // namespace skyl::driver
