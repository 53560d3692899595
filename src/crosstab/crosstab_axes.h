// What a cross-tabulation counts: a point and a grouping of its positions for
// the rows, another for the columns, as --rows and --cols give them; the
// usage errors of those options, the names of the groupings and their levels,
// and the command's help. Pure functions, safe on any thread.
#ifndef SKYL_CROSSTAB_CROSSTAB_AXES_H_
#define SKYL_CROSSTAB_CROSSTAB_AXES_H_

#include <optional>
#include <string>
#include <string_view>

#include "chart/person.h"
#include "chart/sign_groups.h"

namespace skyl::crosstab {

// The most levels a grouping has (decans).
inline constexpr int kMostLevels = 3 * chart::SignCount;

// One side of the table: a point and how its positions are grouped.
struct Axis {
  int Point = 0;  // index in chart::PlanetNameTable
  chart::Grouping By = chart::Grouping::kSign;

  friend bool operator==(const Axis&, const Axis&) = default;
};

struct CrosstabAxes {
  Axis Rows;
  Axis Cols;

  friend bool operator==(const CrosstabAxes&, const CrosstabAxes&) = default;
};

// Reads value, POINT[:GROUPING], given to option ("--rows" or "--cols"):
// POINT a name of chart::PlanetNameTable, GROUPING a GroupingName, both in
// any case; without GROUPING, sign. Returns "" on success, else the usage
// error (without "skyl: "), and then axis is unchanged.
std::string ParseAxis(std::string_view option, std::string_view value, Axis& axis);

// Reads the values of --rows and --cols (nullopt for an option not given)
// into axes. Returns "" on success, else the first usage error in this
// order: --rows missing or invalid, --cols missing or invalid, the same point
// on both.
std::string ParseCrosstabAxes(std::optional<std::string_view> rows,
                              std::optional<std::string_view> cols, CrosstabAxes& axes);

// The help proposed for 'skyl crosstab --help', in the words and layout of
// count's; the lines of --format follow the command's registry of formats.
inline constexpr std::string_view kCrosstabHelp =
    "Usage: skyl crosstab --rows POINT[:GROUPING] --cols POINT[:GROUPING]\n"
    "                     [OPTION]... PATTERN...\n"
    "Cross-tabulate the people in the datafiles that the PATTERNs name by the\n"
    "positions of two points, counting those whose two positions are both known,\n"
    "and test whether the table differs from a control group's, or else from the\n"
    "table that independence of the two positions would give.\n"
    "\n"
    "  --rows POINT[:GROUPING]\n"
    "                     the point of the rows and the levels of its positions:\n"
    "                     sign (the default), element, modality, polarity or decan\n"
    "  --cols POINT[:GROUPING]\n"
    "                     the point of the columns, another than the rows'; both\n"
    "                     options must be given\n"
    "  --control PATTERN  add the datafiles of PATTERN to the control group (may be\n"
    "                     given more than once); expected counts then come from the\n"
    "                     control's own table\n"
    "  --where EXPR       count only the group's records for which EXPR holds (may\n"
    "                     be given more than once: all must hold)\n"
    "  --control-where EXPR\n"
    "                     the same for the control's records\n"
    "  --unique           leave out each record that is an exact duplicate (same\n"
    "                     name, same 19 entries) of an earlier record of its group:\n"
    "                     the default\n"
    "  --keep-duplicates  count each record that is an exact duplicate of an earlier\n"
    "                     record of its group as a record of its own\n"
    "  --keep-overlap     keep in the control its records that are also in the\n"
    "                     group (by default they are left out of it); with --control\n"
    "  --confidence LEVEL\n"
    "                     the level of the intervals, above 0 and below 1 (default\n"
    "                     0.95)\n"
    "  --format FORMAT    text (the default), csv, json or svg (a heatmap); with -o\n"
    "                     and no --format, an extension .txt, .csv, .json or .svg\n"
    "                     picks it\n"
    "  -o, --output FILE  write to FILE instead of standard output; FILE is replaced\n"
    "                     only once every byte is written\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "POINT is Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune,\n"
    "Pluto, Cupido, Hades, Zeus, Kronos, Apollon, Admetos, Vulkanus, Proserpina or\n"
    "Poseido, in any case. A PATTERN is a datafile name, or one with the wildcards\n"
    "* ? [...] in its last component, matching regular files in bytewise order;\n"
    "each pattern must match. Records are read as 'write' reads them; warnings and\n"
    "errors go to standard error.\n"
    "\n"
    "With a control, a cell's expected count is n x K_ij / K from the control's\n"
    "table, which holds for points that move together; per cell a two-proportion z\n"
    "test and Fisher's exact test, Bonferroni's correction over the cells tested\n"
    "and Benjamini-Hochberg's over the exact p values; for the table a chi-square\n"
    "test of homogeneity of the group and the control. Without one, expected counts\n"
    "come from the margins, as independence gives them, which is no null hypothesis\n"
    "for points that move together: per cell the adjusted residual as z, for the\n"
    "table a chi-square test of independence. Marked significant at alpha = 0.05\n"
    "after Bonferroni's correction (the exact test's with a control); against\n"
    "independence no cell of two of Sun, Mercury and Venus is marked, since they\n"
    "never stand more than 76 degrees apart.\n"
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
    "file, the output cannot be written or memory runs out; 2 on a usage error.\n";

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_AXES_H_
