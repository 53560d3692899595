// Any bytes as a chart listing. The chart reader must give what a plain
// reading of the listing gives (name from the first line, planets from the
// fixed columns), a record of sound shape, and a record that the datafile
// writer turns into text that reads back to the very same record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_reader.h"
#include "chart/listing_reader.h"
#include "chart/person.h"
#include "datafile/datafile_reader.h"
#include "datafile/datafile_writer.h"
#include "datafile/detail_lines.h"
#include "datafile/record_reader.h"
#include "datafile/record_test_util.h"
#include "fuzz/fuzz_reference.h"
#include "lls/lls.h"
#include "text/line_reader.h"

namespace skyl::fuzz {
namespace {

using chart::PersonRecord;
using chart::PlanetEntry;

// The length of the UTF-8 sequence whose lead byte is lead (text known to be
// well-formed).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// raw is the text after "chart for" and one more character. The name is raw
// without the carriage returns at its end, cut to at most 51 bytes at a
// character boundary (when raw is UTF-8), and without returns where the cut
// ends in some.
void CheckName(std::string_view raw, const PersonRecord& person, bool cut) {
  while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const std::string_view name(person.PersonName);
  SKYL_FUZZ_CHECK(name.empty() || name.back() != '\r', "name '%s' ends in a carriage return",
                  testing::Shown(name).c_str());
  if (raw.size() <= chart::kPersonNameMax) {
    SKYL_FUZZ_CHECK(!cut && name == raw, "name '%s' from '%s'", testing::Shown(name).c_str(),
                    testing::Shown(raw).c_str());
    return;
  }
  SKYL_FUZZ_CHECK(cut, "a name of %zu bytes was not reported as cut", raw.size());
  std::size_t kept = name.size();
  while (kept < chart::kPersonNameMax && raw[kept] == '\r') ++kept;
  SKYL_FUZZ_CHECK(raw.substr(0, name.size()) == name && kept + 3 >= chart::kPersonNameMax,
                  "name '%s' is no fair cut of '%s'", testing::Shown(name).c_str(),
                  testing::Shown(raw).c_str());
  if (testing::IsWellFormedUtf8(raw)) {
    // Cut at a character boundary, and no shorter than that needs.
    SKYL_FUZZ_CHECK(testing::IsWellFormedUtf8(raw.substr(0, kept)), "cut '%s' splits a character",
                    testing::Shown(name).c_str());
    SKYL_FUZZ_CHECK(
        kept == chart::kPersonNameMax ||
            kept + SequenceLength(static_cast<unsigned char>(raw[kept])) > chart::kPersonNameMax,
        "cut '%s' is shorter than needed", testing::Shown(name).c_str());
  }
}

// The planets as a plain reading of the lines after the first gives them,
// up to the next line that holds "chart for", which begins the next chart.
void ExpectedPlanets(const std::vector<std::string>& lines,
                     PlanetEntry (&planets)[chart::PlanetCount]) {
  std::memset(planets, 0, sizeof planets);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.find("chart for") != std::string_view::npos) break;
    if (testing::ReferenceColumn(line, 4) != ':') continue;
    const int planet = testing::ReferenceFindKeyword(line, chart::PlanetAbbrevTable);
    if (planet < 0) continue;
    const int sign = testing::ReferenceFindKeyword(line.substr(0, 15), chart::SignAbbrevTable);
    if (sign < 0) continue;
    planets[planet] = {sign + 1, testing::ReferenceNumber(line, 6),
                       testing::ReferenceNumber(line, 11),
                       testing::ReferenceColumn(line, 14) == 'R' ? 1 : 0};
  }
}

// Writes person as a datafile record and reads it back.
void CheckRoundTrip(const PersonRecord& person) {
  std::string text;
  datafile::FormatPersonRecord(person, text);
  SKYL_FUZZ_CHECK(text.find("\r\n") == std::string::npos,
                  "the writer put a carriage return before a line feed: '%s'",
                  testing::Shown(text).c_str());

  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  SKYL_FUZZ_CHECK(list >= 0, "no list");
  datafile::WarningTranscript warnings;
  text::LineCursor reader;
  text::OpenTextLines(reader, text);
  std::int32_t count = 0;
  const datafile::LoadStatus status = datafile::LoadDatafileLines(reader, list, count, &warnings);
  SKYL_FUZZ_CHECK(status == datafile::LoadStatus::kLoaded && count == 1,
                  "record '%s' loaded as %d records", testing::Shown(text).c_str(), count);
  SKYL_FUZZ_CHECK(warnings.text.empty(), "record '%s' gave warnings '%s'",
                  testing::Shown(text).c_str(), testing::Shown(warnings.text).c_str());
  PersonRecord back;
  SKYL_FUZZ_CHECK(lls::GoFirst(list) == 1, "empty list");
  lls::CopyCurrent(list, &back);
  SKYL_FUZZ_CHECK(std::memcmp(&back, &person, sizeof person) == 0,
                  "record '%s' read back as another record (name '%s')",
                  testing::Shown(text).c_str(), testing::Shown(back.PersonName).c_str());
  lls::DeleteList(list);
}

// Every listing of the input with its details: one per line that holds
// "chart for"; their detail lines short, free of every word that older
// readers look for, and read back by the datafile reader to the same record
// and details.
void CheckListings(std::string_view input, const std::vector<std::string>& lines) {
  text::LineCursor cursor;
  text::OpenTextLines(cursor, input);
  chart::ListingReader reader(cursor, true);
  chart::Listing listing;
  std::size_t listings = 0;
  while (reader.Next(listing) == chart::ListingStatus::kListing) {
    ++listings;
    datafile::FitDetailLines(listing.Details);
    std::string details;
    datafile::AppendDetailLines(listing.Details, details);
    std::size_t start = 0;
    while (start < details.size()) {
      const std::size_t end = details.find('\n', start);
      const std::string_view line(details.data() + start, end - start);
      SKYL_FUZZ_CHECK(line.size() <= datafile::kDetailLineMax, "detail line of %zu bytes",
                      line.size());
      for (const auto* table : {&datafile::RecordKeywordTable}) {
        SKYL_FUZZ_CHECK(testing::ReferenceFindKeyword(line, *table) < 0,
                        "detail line '%s' holds a record keyword", testing::Shown(line).c_str());
      }
      SKYL_FUZZ_CHECK(testing::ReferenceFindKeyword(line, chart::PlanetNameTable) < 0 &&
                          testing::ReferenceFindKeyword(line, chart::SignAbbrevTable) < 0,
                      "detail line '%s' holds a planet or a sign", testing::Shown(line).c_str());
      start = end + 1;
    }
    std::string record;
    datafile::FormatPersonRecord(listing.Person, record, &listing.Details);
    text::LineCursor back;
    text::OpenTextLines(back, record);
    datafile::Recorder recorder(0, true);
    datafile::ReadRecords(back, "x", recorder, {{}, &recorder});
    std::string expected = "record x:2 " + std::string(listing.Person.PersonName);
    for (const PlanetEntry& e : listing.Person.Planets) {
      expected += " " + std::to_string(e.SignCode) + "," + std::to_string(e.Degree) + "," +
                  std::to_string(e.Minute) + "," + std::to_string(e.Retrograde);
    }
    if (!details.empty()) {
      for (char& c : details) c = c == '\n' ? '|' : c;
      // The lines as worked out from the details, then as read.
      expected += " " + details + " as read " + details;
    }
    // A chart's two columns can hold a degree or minute out of range, which
    // the datafile reader tells of; nothing else may be told.
    const auto without_range_warnings = [](const std::string& text) {
      std::string kept;
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, end - at);
        if (!(line.starts_with("warn ") && line.ends_with(" position out of range"))) {
          kept.append(line);
          kept += '\n';
        }
        at = end + 1;
      }
      return kept;
    };
    SKYL_FUZZ_CHECK(without_range_warnings(recorder.events) == expected + "\n" &&
                        without_range_warnings(recorder.warned).empty(),
                    "record '%s' read back as '%s'", testing::Shown(record).c_str(),
                    testing::Shown(recorder.events).c_str());
  }
  std::size_t opening = lines.empty() || lines[0].find("chart for") == std::string::npos ? 0 : 1;
  if (opening == 1) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      opening += lines[i].find("chart for") != std::string::npos ? 1 : 0;
    }
  }
  SKYL_FUZZ_CHECK(listings == opening, "%zu listings where %zu lines open one", listings, opening);
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  chart::PersonRecord person;
  std::memset(&person, 0x5A, sizeof person);  // nothing of an earlier chart may remain
  const chart::ChartResult result = chart::ReadChartText(input, person);
  CheckRecordShape(person);

  const std::vector<std::string> lines = testing::TextModePieces(input, chart::kChartLineLimit);
  const std::string first = lines.empty() ? std::string() : lines[0];
  const std::size_t marker = first.find("chart for");
  if (marker == std::string::npos) {
    SKYL_FUZZ_CHECK(result.Status == chart::ChartStatus::kNoName, "name found in '%s'",
                    testing::Shown(first).c_str());
    return 0;
  }
  SKYL_FUZZ_CHECK(result.Status == chart::ChartStatus::kRead, "chart not read");
  const std::size_t name_start = marker + 10;
  CheckName(name_start < first.size() ? std::string_view(first).substr(name_start) : "", person,
            result.NameCut);

  chart::PlanetEntry planets[chart::PlanetCount];
  ExpectedPlanets(lines, planets);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& got = person.Planets[p];
    SKYL_FUZZ_CHECK(got == planets[p], "planet %d: {%d,%d,%d,%d}, expected {%d,%d,%d,%d}", p,
                    got.SignCode, got.Degree, got.Minute, got.Retrograde, planets[p].SignCode,
                    planets[p].Degree, planets[p].Minute, planets[p].Retrograde);
  }
  CheckRoundTrip(person);
  CheckListings(input, lines);
  return 0;
}
