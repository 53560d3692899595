// Keyword matching. The input's first line is a text and its further lines are
// a keyword table (at most 64 non-empty keywords of at most 64 bytes). Both
// matchers must agree with a plain case-folded search: ContainsNoCase on the
// position of the leftmost match, FindKeyword on the first entry in table
// order, and the one-pass scanner (also when taken up again part-way) on
// every keyword and every window of the table. The whole input is also
// matched against the program's own tables.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "driver/commands.h"
#include "fuzz/fuzz_reference.h"
#include "text/keyword.h"
#include "text/keyword_scan.h"

namespace skyl::fuzz {
namespace {

void CheckTable(std::string_view text, std::span<const std::string_view> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t at = testing::ReferenceFind(text, table[i]);
    const char* found = text::ContainsNoCase(text, table[i]);
    SKYL_FUZZ_CHECK(found == (at == std::string_view::npos ? nullptr : text.data() + at),
                    "ContainsNoCase('%s', '%s') at %td, expected %zu", testing::Shown(text).c_str(),
                    testing::Shown(table[i]).c_str(), found == nullptr ? -1 : found - text.data(),
                    at);
  }
  const int index = text::FindKeyword(text, table);
  SKYL_FUZZ_CHECK(index == testing::ReferenceFindKeyword(text, table), "FindKeyword('%s') gave %d",
                  testing::Shown(text).c_str(), index);
}

// The scanner over keywords must find in text exactly the keywords that
// ContainsNoCase finds, and answer FindKeyword for every window of them.
void CheckScanner(const text::KeywordScanner& scanner, std::string_view text,
                  std::span<const std::string_view> keywords) {
  const std::uint64_t found = text::ScanKeywords(scanner, text);
  std::uint64_t expected = 0;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (text::ContainsNoCase(text, keywords[i]) != nullptr) expected |= std::uint64_t{1} << i;
  }
  SKYL_FUZZ_CHECK(found == expected, "scan of '%s' gave %llx, expected %llx",
                  testing::Shown(text).c_str(), static_cast<unsigned long long>(found),
                  static_cast<unsigned long long>(expected));
  // A scan taken up again after any point finds the same.
  for (const std::size_t split : {std::size_t{0}, text.size() / 3, text.size() / 2}) {
    text::KeywordScan scan;
    text::ContinueScan(scanner, text.substr(0, split), scan);
    text::ContinueScan(scanner, text.substr(split), scan);
    SKYL_FUZZ_CHECK(scan.Found == found, "scan of '%s' split at %zu gave %llx",
                    testing::Shown(text).c_str(), split,
                    static_cast<unsigned long long>(scan.Found));
  }
  const int n = static_cast<int>(keywords.size());
  for (int first = 0; first < n; ++first) {
    for (int count = 1; first + count <= n; ++count) {
      int lowest = -1;
      for (int k = 0; k < count && lowest < 0; ++k) {
        if ((expected >> (first + k)) & 1) lowest = k;
      }
      const int got = text::FirstKeyword(found, first, count);
      SKYL_FUZZ_CHECK(got == lowest, "FirstKeyword(%d, %d) gave %d, expected %d", first, count, got,
                      lowest);
    }
  }
}

// The datafile reader's scanner: record keywords, planet names, signs.
std::vector<std::string_view> DatafileKeywords() {
  std::vector<std::string_view> all(datafile::RecordKeywordTable.begin(),
                                    datafile::RecordKeywordTable.end());
  all.insert(all.end(), chart::PlanetNameTable.begin(), chart::PlanetNameTable.end());
  all.insert(all.end(), chart::SignAbbrevTable.begin(), chart::SignAbbrevTable.end());
  return all;
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  static const std::vector<std::string_view> datafile_keywords = DatafileKeywords();
  static const text::KeywordScanner datafile_scanner = text::BuildKeywordScanner(datafile_keywords);
  CheckTable(input, driver::CommandTable);
  CheckTable(input, chart::PlanetAbbrevTable);
  CheckTable(input, datafile_keywords);
  CheckScanner(datafile_scanner, input, datafile_keywords);

  const std::size_t line_end = input.find('\n');
  const std::string_view text = input.substr(0, line_end);
  std::vector<std::string_view> keywords;
  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  while (!rest.empty() && keywords.size() < 64) {
    const std::size_t end = rest.find('\n');
    const std::string_view keyword = rest.substr(0, end).substr(0, 64);
    if (!keyword.empty()) keywords.push_back(keyword);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  CheckTable(text, keywords);
  if (!keywords.empty()) CheckScanner(text::BuildKeywordScanner(keywords), text, keywords);
  return 0;
}
