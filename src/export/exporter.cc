#include "export/exporter.h"

#include <charconv>

#include "export/fields.h"

namespace skyl::exporting {

namespace {

bool IsKnown(const chart::PlanetEntry& entry) {
  return entry.SignCode >= 1 && entry.SignCode <= chart::SignCount;
}

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendLongitude(std::string& out, const chart::PlanetEntry& entry) {
  char digits[kLongitudeMax];
  out.append(digits, WriteLongitude(digits, entry));
}

std::string_view NameOf(const chart::PersonRecord& person) {
  // PersonName is always terminated; the bound only guards a damaged record.
  const char* name = person.PersonName;
  std::size_t length = 0;
  while (length < chart::PersonNameMax && name[length] != '\0') ++length;
  return {name, length};
}

}  // namespace

void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  // The first four fields are the same in every row of the person: written
  // once, then copied, within room reserved first so that the copy never
  // reads from a buffer that has moved.
  const std::size_t start = out.size();
  out.reserve(start + (2 * chart::PersonNameSize + 2 * file.size() + 128) * chart::PlanetCount);
  AppendNumber(out, record);
  out.push_back(',');
  AppendCsvField(out, NameOf(person));
  out.push_back(',');
  AppendCsvField(out, file);
  out.push_back(',');
  AppendNumber(out, line);
  out.push_back(',');
  const std::size_t prefix = out.size() - start;
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) out.append(out, start, prefix);
    first = false;
    out.append(chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    out.push_back(',');
    out.append(chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out.push_back(',');
    AppendNumber(out, entry.Degree);
    out.push_back(',');
    AppendNumber(out, entry.Minute);
    out.append(entry.Retrograde != 0 ? ",true," : ",false,");
    AppendLongitude(out, entry);
    out.push_back('\n');
  }
  // Nobody disappears: a person without a known planet is one row too.
  if (first) out.append(",,,,,\n");
}

void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  out.append("{\"record\":");
  AppendNumber(out, record);
  out.append(",\"name\":");
  AppendJsonString(out, NameOf(person));
  out.append(",\"file\":");
  AppendJsonString(out, file);
  out.append(",\"line\":");
  AppendNumber(out, line);
  out.append(",\"planets\":{");
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    out.append(chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    out.append("\":{\"sign\":\"");
    out.append(chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out.append("\",\"degree\":");
    AppendNumber(out, entry.Degree);
    out.append(",\"minute\":");
    AppendNumber(out, entry.Minute);
    out.append(entry.Retrograde != 0 ? ",\"retrograde\":true,\"longitude\":"
                                     : ",\"retrograde\":false,\"longitude\":");
    AppendLongitude(out, entry);
    out.push_back('}');
  }
  out.append("}}\n");
}

RecordExporter::RecordExporter(Format format, bool unique, ByteSink& sink)
    : format_(format), unique_(unique), sink_(sink) {
  if (format_ == Format::kCsv) sink_.Write(kCsvHeader);
}

bool RecordExporter::Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) {
  // Numbered in load order whether written or not, so that a record keeps
  // its number with and without duplicates left out.
  ++records_;
  if (unique_ && !digests_.Insert(datafile::DigestRecord(person))) {
    ++duplicates_;
    return true;
  }
  buffer_.clear();
  if (format_ == Format::kCsv) {
    AppendCsvRows(buffer_, person, records_, place.File, place.Line);
  } else {
    AppendJsonLine(buffer_, person, records_, place.File, place.Line);
  }
  sink_.Write(buffer_);
  return true;
}

}  // namespace skyl::exporting
