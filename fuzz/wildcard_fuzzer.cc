// The wildcard matcher of the pattern search. The input's first line is a
// pattern (up to 256 bytes) and the rest a file name (up to 255 bytes, as a
// directory entry's); each is taken up to a NUL. MatchesWildcard must agree
// with a small matcher of '*', '?', '[...]' (with '!' or '^', ranges, ']'
// first) and backslash escapes, where '*', '?' and a bracket never match a
// leading '.', an unclosed '[' is an ordinary character and a trailing
// backslash matches nothing. Patterns with the class forms [: :], [. .] and
// [= =] are not modelled, nor an unclosed '[' in a pattern that ends in '-',
// which glibc's fnmatch takes to match nothing (for "[a-" or "[]-", say)
// where the shell matches the '[' itself, nor patterns with bytes above 127,
// which are no characters in the C locale and which glibc's fnmatch treats
// unevenly (it finds "*[%-\x93]" in "i." but not "*?[%-\x93]"). For them,
// and always, a pattern that escapes every character of the name must match it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/pattern_search.h"
#include "fuzz/fuzz_reference.h"

namespace skyl::fuzz {
namespace {

struct Bracket {
  std::size_t End = 0;  // just after the closing ']'
  bool Negated = false;
  std::vector<std::pair<unsigned char, unsigned char>> Ranges;
};

class ReferenceMatcher {
 public:
  ReferenceMatcher(std::string_view pattern, std::string_view name)
      : pattern_(pattern),
        name_(name),
        memo_((pattern.size() + 1) * (name.size() + 1), kUnknown),
        brackets_(pattern.size()) {}

  bool Matches() { return Match(0, 0); }
  bool Modelled() const { return modelled_; }

 private:
  static constexpr signed char kUnknown = -1;

  // The bracket expression opening at at, or none when it is not closed.
  const std::optional<Bracket>& BracketAt(std::size_t at) {
    std::optional<std::optional<Bracket>>& cached = brackets_[at];
    if (!cached) cached = ParseBracket(at);
    return *cached;
  }

  std::optional<Bracket> ParseBracket(std::size_t at) {
    const std::string_view p = pattern_;
    Bracket bracket;
    std::size_t i = at + 1;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
      bracket.Negated = true;
      ++i;
    }
    // One member character, backslash escapes included; false when the
    // pattern ends first.
    const auto member = [&](unsigned char& c) {
      if (i >= p.size()) return false;
      if (p[i] == '[' && i + 1 < p.size() &&
          (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
        modelled_ = false;
      }
      if (p[i] == '\\') {
        if (i + 1 >= p.size()) return false;
        ++i;
      }
      c = static_cast<unsigned char>(p[i++]);
      return true;
    };
    for (bool first = true;; first = false) {
      if (i >= p.size()) {
        // glibc matches nothing, rather than a '[', where an unclosed
        // expression ends in '-' (as "[a-" does).
        if (p.back() == '-') modelled_ = false;
        return std::nullopt;
      }
      if (p[i] == ']' && !first) {
        bracket.End = i + 1;
        return bracket;
      }
      unsigned char low;
      if (!member(low)) return std::nullopt;
      unsigned char high = low;
      if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
        ++i;
        if (!member(high)) {
          if (p.back() == '-') modelled_ = false;
          return std::nullopt;
        }
      }
      bracket.Ranges.emplace_back(low, high);
    }
  }

  bool Match(std::size_t pi, std::size_t ni) {
    signed char& known = memo_[pi * (name_.size() + 1) + ni];
    if (known == kUnknown) known = Step(pi, ni) ? 1 : 0;
    return known == 1;
  }

  bool Step(std::size_t pi, std::size_t ni) {
    if (pi == pattern_.size()) return ni == name_.size();
    const bool at_end = ni == name_.size();
    const bool leading_period = ni == 0 && !at_end && name_[0] == '.';
    const char c = pattern_[pi];
    switch (c) {
      case '?':
        return !at_end && !leading_period && Match(pi + 1, ni + 1);
      case '*':
        if (leading_period) return false;
        return Match(pi + 1, ni) || (!at_end && Match(pi, ni + 1));
      case '\\':
        if (pi + 1 == pattern_.size()) return false;
        return !at_end && name_[ni] == pattern_[pi + 1] && Match(pi + 2, ni + 1);
      case '[': {
        const std::optional<Bracket>& bracket = BracketAt(pi);
        if (bracket) {
          if (at_end || leading_period) return false;
          const unsigned char n = static_cast<unsigned char>(name_[ni]);
          bool in = false;
          for (const auto& [low, high] : bracket->Ranges) in = in || (low <= n && n <= high);
          return in != bracket->Negated && Match(bracket->End, ni + 1);
        }
        break;  // not closed: an ordinary '['
      }
      default:
        break;
    }
    return !at_end && name_[ni] == c && Match(pi + 1, ni + 1);
  }

  std::string_view pattern_;
  std::string_view name_;
  std::vector<signed char> memo_;
  std::vector<std::optional<std::optional<Bracket>>> brackets_;
  bool modelled_ = true;
};

// Where the C library's fnmatch is known to part from the rules: a pattern
// that opens with a run of '*' and '?' holding both, then a bracket
// expression, treats the name's byte right after the run's '?'s as if it
// stood at the start of the name, so that FNM_PERIOD refuses a '.' there
// ("*?[.]" does not match "a."). The program keeps the library's answer.
bool LibraryQuirk(std::string_view pattern, std::string_view name) {
  const std::size_t run = pattern.find_first_not_of("*?");
  if (run == std::string_view::npos || run == 0 || pattern[run] != '[') return false;
  const std::string_view stars = pattern.substr(0, run);
  if (stars.find('*') == std::string_view::npos) return false;
  const std::size_t questions =
      static_cast<std::size_t>(std::count(stars.begin(), stars.end(), '?'));
  return questions > 0 && name.find('.', questions) != std::string_view::npos;
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  std::string pattern(input.substr(0, split).substr(0, 256));
  std::string name(input.substr(split + 1).substr(0, 255));
  pattern = pattern.substr(0, pattern.find('\0'));
  name = name.substr(0, name.find('\0'));

  const bool matched = skyl::files::MatchesWildcard(pattern.c_str(), name.c_str());
  ReferenceMatcher reference(pattern, name);
  const bool expected = reference.Matches();
  bool ascii = true;
  for (const char c : pattern) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (reference.Modelled() && ascii && !LibraryQuirk(pattern, name)) {
    SKYL_FUZZ_CHECK(matched == expected, "pattern '%s' on name '%s': %d, expected %d",
                    skyl::testing::Shown(pattern).c_str(), skyl::testing::Shown(name).c_str(),
                    matched, expected);
  }

  std::string escaped;
  for (const char c : name) {
    escaped += '\\';
    escaped += c;
  }
  SKYL_FUZZ_CHECK(skyl::files::MatchesWildcard(escaped.c_str(), name.c_str()),
                  "the escaped name '%s' does not match '%s'",
                  skyl::testing::Shown(escaped).c_str(), skyl::testing::Shown(name).c_str());
  return 0;
}
