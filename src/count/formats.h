// The output formats of the counts, each in a file of its own (text, CSV,
// JSON, the SVG heatmap), and their registry: the names that --format takes,
// the extensions of an output file that pick them, and their writers.
#ifndef SKYL_COUNT_FORMATS_H_
#define SKYL_COUNT_FORMATS_H_

#include <array>
#include <string>

#include "count/columns.h"
#include "count/count_report.h"
#include "count/csv_format.h"
#include "count/json_format.h"
#include "count/svg_format.h"
#include "count/text_format.h"
#include "text/format_registry.h"

namespace skyl::count {

// Appends report, in one format, to out.
using CountWriter = void (*)(const CountReport& report, std::string& out);
using CountFormat = text::OutputFormat<CountWriter>;

// The formats of the counts, the default first.
inline constexpr std::array<CountFormat, 4> kCountFormats = {{
    {"text", ".txt", "", &FormatText},
    {"csv", ".csv", "", &FormatCsv},
    {"json", ".json", "", &FormatJson},
    {"svg", ".svg", "a heatmap", &FormatSvg},
}};

}  // namespace skyl::count

#endif  // SKYL_COUNT_FORMATS_H_
