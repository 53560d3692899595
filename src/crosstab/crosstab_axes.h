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
#include "chart/points.h"
#include "chart/sign_groups.h"

namespace skyl::crosstab {

// The most levels a grouping has (decans).
inline constexpr int kMostLevels = 3 * chart::SignCount;

// One side of the table: a point and how its positions are grouped.
struct Axis {
  int Point = 0;  // index of the 22 points (chart/points.h)
  chart::Grouping By = chart::Grouping::kSign;
  // The key sectors of kKeySectors, as --key-sectors gives them.
  chart::SectorSet KeySectors = chart::kGauquelinSectors;

  friend bool operator==(const Axis&, const Axis&) = default;
};

struct CrosstabAxes {
  Axis Rows;
  Axis Cols;

  friend bool operator==(const CrosstabAxes&, const CrosstabAxes&) = default;
};

// Reads value, POINT[:GROUPING], given to option ("--rows" or "--cols"):
// POINT a point's name (chart::PointName), GROUPING a GroupingName, both in
// any case; without GROUPING, sign. Returns "" on success, else the usage
// error (without "skyl: "), and then axis is unchanged.
std::string ParseAxis(std::string_view option, std::string_view value, Axis& axis);

// Reads the values of --rows and --cols (nullopt for an option not given)
// into axes. Returns "" on success, else the first usage error in this
// order: --rows missing or invalid, --cols missing or invalid, the same point
// on both.
std::string ParseCrosstabAxes(std::optional<std::string_view> rows,
                              std::optional<std::string_view> cols, CrosstabAxes& axes);

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_AXES_H_
