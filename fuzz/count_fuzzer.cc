// Any bytes as a datafile (and their first half as a control), counted as
// count counts them, must give the groups of write: the list that write
// loads, walked for every planet and sign code from 1 to 12. Duplicates and
// the overlap, counted or left out of the control, must be those of a plain
// comparison of names and entries. The analysis must give p values in [0, 1]
// that the corrections only raise, marks that follow their rules, ratio
// intervals that hold their ratios, and every format must hold; the CSV's
// counts must be the counts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "count/counts.h"
#include "count/formats.h"
#include "count/statistics.h"
#include "datafile/datafile_reader.h"
#include "datafile/record_reader.h"
#include "fuzz/fuzz_reference.h"
#include "lls/lls.h"
#include "text/line_reader.h"

namespace skyl::fuzz {
namespace {

using chart::PersonRecord;
using chart::PlanetCount;
using chart::SignCount;

// write's list of the records of text.
std::vector<PersonRecord> WriteList(std::string_view text) {
  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  SKYL_FUZZ_CHECK(list >= 0, "no list");
  text::LineCursor reader;
  text::OpenTextLines(reader, text);
  std::int32_t count = 0;
  // No warning sink is passed, as only the records matter here. Malformed text is no failure: any
  // input must end in kLoaded, perhaps with no records.
  const datafile::LoadStatus status = datafile::LoadDatafileLines(reader, list, count, nullptr);
  SKYL_FUZZ_CHECK(status == datafile::LoadStatus::kLoaded, "load status %d",
                  static_cast<int>(status));
  std::vector<PersonRecord> items;
  for (int more = lls::GoFirst(list); more == 1; more = lls::GoNext(list)) {
    items.emplace_back();
    // The copy goes straight into the new last element, so the vector keeps the list's order.
    lls::CopyCurrent(list, &items.back());
  }
  lls::DeleteList(list);
  return items;
}

// A record as the plain comparison sees it: the name up to its terminator
// and the bytes of the entries; and where the record has details, each of
// their fields, for count tells records whose details differ apart.
std::string Key(const PersonRecord& person, const chart::ChartDetails& details) {
  std::string key(person.PersonName, ::strnlen(person.PersonName, sizeof person.PersonName));
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(person.Planets), sizeof person.Planets);
  if (!chart::HasAnyDetail(details)) return key;
  const auto add = [&key](const auto& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  const chart::BirthData& birth = details.Birth;
  for (const bool flag : {birth.Known, birth.Daylight, birth.LocalMeanTime}) add(flag);
  for (const std::int32_t field :
       {birth.Year, birth.ZoneMinutes, birth.LongitudeMinutes, birth.LatitudeMinutes}) {
    add(field);
  }
  for (const std::int8_t field : {birth.Month, birth.Day, birth.Hour, birth.Minute}) add(field);
  key.append(birth.Place, ::strnlen(birth.Place, sizeof birth.Place));
  key.push_back('\0');
  key.append(details.HouseSystem, ::strnlen(details.HouseSystem, sizeof details.HouseSystem));
  key.push_back('\0');
  for (const chart::PlanetEntry& entry : details.Cusps) add(entry);
  for (const chart::PlanetEntry& entry : details.Angles) add(entry);
  add(details.House);
  add(details.Sector);
  return key;
}

// The records of text and their details, as the reference reads them.
struct People {
  std::vector<PersonRecord> Records;
  std::vector<chart::ChartDetails> Details;
};
People PeopleOf(std::string_view text) {
  Reference ref = ReferenceLoad(text);
  // write's list holds the same records.
  SKYL_FUZZ_CHECK(WriteList(text).size() == ref.records.size(), "records differ from write's");
  return {std::move(ref.records), std::move(ref.details)};
}

// The expected result, built with plain loops and a set. The second index of observed is the sign
// code minus 1, and known[p] is the sum of row p: the counted people whose planet p has a code
// from 1 to 12.
struct Model {
  std::uint64_t observed[PlanetCount][SignCount] = {};
  std::uint64_t known[PlanetCount] = {};
  std::uint64_t records = 0, duplicates = 0, counted = 0, overlap = 0;
};

// The counts of people with duplicates left out when unique; a record found
// in other is overlap, and with leave_out_other not counted.
Model ModelCounts(const People& people, bool unique, const std::set<std::string>* other,
                  bool leave_out_other = false) {
  Model model;
  std::set<std::string> seen;
  for (std::size_t r = 0; r < people.Records.size(); ++r) {
    const PersonRecord& person = people.Records[r];
    ++model.records;
    const std::string key = Key(person, people.Details[r]);
    if (!seen.insert(key).second) {
      ++model.duplicates;
      if (unique) continue;
    }
    if (other != nullptr && other->count(key) != 0) {
      ++model.overlap;
      if (leave_out_other) continue;
    }
    ++model.counted;
    for (int p = 0; p < PlanetCount; ++p) {
      for (int s = 1; s <= SignCount; ++s) {
        if (person.Planets[p].SignCode != s) continue;
        ++model.observed[p][s - 1];
        ++model.known[p];
      }
    }
  }
  return model;
}

// Runs text through the one-pass reader into counter. The counter's own repeats() step must go
// along with it, and the null pointer stands for no warning sink.
void Count(std::string_view text, count::GroupCounter& counter) {
  text::LineCursor lines;
  text::OpenTextLines(lines, text);
  datafile::RecordStep* const steps[] = {&counter.repeats()};
  SKYL_FUZZ_CHECK(datafile::ReadRecords(lines, "fuzz.dat", counter, {steps, nullptr}) ==
                      datafile::ReadStatus::kDone,
                  "read status");
}

// Compares the four totals first, then N and the twelve cells of each planet, so a failure names
// the first place where counter and model part. The casts make the 64-bit values fit %llu on
// platforms where the type is unsigned long.
void CheckSame(const count::GroupCounter& counter, const Model& model) {
  const count::GroupTally& tally = counter.tally();
  SKYL_FUZZ_CHECK(tally.Records == model.records && tally.Duplicates == model.duplicates &&
                      tally.Counted == model.counted && tally.Overlap == model.overlap,
                  "tally %llu/%llu/%llu/%llu, expected %llu/%llu/%llu/%llu",
                  static_cast<unsigned long long>(tally.Records),
                  static_cast<unsigned long long>(tally.Duplicates),
                  static_cast<unsigned long long>(tally.Counted),
                  static_cast<unsigned long long>(tally.Overlap),
                  static_cast<unsigned long long>(model.records),
                  static_cast<unsigned long long>(model.duplicates),
                  static_cast<unsigned long long>(model.counted),
                  static_cast<unsigned long long>(model.overlap));
  const count::Counts& counts = counter.counts();
  for (int p = 0; p < PlanetCount; ++p) {
    SKYL_FUZZ_CHECK(counts.Known[p] == model.known[p], "planet %d: N differs", p);
    for (int s = 0; s < SignCount; ++s) {
      SKYL_FUZZ_CHECK(counts.Observed[p][s] == model.observed[p][s],
                      "planet %d sign %d: %llu, expected %llu", p, s,
                      static_cast<unsigned long long>(counts.Observed[p][s]),
                      static_cast<unsigned long long>(model.observed[p][s]));
    }
  }
}

// Accepts the marker for a missing value as well as the range from 0 to 1, both ends included.
// Callers that compare two values have to test for the marker themselves.
bool Probability(double p) {
  return count::IsNone(p) || (p >= 0 && p <= 1);
}

void CheckReport(const count::CountReport& report) {
  const bool marked = report.Result.Marked;
  SKYL_FUZZ_CHECK(marked || report.Result.Base == count::Baseline::kUniform,
                  "only the uniform baseline goes unmarked");
  for (const count::PlanetResult& planet : report.Result.Planets) {
    SKYL_FUZZ_CHECK(Probability(planet.P) && Probability(planet.PHolm), "planet p");
    SKYL_FUZZ_CHECK(count::IsNone(planet.P) || planet.PHolm >= planet.P, "Holm lowered p");
    // Without simulations: marked after Holm, and never by a p that low
    // expected counts leave without validity.
    SKYL_FUZZ_CHECK(planet.Significant ==
                        (marked && planet.Test == count::PlanetTest::kTested &&
                         planet.PHolm < count::kAlpha && planet.Low != count::LowExpected::kYes),
                    "the planet's mark does not follow its rule");
    for (const count::CellResult& cell : planet.Cells) {
      SKYL_FUZZ_CHECK(Probability(cell.P) && Probability(cell.PBonferroni), "cell p");
      SKYL_FUZZ_CHECK(count::IsNone(cell.P) || cell.PBonferroni >= cell.P, "Bonferroni lowered p");
      SKYL_FUZZ_CHECK(count::IsNone(cell.Z) || std::isfinite(cell.Z), "z not finite");
      SKYL_FUZZ_CHECK(
          Probability(cell.PExact) && Probability(cell.PExactBonferroni) && Probability(cell.PBh),
          "exact p");
      SKYL_FUZZ_CHECK(count::IsNone(cell.PExact) ||
                          (cell.PExactBonferroni >= cell.PExact && cell.PBh >= cell.PExact),
                      "a correction lowered the exact p");
      SKYL_FUZZ_CHECK(count::IsNone(cell.P) == count::IsNone(cell.PExact), "tests differ");
      SKYL_FUZZ_CHECK(cell.Significant == (marked && !count::IsNone(cell.PExactBonferroni) &&
                                           cell.PExactBonferroni < count::kAlpha),
                      "the mark does not follow the exact test");
      SKYL_FUZZ_CHECK(count::IsNone(cell.Ratio) ||
                          (cell.RatioLow <= cell.Ratio &&
                           (count::IsNone(cell.RatioHigh) || cell.Ratio <= cell.RatioHigh)),
                      "the ratio lies outside its interval");
      SKYL_FUZZ_CHECK(count::IsNone(cell.Percent) ||
                          (cell.PercentLow <= cell.Percent && cell.Percent <= cell.PercentHigh &&
                           cell.PercentLow >= 0 && cell.PercentHigh <= 100),
                      "the percent lies outside its interval");
    }
  }
  std::string text;
  count::FormatText(report, text);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // The pattern line may be longer; its words are not cut.
    SKYL_FUZZ_CHECK(end - start <= 100 || text.compare(start, 10, "group:    ") == 0,
                    "a text line of %zu columns", end - start);
  }
  std::string csv;
  count::FormatCsv(report, csv);
  std::size_t at = csv.find('\n') + 1;
  // The planets, and the points of the details that a record knows.
  for (int p = 0; p < count::kResultPoints; ++p) {
    SKYL_FUZZ_CHECK(report.Result.Listed[p] || p >= PlanetCount, "planet %d not listed", p);
    if (!report.Result.Listed[p]) continue;
    for (int s = 0; s < SignCount; ++s) {
      const std::size_t end = csv.find('\n', at);
      SKYL_FUZZ_CHECK(end != std::string::npos, "CSV ends early");
      const std::string row = csv.substr(at, end - at);
      const std::string head = std::string(chart::PointName(p)) + "," +
                               std::string(chart::SignNameTable[s]) + "," +
                               std::to_string(report.Result.Planets[p].Cells[s].Observed) + "," +
                               std::to_string(report.Result.Planets[p].N) + ",";
      SKYL_FUZZ_CHECK(row.starts_with(head), "CSV row '%s', expected '%s...'", row.c_str(),
                      head.c_str());
      at = end + 1;
    }
  }
  SKYL_FUZZ_CHECK(at == csv.size(), "CSV has more rows");
  std::string json;
  count::FormatJson(report, json);
  SKYL_FUZZ_CHECK(json.starts_with("{\n") && json.ends_with("\n}\n"), "JSON shape");
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view control_text = input.substr(0, size / 2);
  const People people = PeopleOf(input);
  const People control_people = PeopleOf(control_text);
  std::set<std::string> control_keys;
  for (std::size_t r = 0; r < control_people.Records.size(); ++r) {
    control_keys.insert(Key(control_people.Records[r], control_people.Details[r]));
  }
  std::set<std::string> group_keys;
  for (std::size_t r = 0; r < people.Records.size(); ++r) {
    group_keys.insert(Key(people.Records[r], people.Details[r]));
  }

  for (const bool unique : {false, true}) {
    // --keep-overlap: the control first, the group's records looked up in it.
    count::GroupCounter control(unique, nullptr);
    Count(control_text, control);
    CheckSame(control, ModelCounts(control_people, unique, nullptr));
    count::GroupCounter group(unique, &control.digests());
    Count(input, group);
    CheckSame(group, ModelCounts(people, unique, &control_keys));
    // The default: the group first, its records left out of the control.
    count::GroupCounter alone(unique, nullptr);
    Count(input, alone);
    CheckSame(alone, ModelCounts(people, unique, nullptr));
    count::GroupCounter apart(unique, &alone.digests(), {}, true);
    Count(control_text, apart);
    CheckSame(apart, ModelCounts(control_people, unique, &group_keys, true));

    count::CountReport report;
    report.Group = {{"fuzz.dat"}, {"fuzz.dat"}, group.tally()};
    report.Unique = unique;
    report.KeepOverlap = true;
    report.Result = count::Analyze(group.counts(), nullptr);
    CheckReport(report);
    count::AnalysisOptions marking;
    marking.MarkUniform = true;
    report.Result = count::Analyze(group.counts(), nullptr, marking);
    CheckReport(report);
    report.HasControl = true;
    report.Control = {{"control.dat"}, {"control.dat"}, control.tally()};
    const count::Counts control_counts = control.counts();
    report.Result = count::Analyze(group.counts(), &control_counts);
    CheckReport(report);
    report.KeepOverlap = false;
    report.Group.Tally = alone.tally();
    report.Control.Tally = apart.tally();
    const count::Counts apart_counts = apart.counts();
    report.Result = count::Analyze(alone.counts(), &apart_counts);
    CheckReport(report);
  }
  return 0;
}
