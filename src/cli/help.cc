/*
 * Assembles a command's help text from its table of options. CommandHelp passes each option to
 * EntryHelp, which lays out the spelling, has WithFormats fill in the placeholders of the words,
 * and leaves the wrapping to OptionHelp. Each step returns a new string and keeps no state between
 * calls. The text on conditions is a constant, added as it stands when the table has an option
 * named "where".
 */
#include "cli/help.h"

#include <algorithm>

namespace skyl::cli {

// Not passed through OptionHelp, so its lines must be kept within the width by hand. The last one
// has to end in a newline, since CommandHelp adds a single further one to make the blank line
// after it.
const std::string_view kConditionHelp =
    "A condition EXPR tells of the positions of a record:\n"
    "  POINT in SET                 the point's position is known and in SET\n"
    "  POINT retrograde             known and marked R (direct: known, not R)\n"
    "  POINT known                  the record has a position for the point\n"
    "  count(POINTS in SET) CMP N   how many of POINTS are known and in SET\n"
    "joined with not, and, or (binding in that order) and parentheses. A POINT is\n"
    "a planet, Sun to Poseido, or Node, Ascendant, Midheaven; POINTS a list (Sun,\n"
    "Moon), a range (Sun..Saturn) or all (the 19 planets); SET a list of signs\n"
    "(Aries or Ari), elements (fire, earth, air, water), modalities (cardinal,\n"
    "fixed, mutable) or polarities (positive, negative); or of a datafile of 'read\n"
    "--full' house LIST or sector LIST (LIST: N or N-M, comma-separated; houses 1\n"
    "to 12, sectors 1 to 36), angular, succedent, cadent, or key sectors (those\n"
    "of --key-sectors SET: gauquelin, the default, enlarged, plus or a LIST); a\n"
    "point without a house or sector is in none. CMP is one of = != < <= > >=; N\n"
    "up to 9 digits. Case does not matter. For example:\n"
    "  --where 'Mars in fire'               Mars in a fire sign\n"
    "  --where 'count(all in water) >= 4'   four or more points in water signs\n"
    "  --where 'Mars in sector 1-3, 10-12'  Mars just past rising or culmination\n"
    "  --where 'Sun in Leo and not Moon known' --where 'Saturn retrograde'\n";

// Fills each line with as many words as fit. The variable first means that the current line has no
// word yet: such a word gets no blank before it and is placed whatever its length, so an overlong
// word neither loops nor leaves an empty line.
std::string OptionHelp(std::string_view option, std::string_view words) {
  std::string help(option);
  std::size_t line = 0;  // where the last line starts
  bool first = true;
  while (!words.empty()) {
    const std::string_view word = words.substr(0, words.find(' '));
    // Drops the word and the blank after it. The last word has no such blank, and removing more
    // than the view holds would be undefined, hence the minimum.
    words.remove_prefix(std::min(word.size() + 1, words.size()));
    // The 1 is the blank before the word. With 77 columns filled, "and" would need 77 + 1 + 3 = 81
    // and goes to the next line.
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

namespace {

// words with each {NAME} of formats put in.
std::string WithFormats(std::string_view words, const FormatWords& formats) {
  std::string text;
  for (;;) {
    const std::size_t open = words.find('{');
    text += words.substr(0, open);
    if (open == std::string_view::npos) return text;
    // Brings the brace to the front, where the tests below expect it. Text put in for a
    // placeholder goes to the result and is not searched for braces again.
    words.remove_prefix(open);
    if (words.starts_with("{formats}")) {
      text += formats.Choices;
      words.remove_prefix(9);
    } else if (words.starts_with("{extensions}")) {
      text += formats.Extensions;
      words.remove_prefix(12);
    } else {
      // Takes the brace alone, so that the loop moves on and the next pass copies what follows it
      // as plain text.
      text += '{';
      words.remove_prefix(1);
    }
  }
}

}  // namespace

std::string EntryHelp(const OptionName& name, std::string_view value_word, std::string_view words,
                      const FormatWords& formats) {
  std::string spelling = "  ";
  if (name.Short != '\0') {
    spelling += '-';
    spelling += name.Short;
    spelling += ", ";
  }
  spelling += "--";
  spelling += name.Long;
  if (!value_word.empty()) {
    spelling += ' ';
    spelling += value_word;
  }
  std::string text;
  // The 1 keeps at least one blank before the words: a spelling of 20 columns still shares its
  // line, one of 21 does not.
  if (spelling.size() + 1 > kHelpColumn) {
    text = spelling + '\n';
    spelling.assign(kHelpColumn, ' ');
  } else {
    spelling.resize(kHelpColumn, ' ');
  }
  // Both branches leave spelling exactly kHelpColumn wide, which OptionHelp takes as the indent of
  // further lines. Placeholders are filled first because their text changes where lines break.
  return text + OptionHelp(spelling, WithFormats(words, formats));
}

std::string CommandHelp(const HelpText& text, std::span<const OptionDoc> options,
                        const FormatWords& formats) {
  // Usage ends its own last line, so this newline makes a blank one.
  std::string help = text.Usage + '\n';
  bool conditions = false;
  for (const OptionDoc& option : options) {
    help += EntryHelp(option.Name, option.ValueWord, option.Help, formats);
    conditions = conditions || option.Name.Long == "where";
  }
  // Skipped when empty, or two blank lines would follow each other.
  if (!text.Notes.empty()) help += '\n' + text.Notes;
  if (conditions) {
    help += '\n';
    help += kConditionHelp;
  }
  return help + '\n' + text.Status;
}

}  // namespace skyl::cli
