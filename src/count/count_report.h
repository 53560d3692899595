// What a count's output formats are written from: the groups as the user gave
// them and as they were read, and the analysed result; with the texts that
// more than one format says.
#ifndef SKYL_COUNT_COUNT_REPORT_H_
#define SKYL_COUNT_COUNT_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "count/counts.h"
#include "count/statistics.h"

namespace skyl::count {

// A group as the user gave it and as it was read.
struct GroupDescription {
  std::vector<std::string> Patterns;
  std::vector<std::string> Files;  // the matches, in load order
  GroupTally Tally;
  // The conditions that its records were selected by (--where or
  // --control-where), as given; none: every record.
  std::vector<std::string> Where = {};
  std::uint64_t Bytes = 0;  // the files' sizes as listed, in all
  // For a count over houses or sectors: what the counted records that know
  // none are without ("houses", "sectors"), and how many they are; empty
  // for every other count, whose lines stay as they were.
  std::string_view WithoutWhat = {};
  std::uint64_t Without = 0;
};

struct CountReport {
  GroupDescription Group;
  bool HasControl = false;
  GroupDescription Control;  // empty without a control
  bool Unique = false;       // duplicates were left out of the counts
  // The records of the control that are also in the group were counted in
  // it (else they were left out of it).
  bool KeepOverlap = false;
  // The file of the given proportions, as named; empty for none (then the
  // baseline is uniform or the control's).
  std::string ExpectedFile;
  // The heatmap's colour scale: log2 O/E at full red (--color-range).
  double ColorRange = 1.0;
  CountResult Result;
};

// The sectors of a set as ranges: "1-3, 10-12".
std::string SectorSetText(chart::SectorSet sectors);

// Why a uniform baseline is weak, for a grouping of the signs, the houses
// or the sectors.
inline constexpr std::string_view kSignsWeak = "planets do not cross the signs evenly";
inline constexpr std::string_view kHousesWeak =
    "houses differ in size away from the equator and births follow the hour of the day";
inline constexpr std::string_view kSectorsWeak =
    "births follow the hour of the day, and a planet's rising the season and the place";
constexpr std::string_view WhyWeak(chart::Grouping by) {
  switch (chart::ScaleOf(by)) {
    case chart::GroupingScale::kHouses:
      return kHousesWeak;
    case chart::GroupingScale::kSectors:
      return kSectorsWeak;
    case chart::GroupingScale::kSigns:
      break;
  }
  return kSignsWeak;
}

// Where the marks that --uniform asks for would be valid.
inline constexpr std::string_view kSignsValid = "planets cross the signs evenly";
inline constexpr std::string_view kHousesValid =
    "houses are of one size and births keep to no hour";
inline constexpr std::string_view kSectorsValid =
    "births keep to no hour and planets rise at any hour alike";
constexpr std::string_view WhereValid(chart::Grouping by) {
  switch (chart::ScaleOf(by)) {
    case chart::GroupingScale::kHouses:
      return kHousesValid;
    case chart::GroupingScale::kSectors:
      return kSectorsValid;
    case chart::GroupingScale::kSigns:
      break;
  }
  return kSignsValid;
}

// The uniform baseline in the words of each grouping: "uniform, N/12 per
// sign; a weak one: ...", and for the key sectors their shares; marked, what
// --uniform's marks need ("--uniform marks: valid only where ...").
std::string UniformNote(chart::Grouping by, chart::SectorSet key_sectors, bool marked = false);
// The expected counts of the uniform baseline alone: "N/12 per sign", "6/36
// of N in the key sectors 1-3, 10-12 and 30/36 in the others".
std::string UniformShares(chart::Grouping by, chart::SectorSet key_sectors);
inline constexpr std::string_view kUniformNote =
    "uniform, N/12 per sign; a weak one: planets do not cross the signs evenly";
// Why nothing is marked against the uniform baseline without --uniform.
inline constexpr std::string_view kUnmarkedUniform =
    "uniform baseline: no cell is marked; compare with --control or --expected";
// Why a planet whose expected counts are low is not marked without
// simulations.
inline constexpr std::string_view kLowExpectedUnmarked =
    "not marked: expected counts below 5; --simulate gives a valid p";
inline constexpr std::string_view kControlNote = "control, E = N x C_ps / C_p";
// A level of another grouping than the signs is l.
inline constexpr std::string_view kControlLevelNote = "control, E = N x C_pl / C_p";

// With given proportions: "given proportions from FILE, E = N x P_ps" (P_pl
// for a level of another grouping than the signs).
inline std::string GivenNote(chart::Grouping by, std::string_view file) {
  return "given proportions from " + std::string(file) +
         (by == chart::Grouping::kSign ? ", E = N x P_ps" : ", E = N x P_pl");
}

constexpr std::string_view ControlNote(chart::Grouping by) {
  return by == chart::Grouping::kSign ? kControlNote : kControlLevelNote;
}

// The baseline as the text's "baseline:" line and JSON's baseline_note say it.
inline std::string BaselineNote(const CountReport& report) {
  const CountResult& result = report.Result;
  switch (result.Base) {
    case Baseline::kGiven:
      return GivenNote(result.By, report.ExpectedFile);
    case Baseline::kControl:
      return std::string(ControlNote(result.By));
    case Baseline::kUniform:
      break;
  }
  return UniformNote(result.By, result.KeySectors, result.Marked);
}

// Why a planet was not tested, over the levels of by; empty for one that was.
std::string_view NotTestedReason(PlanetTest test, chart::Grouping by = chart::Grouping::kSign);

// What the group lines say of the records that know no house or sector,
// for a grouping of those ("houses", "sectors"); empty for the signs'.
constexpr std::string_view WithoutWord(chart::Grouping by) {
  switch (chart::ScaleOf(by)) {
    case chart::GroupingScale::kHouses:
      return "houses";
    case chart::GroupingScale::kSectors:
      return "sectors";
    case chart::GroupingScale::kSigns:
      break;
  }
  return "";
}

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNT_REPORT_H_
