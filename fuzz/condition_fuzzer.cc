// The condition language of --where. The input's lines up to a NUL are
// conditions (at most 8, each up to 1024 bytes) and the bytes after it make
// records: 19 bytes each, a byte's value mod 14 the sign code (0 and 13 are
// no position), its bit 4 the retrograde flag, and details made of the same
// bytes (the three points' positions, each point's house and sector, some
// of them unknown or out of range) for the records whose first byte has
// bit 5 set; with a few fixed records besides. A model of the language written here, apart from the
// parser (it cuts every token first and evaluates closures), must agree on which texts are
// conditions, on the column and the reason of each failure, and on which records every condition
// and their conjunction hold. A hint after a reason must help: a "did you mean 'WORD'" whose word,
// put in place of the one at the column, gets the text past that column, and a "to list signs write
// 'FORM'" whose form is itself a condition.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "fuzz/fuzz_reference.h"
#include "where/condition.h"

namespace skyl::fuzz {
namespace {

using Test = std::function<bool(const chart::PersonRecord&, const chart::ChartDetails*)>;

// A record and its details, if any.
struct Record {
  // Value-initialised, as the fixed records are, this is all zeros, and sign code 0 means no
  // position.
  chart::PersonRecord Person;
  std::optional<chart::ChartDetails> Details;
  // The pointer leads into this record, so it holds only while the record lives and Details is not
  // replaced.
  const chart::ChartDetails* DetailsOrNull() const { return Details ? &*Details : nullptr; }
};

// The model's tokens, all cut before parsing.
struct Tok {
  // kBad marks a byte that begins no token. No rule accepts it, so the failure comes where the
  // parse reaches it, not where it is cut. kEnd closes the list and is never stepped over, so
  // there is always a next token to look at.
  enum Kind { kWord, kNumber, kSymbol, kBad, kEnd } kind;
  std::string text;    // a word folded to lower case
  std::size_t column;  // 1-based
};

// Cutting never fails. Blanks are needed only between two words or two numbers: "sun2" gives a
// word and a number.
std::vector<Tok> Tokens(std::string_view text) {
  std::vector<Tok> tokens;
  std::size_t i = 0;
  // Setting bit 0x20 folds A-Z onto a-z and moves no other byte into that range: '@' becomes '`'
  // and '[' becomes '{', both just outside it.
  const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    const std::size_t start = i;
    Tok::Kind kind = Tok::kBad;
    if (letter(text[i])) {
      while (i < text.size() && letter(text[i])) ++i;
      kind = Tok::kWord;
    } else if (digit(text[i])) {
      while (i < text.size() && digit(text[i])) ++i;
      kind = Tok::kNumber;
    } else {
      // Two-character symbols are tried first, else "<=" would come out as "<" and "=". A lone "."
      // or "!" matches neither list and becomes kBad.
      const std::string_view two = text.substr(i, 2);
      if (two == ".." || two == "<=" || two == ">=" || two == "!=") {
        i += 2;
        kind = Tok::kSymbol;
      } else {
        kind = std::string_view("(),<>=-").find(text[i]) != std::string_view::npos ? Tok::kSymbol
                                                                                   : Tok::kBad;
        // One byte at a time, so a character of several UTF-8 bytes gives as many kBad tokens,
        // each with its own column.
        ++i;
      }
    }
    std::string cut(text.substr(start, i - start));
    if (kind == Tok::kWord) {
      for (char& c : cut) c = static_cast<char>(c | 0x20);
    }
    tokens.push_back({kind, cut, start + 1});
  }
  // The end's column is one past the whole text, trailing blanks included: 4 for "sun", 6 for
  // "sun" and two blanks.
  tokens.push_back({Tok::kEnd, "", i + 1});
  return tokens;
}

// Changes only A-Z, since a table's name, unlike a cut word, is not known here to be letters
// alone.
std::string Lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return lower;
}

// The point a word names (the 19 planets, then the Node, the Ascendant and
// the Midheaven), or -1.
int PlanetNamed(const Tok& tok) {
  if (tok.kind != Tok::kWord) return -1;
  static const char* const kNames[] = {
      "sun",      "moon",       "mercury", "venus", "mars",      "jupiter",  "saturn",  "uranus",
      "neptune",  "pluto",      "cupido",  "hades", "zeus",      "kronos",   "apollon", "admetos",
      "vulkanus", "proserpina", "poseido", "node",  "ascendant", "midheaven"};
  // The index is the point's number everywhere below: 0 to 18 index Planets, 19 to 21 index Angles
  // after taking off 19, and all 22 index House and Sector.
  for (int p = 0; p < 22; ++p) {
    if (kNames[p] == tok.text) return p;
  }
  return -1;
}

// The sign codes a set's item names, or none.
std::vector<int> SignsNamed(const Tok& tok) {
  if (tok.kind != Tok::kWord) return {};
  for (int s = 0; s < chart::SignCount; ++s) {
    if (Lower(chart::SignNameTable[static_cast<std::size_t>(s)]) == tok.text ||
        Lower(chart::SignAbbrevTable[static_cast<std::size_t>(s)]) == tok.text) {
      // Table positions count from 0, sign codes from 1.
      return {s + 1};
    }
  }
  // Aries fire, Taurus earth, ... by the zodiac's order.
  const struct {
    const char* name;
    // The codes are first, first + step and so on up to 12: fire gives 1, 5, 9 and water 4, 8, 12.
    int step, first;
  } kLevels[] = {{"fire", 4, 1},    {"earth", 4, 2},    {"air", 4, 3},
                 {"water", 4, 4},   {"cardinal", 3, 1}, {"fixed", 3, 2},
                 {"mutable", 3, 3}, {"positive", 2, 1}, {"negative", 2, 2}};
  for (const auto& level : kLevels) {
    if (tok.text != level.name) continue;
    std::vector<int> codes;
    for (int code = level.first; code <= chart::SignCount; code += level.step)
      codes.push_back(code);
    return codes;
  }
  return {};
}

// A point's entry: a planet's from the record, the three after them from
// the details.
chart::PlanetEntry EntryOf(const chart::PersonRecord& person, const chart::ChartDetails* details,
                           int point) {
  if (point < 19) return person.Planets[point];
  // Without details the three points get sign code 0, so they count as unknown instead of failing.
  return details != nullptr ? details->Angles[point - 19] : chart::PlanetEntry{0, 0, 0, 0};
}

// Code 13, which the records made from input bytes can hold, is as unknown as 0.
bool Known(const chart::PersonRecord& person, const chart::ChartDetails* details, int planet) {
  const int code = EntryOf(person, details, planet).SignCode;
  return code >= 1 && code <= 12;
}

// What "in" names: sign codes, houses or sectors, as flags by number.
struct Codes {
  enum { kSigns, kHouses, kSectors } of = kSigns;
  // 37 flags, so that sector 36 has an index of its own. Index 0 is never set, as signs, houses
  // and sectors all count from 1.
  std::vector<bool> numbers = std::vector<bool>(37, false);
};

// Number 0 stands for "not known" in all three cases and is in no set. Houses and sectors do not
// ask for a known sign: a point without a position can still be in a house.
bool InCodes(const chart::PersonRecord& person, const chart::ChartDetails* details, int planet,
             const Codes& codes) {
  int number = 0;
  if (codes.of == Codes::kSigns) {
    if (!Known(person, details, planet)) return false;
    number = EntryOf(person, details, planet).SignCode;
  } else if (details != nullptr) {
    number = codes.of == Codes::kHouses ? details->House[planet] : details->Sector[planet];
    const int most = codes.of == Codes::kHouses ? 12 : 36;
    // This must come before the lookup: a sector of 37, which DetailsOf can make, would index past
    // the 37 flags.
    if (number < 1 || number > most) number = 0;
  }
  return number != 0 && codes.numbers[static_cast<std::size_t>(number)];
}

// The reason is without any hint. The parser's own reason may go on after it, so the two are
// compared by prefix.
struct ModelError {
  std::size_t column;
  std::string reason;
};

// A recursive descent in which Or calls And, And calls Unary, and Unary calls Or again inside
// parentheses. Each rule starts at the token at_ and leaves at_ after what it took; on failure it
// sets error_ and everything above it returns at once. Since parsing moves at_, a model parses
// once. The tests it returns capture by value and can outlive it.
class Model {
 public:
  explicit Model(std::string_view text) : tokens_(Tokens(text)) {}

  // The condition's test, or none with error set.
  std::optional<Test> Parse() {
    std::optional<Test> test = Or(0);
    // Tokens left over are an error at the first of them: "sun direct moon direct" fails at column
    // 12.
    if (test && !At(Tok::kEnd)) return Failed("expected 'and', 'or' or the end");
    return test;
  }
  const ModelError& error() const { return error_; }

 private:
  const Tok& Next() const { return tokens_[at_]; }
  // An empty text asks for the kind alone, whatever the token's text.
  bool At(Tok::Kind kind, std::string_view text = "") const {
    return Next().kind == kind && (text.empty() || Next().text == text);
  }
  // The column is that of the token not yet taken, so callers must report before they step past
  // it. The return value lets a rule return the failure directly; the bool methods drop it and
  // return false.
  std::optional<Test> Failed(const char* reason) {
    error_ = {Next().column, reason};
    return std::nullopt;
  }

  // "or" binds loosest: "sun direct or moon direct and mars known" joins the last two first.
  // Chained parts keep the same depth, so a long chain is not deep nesting.
  std::optional<Test> Or(int depth) {
    std::vector<Test> any;
    for (;;) {
      std::optional<Test> part = And(depth);
      if (!part) return part;
      any.push_back(*part);
      if (!At(Tok::kWord, "or")) break;
      ++at_;
    }
    if (any.size() == 1) return any[0];
    // The parts are captured by value because the local vector is gone when the test runs.
    return [any](const chart::PersonRecord& person, const chart::ChartDetails* details) {
      for (const Test& test : any) {
        if (test(person, details)) return true;
      }
      return false;
    };
  }

  std::optional<Test> And(int depth) {
    std::vector<Test> all;
    for (;;) {
      std::optional<Test> part = Unary(depth);
      if (!part) return part;
      all.push_back(*part);
      if (!At(Tok::kWord, "and")) break;
      ++at_;
    }
    return [all](const chart::PersonRecord& person, const chart::ChartDetails* details) {
      for (const Test& test : all) {
        if (!test(person, details)) return false;
      }
      return true;
    };
  }

  std::optional<Test> Unary(int depth) {
    if (At(Tok::kWord, "not") || At(Tok::kSymbol, "(")) {
      // Each "not" and "(" adds a level, counted from 0, so 200 of them pass and the 201st fails
      // at its own column. This also bounds the recursion here.
      if (depth == 200) return Failed("nesting deeper than 200 levels");
      if (At(Tok::kWord, "not")) {
        ++at_;
        // "not" takes a single unary, so it binds tighter than "and": "not sun direct and moon
        // known" negates only the first part.
        std::optional<Test> inner = Unary(depth + 1);
        if (!inner) return inner;
        return [inner](const chart::PersonRecord& person, const chart::ChartDetails* details) {
          // The negation is plain, so for a Sun of unknown position "sun direct" is false and "not
          // sun direct" true.
          return !(*inner)(person, details);
        };
      }
      ++at_;
      std::optional<Test> inner = Or(depth + 1);
      if (!inner) return inner;
      if (!At(Tok::kSymbol, ")")) return Failed("expected 'and', 'or' or ')'");
      ++at_;
      return inner;
    }
    if (At(Tok::kWord, "count")) return Count();
    const int planet = PlanetNamed(Next());
    if (planet < 0) return Failed("expected a planet, 'count', 'not' or '('");
    ++at_;
    if (At(Tok::kWord, "in")) {
      ++at_;
      Codes codes;
      if (!Place(codes)) return std::nullopt;
      return
          [planet, codes](const chart::PersonRecord& person, const chart::ChartDetails* details) {
            return InCodes(person, details, planet, codes);
          };
    }
    for (const char* verb : {"retrograde", "direct", "known"}) {
      if (!At(Tok::kWord, verb)) continue;
      ++at_;
      const std::string which = verb;
      return
          [planet, which](const chart::PersonRecord& person, const chart::ChartDetails* details) {
            // An unknown position is neither retrograde nor direct, whatever its flag says.
            if (!Known(person, details, planet)) return false;
            const bool retrograde = EntryOf(person, details, planet).Retrograde != 0;
            // For "direct" the inner comparison is false, so the whole is true just when the flag
            // is clear.
            return which == "known" || (which == "retrograde") == retrograde;
          };
    }
    return Failed("expected 'in', 'retrograde', 'direct' or 'known'");
  }

  // After "in": "house LIST", "sector LIST" (also in the plural), "key
  // sectors" (1-3 and 10-12), angularities, or signs.
  bool Place(Codes& codes) {
    // Every branch either fills codes or sets error_ and returns false. Signs come last because
    // they are the default kind in Codes, and a word that fits nowhere gets their message.
    if (At(Tok::kWord, "house") || At(Tok::kWord, "houses")) {
      ++at_;
      codes.of = Codes::kHouses;
      return Numbers("house", 12, codes.numbers);
    }
    if (At(Tok::kWord, "sector") || At(Tok::kWord, "sectors")) {
      ++at_;
      codes.of = Codes::kSectors;
      return Numbers("sector", 36, codes.numbers);
    }
    if (At(Tok::kWord, "key")) {
      ++at_;
      if (!At(Tok::kWord, "sectors")) {
        Failed("expected 'sectors'");
        return false;
      }
      ++at_;
      codes.of = Codes::kSectors;
      for (const int sector : {1, 2, 3, 10, 11, 12}) codes.numbers[sector] = true;
      return true;
    }
    // Looks at the current token on each call and takes nothing, so it serves both for choosing
    // the branch and for reading each item.
    const auto angularity = [&]() -> int {
      for (int a = 0; a < 3; ++a) {
        if (At(Tok::kWord, std::array<const char*, 3>{"angular", "succedent", "cadent"}[a])) {
          return a;
        }
      }
      return -1;
    };
    if (angularity() >= 0) {
      codes.of = Codes::kHouses;
      for (;;) {
        const int a = angularity();
        // Only reached after a comma: a list that began with an angularity cannot go on with a
        // sign.
        if (a < 0) {
          Failed("expected 'angular', 'succedent' or 'cadent'");
          return false;
        }
        ++at_;
        // Every third house from a + 1: angular is 1, 4, 7, 10 and cadent 3, 6, 9, 12.
        for (int house = a + 1; house <= 12; house += 3) codes.numbers[house] = true;
        if (!At(Tok::kSymbol, ",")) return true;
        ++at_;
      }
    }
    return Set(codes.numbers);
  }

  // N or N-M, comma-separated, each 1 to most.
  bool Numbers(const std::string& what, int most, std::vector<bool>& numbers) {
    const std::string expect = "expected a " + what + " number, 1 to " + std::to_string(most);
    const auto number = [&](int& value) {
      if (!At(Tok::kNumber)) {
        error_ = {Next().column, expect};
        return false;
      }
      const std::string digits = Next().text;
      // Leading zeros are no part of the number: "007" is 7.
      const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
      const std::string significant = digits.substr(first);
      // More than three significant digits become 1000, which is above either limit, so std::stoi
      // never meets a number it cannot hold.
      value = significant.size() > 3 ? 1000 : significant.empty() ? 0 : std::stoi(significant);
      if (value < 1 || value > most) {
        // Quotes the digits as written, zeros included: "013" as a house gives "house 013 is
        // outside 1 to 12".
        error_ = {Next().column, what + " " + digits + " is outside 1 to " + std::to_string(most)};
        return false;
      }
      ++at_;
      return true;
    };
    for (;;) {
      // A copy, because at_ has moved on by the time a reversed range needs this column and text.
      const Tok first_tok = Next();
      int first = 0;
      if (!number(first)) return false;
      int last = first;
      if (At(Tok::kSymbol, "-")) {
        ++at_;
        const Tok last_tok = Next();
        if (!number(last)) return false;
        // Both ends have passed the range check by now, so for houses "5-13" is reported as
        // outside and "5-3" as reversed, at the column of the 5. Equal ends are allowed.
        if (last < first) {
          error_ = {first_tok.column,
                    "the range " + first_tok.text + "-" + last_tok.text + " is reversed"};
          return false;
        }
      }
      for (int n = first; n <= last; ++n) numbers[static_cast<std::size_t>(n)] = true;
      if (!At(Tok::kSymbol, ",")) return true;
      ++at_;
    }
  }

  bool Set(std::vector<bool>& codes) {
    for (;;) {
      const std::vector<int> named = SignsNamed(Next());
      if (named.empty()) {
        Failed("expected a sign, an element, a modality or a polarity");
        return false;
      }
      ++at_;
      // Items add up, so overlap does no harm: "fire, leo" is the same set as "fire".
      for (const int code : named) codes[static_cast<std::size_t>(code)] = true;
      if (!At(Tok::kSymbol, ",")) return true;
      ++at_;
    }
  }

  std::optional<Test> Count() {
    ++at_;
    if (!At(Tok::kSymbol, "(")) return Failed("expected '('");
    ++at_;
    // "all" is the 19 planets.
    std::vector<bool> points(22, false);
    if (At(Tok::kWord, "all")) {
      ++at_;
      points.assign(19, true);
      // The assignment shrank the vector to 19; the Node, Ascendant and Midheaven come back as not
      // counted.
      points.resize(22, false);
      if (!At(Tok::kWord, "in")) return Failed("expected 'in'");
    } else {
      const int first = PlanetNamed(Next());
      if (first < 0) return Failed("expected a planet or 'all'");
      ++at_;
      points[static_cast<std::size_t>(first)] = true;
      if (At(Tok::kSymbol, "..")) {
        ++at_;
        const int last = PlanetNamed(Next());
        if (last < 0) return Failed("expected a planet");
        // Reported before stepping past the second name, so the column is that name's, unlike a
        // reversed number range. "sun..sun" passes.
        if (last < first) {
          return Failed("expected a planet that comes after the first in the planets' order");
        }
        ++at_;
        for (int p = first; p <= last; ++p) points[static_cast<std::size_t>(p)] = true;
        if (!At(Tok::kWord, "in")) return Failed("expected 'in'");
      } else {
        // Decides the message only: once a comma has been read, ".." can no longer follow.
        bool several = false;
        while (At(Tok::kSymbol, ",")) {
          ++at_;
          const int next = PlanetNamed(Next());
          if (next < 0) return Failed("expected a planet");
          ++at_;
          // A flag, not a tally: a planet named twice counts once.
          points[static_cast<std::size_t>(next)] = true;
          several = true;
        }
        if (!At(Tok::kWord, "in")) {
          return Failed(several ? "expected ',' or 'in'" : "expected ',', '..' or 'in'");
        }
      }
    }
    ++at_;
    Codes codes;
    if (!Place(codes)) return std::nullopt;
    if (!At(Tok::kSymbol, ")")) return Failed("expected ',' or ')'");
    ++at_;
    std::string compare;
    for (const char* symbol : {"=", "!=", "<", "<=", ">", ">="}) {
      // Symbols were cut longest first and are compared whole, so at most one of the six matches.
      if (At(Tok::kSymbol, symbol)) compare = symbol;
    }
    if (compare.empty()) return Failed("expected '=', '!=', '<', '<=', '>' or '>='");
    ++at_;
    if (!At(Tok::kNumber)) return Failed("expected a number");
    // Leading zeros count here, unlike in house and sector numbers. Nine digits, at most
    // 999999999, fit a long of 32 bits.
    if (Next().text.size() > 9) return Failed("expected a number of at most 9 digits");
    const long number = std::stol(Next().text);
    ++at_;
    return [points, codes, compare, number](const chart::PersonRecord& person,
                                            const chart::ChartDetails* details) {
      long n = 0;
      for (int p = 0; p < 22; ++p) {
        // Points with nothing known are not counted, so "count(all in leo) = 0" holds for a record
        // without positions.
        if (points[static_cast<std::size_t>(p)] && InCodes(person, details, p, codes)) ++n;
      }
      if (compare == "=") return n == number;
      if (compare == "!=") return n != number;
      if (compare == "<") return n < number;
      if (compare == "<=") return n <= number;
      if (compare == ">") return n > number;
      return n >= number;
    };
  }

  std::vector<Tok> tokens_;
  std::size_t at_ = 0;
  // Meaningful only after Parse has returned none.
  ModelError error_;
};

// Whether text parses, or else fails after column.
bool GetsPast(const std::string& text, std::size_t column) {
  where::Condition condition;
  where::ParseError error;
  // A failure further on is enough: it shows that the word at the column was accepted, even if the
  // rest of the text is wrong.
  return where::ParseCondition(text, condition, error) || error.Column > column;
}

// base must be a prefix of the reason, which the caller has checked; what follows it is the hint,
// and an empty one passes.
void CheckHint(std::string_view text, const where::ParseError& error, std::string_view base) {
  const std::string_view hint = std::string_view(error.Reason).substr(base.size());
  if (hint.empty()) return;
  constexpr std::string_view kMean = "; did you mean '";
  constexpr std::string_view kList = "; to list signs write '";
  if (hint.starts_with(kMean) && hint.ends_with("'?")) {
    const std::string_view word = hint.substr(kMean.size(), hint.size() - kMean.size() - 2);
    // The word at the column, put in the word's place.
    const std::size_t start = error.Column - 1;
    // The column may be the end of the text or a symbol; then no letters follow, end stays at
    // start and the check below fails.
    std::size_t end = start;
    while (end < text.size() && ((text[end] | 0x20) >= 'a' && (text[end] | 0x20) <= 'z')) ++end;
    SKYL_FUZZ_CHECK(end > start, "'%s': a guess for no word: %s", testing::Shown(text).c_str(),
                    error.Reason.c_str());
    const std::string mended =
        std::string(text.substr(0, start)) + std::string(word) + std::string(text.substr(end));
    // For "sun in loe" the column is 8, and a guess of "leo" must make "sun in leo" parse or fail
    // only after column 8.
    SKYL_FUZZ_CHECK(GetsPast(mended, error.Column), "'%s': the guess '%s' does not fit there",
                    testing::Shown(text).c_str(), std::string(word).c_str());
    return;
  }
  SKYL_FUZZ_CHECK(hint.starts_with(kList) && hint.ends_with("'"), "'%s': hint %s",
                  testing::Shown(text).c_str(), error.Reason.c_str());
  // Drops the closing quote; the form has to parse whole, not just get past a column.
  const std::string form(hint.substr(kList.size(), hint.size() - kList.size() - 1));
  where::Condition condition;
  where::ParseError form_error;
  SKYL_FUZZ_CHECK(where::ParseCondition(form, condition, form_error),
                  "'%s': the form '%s' is no condition: %s", testing::Shown(text).c_str(),
                  form.c_str(), form_error.Reason.c_str());
}

// Details of the bytes of a record: each point's house and sector, 0 or
// out of range as a damaged file may hold them, and the three points.
chart::ChartDetails DetailsOf(std::string_view bytes) {
  // bytes must hold a whole record of 19. The fields not set below stay zero.
  chart::ChartDetails details{};
  for (int p = 0; p < 22; ++p) {
    // There are 22 points for 19 bytes, so the last three use the first three bytes again; adding
    // p below makes their values differ.
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(p % 19)]);
    details.House[p] = static_cast<std::int8_t>((byte * 7 + p) % 14);
    // Gives 0 to 37, as the line above gives 0 to 13, so both the unknown 0 and the first number
    // past the range turn up. A byte of 32 at point 0 gives house 0 and sector 8.
    details.Sector[p] = static_cast<std::int8_t>((byte * 5 + p) % 38);
  }
  for (int a = 0; a < 3; ++a) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(a + 5)]);
    // The lowest bit is left out of the code because it is the first point's retrograde flag: a
    // byte of 11 gives code 5, retrograde.
    const int code = (byte >> 1) % 14;
    details.Angles[a] = code == 0 ? chart::PlanetEntry{0, 0, 0, 0}
                                  : chart::PlanetEntry{code, 3, 4, a == 0 ? byte & 1 : 0};
  }
  return details;
}

std::vector<Record> Records(std::string_view data) {
  std::vector<Record> records(5);
  // None known; all known, direct, in Aries to Pisces in turn; all in
  // Scorpio and retrograde; known and unknown by turns; the last with
  // details of every house and sector in turn.
  for (int p = 0; p < chart::PlanetCount; ++p) {
    records[1].Person.Planets[p] = {p % 12 + 1, 1, 2, 0};
    records[2].Person.Planets[p] = {8, 3, 4, 1};
    // Odd planets have no position, yet 3, 9 and 15 carry the retrograde flag, which must not make
    // them count as retrograde.
    records[3].Person.Planets[p] = {p % 2 == 0 ? (p / 2) % 12 + 1 : 0, 0, 0, p % 3 == 0 ? 1 : 0};
    records[4].Person.Planets[p] = {p % 12 + 1, 1, 2, 0};
  }
  chart::ChartDetails every{};
  for (int p = 0; p < 22; ++p) {
    every.House[p] = static_cast<std::int8_t>(p % 12 + 1);
    // Steps of 5 round 36 sectors never meet again within 22 points, so each gets its own: 1, 6,
    // 11 and so on.
    every.Sector[p] = static_cast<std::int8_t>(p * 5 % 36 + 1);
  }
  every.Angles[0] = {5, 1, 0, 1};
  // The third entry stays zero, which gives the Midheaven a house and a sector but no sign.
  every.Angles[1] = {7, 1, 0, 0};
  records[4].Details = every;
  // Takes whole records only and leaves a shorter rest unread. With the five fixed ones the limit
  // of 20 leaves room for 15.
  for (std::size_t at = 0; at + chart::PlanetCount <= data.size() && records.size() < 20;
       at += chart::PlanetCount) {
    Record record;
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const auto byte = static_cast<unsigned char>(data[at + static_cast<std::size_t>(p)]);
      const int code = byte % 14;
      // A byte of 23 gives sign code 9 and, with bit 4 set, retrograde.
      record.Person.Planets[p] = code == 0 ? chart::PlanetEntry{0, 0, 0, 0}
                                           : chart::PlanetEntry{code, 12, 30, (byte >> 4) & 1};
    }
    const std::string_view bytes = data.substr(at, chart::PlanetCount);
    // The first byte does double duty: it also sets the Sun's sign and flag.
    if ((static_cast<unsigned char>(bytes[0]) & 0x20) != 0) record.Details = DetailsOf(bytes);
    records.push_back(record);
  }
  return records;
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a NUL the whole input is conditions, and only the fixed records are used.
  const std::size_t nul = input.find('\0');
  std::string_view texts = input.substr(0, nul);
  const std::vector<Record> records =
      Records(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  where::Condition joined;
  // Kept in step with joined: a condition enters both or neither.
  std::vector<Test> all;
  // An empty line between others is still a text to parse, but a line feed at the very end opens
  // no further one.
  for (int n = 0; n < 8 && !texts.empty(); ++n) {
    const std::size_t end = texts.find('\n');
    // The cut comes after the line's end is found, so the rest of an overlong line is dropped and
    // not read as the next condition.
    const std::string_view text = texts.substr(0, end).substr(0, 1024);
    texts = end == std::string_view::npos ? std::string_view() : texts.substr(end + 1);

    Model model(text);
    const std::optional<Test> test = model.Parse();
    where::Condition condition;
    where::ParseError error;
    const bool parsed = where::ParseCondition(text, condition, error);
    SKYL_FUZZ_CHECK(parsed == test.has_value(), "'%s': parsed %d, the model %d (%s)",
                    testing::Shown(text).c_str(), parsed, test.has_value(),
                    test ? "" : model.error().reason.c_str());
    if (!parsed) {
      // The column must agree exactly, the reason only as far as the model's goes, since the
      // parser may add a hint.
      SKYL_FUZZ_CHECK(
          error.Column == model.error().column && error.Reason.starts_with(model.error().reason),
          "'%s': column %zu: %s; the model: column %zu: %s", testing::Shown(text).c_str(),
          error.Column, error.Reason.c_str(), model.error().column, model.error().reason.c_str());
      CheckHint(text, error, model.error().reason);
      // A text that fails is left out of the conjunction.
      continue;
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
      const Record& record = records[r];
      const bool holds = where::Holds(condition, record.Person, record.DetailsOrNull());
      SKYL_FUZZ_CHECK(holds == (*test)(record.Person, record.DetailsOrNull()),
                      "'%s' on record %zu: %d, the model %d", testing::Shown(text).c_str(), r,
                      holds, !holds);
    }
    where::AndInto(joined, condition);
    all.push_back(*test);
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    const Record& record = records[r];
    // With no condition parsed this stays true, so a joined condition that nothing was added to
    // must hold for every record.
    bool expected = true;
    for (const Test& test : all) expected = expected && test(record.Person, record.DetailsOrNull());
    SKYL_FUZZ_CHECK(where::Holds(joined, record.Person, record.DetailsOrNull()) == expected,
                    "%zu conditions joined on record %zu: %d", all.size(), r, !expected);
  }
  return 0;
}
