#include "export/exporter.h"

#include <charconv>
#include <cstring>

#include "export/fields.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// Bytes handed to the sink at a time: at least this, so that a sink that
// buffers can pass them on without copying.
constexpr std::size_t kChunk = 1024 * 1024;

bool IsKnown(const chart::PlanetEntry& entry) {
  return entry.SignCode >= 1 && entry.SignCode <= chart::SignCount;
}

char* Copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WriteNumber(char* out, long long value) {
  // Degrees and minutes: mostly one or two digits.
  if (value >= 0 && value < 100) {
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  return std::to_chars(out, out + 20, value).ptr;
}

std::string_view NameOf(const chart::PersonRecord& person) {
  // PersonName is always terminated; the bound only guards a damaged record.
  const char* name = person.PersonName;
  std::size_t length = 0;
  while (length < chart::kPersonNameMax && name[length] != '\0') ++length;
  return {name, length};
}

// The longest record, line and degree numbers, the longest planet and sign
// names and the punctuation of a row or a planet, rounded up.
constexpr std::size_t kNumberMax = 20;
constexpr std::size_t kCsvRowRest = 10 + 11 + 2 * 11 + kLongitudeMax + 16;
constexpr std::size_t kJsonPlanetMax = 10 + 11 + 2 * 11 + kLongitudeMax + 80;

}  // namespace

std::size_t CsvRowsMax(std::size_t file_size) {
  const std::size_t start =
      2 * kNumberMax + text::CsvFieldMax(chart::kPersonNameMax) + text::CsvFieldMax(file_size) + 4;
  return (start + kCsvRowRest) * chart::PlanetCount;
}

std::size_t JsonLineMax(std::size_t file_size) {
  return 2 * kNumberMax + text::JsonStringMax(chart::kPersonNameMax) +
         text::JsonStringMax(file_size) + 64 + kJsonPlanetMax * chart::PlanetCount;
}

char* WriteCsvRows(char* out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  // The first four fields are the same in every row of the person: written
  // once, then copied.
  char* const start = out;
  out = WriteNumber(out, record);
  *out++ = ',';
  out = text::WriteCsvField(out, NameOf(person));
  *out++ = ',';
  out = text::WriteCsvField(out, file);
  *out++ = ',';
  out = WriteNumber(out, line);
  *out++ = ',';
  const std::size_t prefix = static_cast<std::size_t>(out - start);
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) {
      std::memcpy(out, start, prefix);
      out += prefix;
    }
    first = false;
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    *out++ = ',';
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    *out++ = ',';
    out = WriteNumber(out, entry.Degree);
    *out++ = ',';
    out = WriteNumber(out, entry.Minute);
    out = entry.Retrograde != 0 ? Copy(out, ",true,") : Copy(out, ",false,");
    out = WriteLongitude(out, entry);
    *out++ = '\n';
  }
  // Nobody disappears: a person without a known planet is one row too.
  if (first) out = Copy(out, ",,,,,\n");
  return out;
}

char* WriteJsonLine(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  out = Copy(out, "{\"record\":");
  out = WriteNumber(out, record);
  out = Copy(out, ",\"name\":");
  out = text::WriteJsonString(out, NameOf(person));
  out = Copy(out, ",\"file\":");
  out = text::WriteJsonString(out, file);
  out = Copy(out, ",\"line\":");
  out = WriteNumber(out, line);
  out = Copy(out, ",\"planets\":{");
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) *out++ = ',';
    first = false;
    *out++ = '"';
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    out = Copy(out, "\":{\"sign\":\"");
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out = Copy(out, "\",\"degree\":");
    out = WriteNumber(out, entry.Degree);
    out = Copy(out, ",\"minute\":");
    out = WriteNumber(out, entry.Minute);
    out = entry.Retrograde != 0 ? Copy(out, ",\"retrograde\":true,\"longitude\":")
                                : Copy(out, ",\"retrograde\":false,\"longitude\":");
    out = WriteLongitude(out, entry);
    *out++ = '}';
  }
  return Copy(out, "}}\n");
}

void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + CsvRowsMax(file.size()));
  char* const end = WriteCsvRows(out.data() + start, person, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + JsonLineMax(file.size()));
  char* const end = WriteJsonLine(out.data() + start, person, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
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
  const std::size_t room =
      format_ == Format::kCsv ? CsvRowsMax(place.File.size()) : JsonLineMax(place.File.size());
  if (buffer_.size() - used_ < room) {
    Flush();
    // Grown once, for the first record or a longer file name; never filled
    // with more than a chunk and one record.
    if (buffer_.size() < kChunk + room) buffer_.resize(kChunk + room);
  }
  char* const start = buffer_.data() + used_;
  char* const end = format_ == Format::kCsv
                        ? WriteCsvRows(start, person, records_, place.File, place.Line)
                        : WriteJsonLine(start, person, records_, place.File, place.Line);
  used_ += static_cast<std::size_t>(end - start);
  if (used_ >= kChunk) Flush();
  return true;
}

void RecordExporter::Flush() {
  if (used_ != 0) sink_.Write({buffer_.data(), used_});
  used_ = 0;
}

}  // namespace skyl::exporting
