// The lines of a record that `read --full` adds after the planet lines:
// birth data, house system and cusps, the three further points, houses and
// sectors (doc/datafile-format.md#the-full-listing). Every reader before them
// skips these lines, so they hold no record keyword, no planet name and no
// sign abbreviation in any case: their numbers are written without letters,
// and their texts escaped (a byte as a backslash and three octal digits) so
// that no such word stands in them. Plain functions; any thread.
#ifndef SKYL_DATAFILE_DETAIL_LINES_H_
#define SKYL_DATAFILE_DETAIL_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/chart_details.h"

namespace skyl::datafile {

// Every detail line begins with this character; no other line of the format
// does.
inline constexpr char kDetailMark = '+';

// The longest detail line, line feed not counted: every reader takes it in
// one piece.
inline constexpr std::size_t kDetailLineMax = 198;
// The most that the detail lines of one record take, line feeds included.
inline constexpr std::size_t kDetailLinesMax = 5 * (kDetailLineMax + 1);

// Appends text to out escaped: the backslash, the control bytes and the first
// letter of every record keyword, planet name and sign abbreviation in it (any
// case) as "\ooo"; with spaces_too, the space as well, so that the text is one
// field.
void AppendEscaped(std::string_view text, bool spaces_too, std::string& out);

// The reverse of AppendEscaped. Returns false, leaving out as it was, when a
// backslash is not followed by three octal digits of a byte.
bool AppendUnescaped(std::string_view text, std::string& out);

// Cuts details' place, never inside a UTF-8 character, so that its birth line
// is no longer than kDetailLineMax. Returns whether it had to.
bool FitDetailLines(chart::ChartDetails& details);

// Appends the detail lines of details, each with its line feed; none for
// what details do not know. details must fit (FitDetailLines).
void AppendDetailLines(const chart::ChartDetails& details, std::string& out);

enum class DetailStatus {
  kTaken,    // details now hold what the line says
  kUnknown,  // a mark and a word that this version does not know: skipped
  kDamaged,  // the line does not follow its form: skipped, details unchanged
};

// Takes a line that begins with kDetailMark into details. A later line of a
// kind replaces what an earlier one of the same kind gave.
DetailStatus TakeDetailLine(std::string_view line, chart::ChartDetails& details);

// The word after the mark of a detail line ("birth", ...), for messages.
std::string_view DetailLineWord(std::string_view line);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_DETAIL_LINES_H_
