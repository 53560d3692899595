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

// The baselines, in the words of each grouping (in the order of
// chart::Grouping).
inline constexpr std::string_view kUniformNotes[] = {
    "uniform, N/12 per sign; a weak one: planets do not cross the signs evenly",
    "uniform, N/4 per element; a weak one: planets do not cross the signs evenly",
    "uniform, N/3 per modality; a weak one: planets do not cross the signs evenly",
    "uniform, N/2 per polarity; a weak one: planets do not cross the signs evenly",
    "uniform, N/36 per decan; a weak one: planets do not cross the signs evenly",
};
inline constexpr std::string_view kUniformNote = kUniformNotes[0];
// The same, with the marks that --uniform asks for.
inline constexpr std::string_view kMarkedUniformNotes[] = {
    "uniform, N/12 per sign; --uniform marks: valid only where planets cross the signs evenly",
    "uniform, N/4 per element; --uniform marks: valid only where planets cross the signs evenly",
    "uniform, N/3 per modality; --uniform marks: valid only where planets cross the signs evenly",
    "uniform, N/2 per polarity; --uniform marks: valid only where planets cross the signs evenly",
    "uniform, N/36 per decan; --uniform marks: valid only where planets cross the signs evenly",
};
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

constexpr std::string_view UniformNote(chart::Grouping by, bool marked = false) {
  return (marked ? kMarkedUniformNotes : kUniformNotes)[static_cast<std::size_t>(by)];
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
  return std::string(UniformNote(result.By, result.Marked));
}

// Why a planet was not tested, over the levels of by; empty for one that was.
constexpr std::string_view NotTestedReason(PlanetTest test,
                                           chart::Grouping by = chart::Grouping::kSign) {
  constexpr std::string_view kTooFew[] = {
      "fewer than two signs hold a position",      "fewer than two elements hold a position",
      "fewer than two modalities hold a position", "fewer than two polarities hold a position",
      "fewer than two decans hold a position",
  };
  constexpr std::string_view kInZero[] = {
      "a position in a sign of proportion 0",     "a position in an element of proportion 0",
      "a position in a modality of proportion 0", "a position in a polarity of proportion 0",
      "a position in a decan of proportion 0",
  };
  constexpr std::string_view kOneGiven[] = {
      "fewer than two signs of positive proportion",
      "fewer than two elements of positive proportion",
      "fewer than two modalities of positive proportion",
      "fewer than two polarities of positive proportion",
      "fewer than two decans of positive proportion",
  };
  switch (test) {
    case PlanetTest::kTested:
      break;
    case PlanetTest::kNoPositions:
      return "no known position";
    case PlanetTest::kNoControlPositions:
      return "no known position in the control";
    case PlanetTest::kTooFewSigns:
      return kTooFew[static_cast<std::size_t>(by)];
    case PlanetTest::kNotGiven:
      return "no given proportions";
    case PlanetTest::kInZeroLevel:
      return kInZero[static_cast<std::size_t>(by)];
    case PlanetTest::kOneGivenLevel:
      return kOneGiven[static_cast<std::size_t>(by)];
  }
  return "";
}

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNT_REPORT_H_
