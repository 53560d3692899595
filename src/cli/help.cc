#include "cli/help.h"

#include <algorithm>
#include <optional>

#include "files/output_target.h"

namespace skyl::cli {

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

const std::string_view kColorRangeHelp =
    "  --color-range L    the colours of the heatmap: full red at 2^L times the\n"
    "                     expected count or more, full blue at 1/2^L or fewer; L is\n"
    "                     0.25, or a whole or half number from 0.5 to 4 (default 1)\n";

std::string WithConditionHelp(std::string_view help) {
  const std::size_t status = std::min(help.rfind("\nExit status:"), help.size());
  std::string text(help.substr(0, status + 1));
  text += kConditionHelp;
  text += help.substr(status);
  return text;
}

std::string OptionHelp(std::string_view option, std::string_view words, std::size_t hang) {
  std::string help(option);
  std::size_t line = 0;  // where the last line starts
  bool first = true;
  while (!words.empty()) {
    const std::string_view word = words.substr(0, words.find(' '));
    words.remove_prefix(std::min(word.size() + 1, words.size()));
    if (!first && help.size() - line + 1 + word.size() > 79) {
      help += '\n';
      line = help.size();
      help.append(option.size() + hang, ' ');
      first = true;
    }
    if (!first) help += ' ';
    help += word;
    first = false;
  }
  return help += '\n';
}

int PrintHelp(std::string_view help, std::FILE* err) {
  files::OutputTarget out;
  if (!out.Open(std::nullopt, err)) return 1;
  out.Write(help);
  return out.Finish(err) ? 0 : 1;
}

}  // namespace skyl::cli
