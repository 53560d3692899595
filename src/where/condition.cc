/*
 * Turns the text of a condition on a person's planets into a flat program of nodes and tests
 * records against it. The Lexer cuts tokens on demand, the Parser builds a Tree from them by
 * recursive descent, and LayOut writes that tree in preorder, each node's End giving the index
 * just past its operands. HoldsAt walks the program by those indices, so code that inserts or
 * joins nodes, as AndInto does, has to shift each End. Parse errors travel as a thrown Failure up
 * to ParseCondition, which reports them by return value.
 */
#include "where/condition.h"

#include <array>
#include <bit>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chart/sign_groups.h"
#include "text/keyword.h"
#include "text/nearest_word.h"

namespace skyl::where {
namespace {

// Text is a view into the text being parsed. The default, kEnd with empty Text, is what the end of
// the input yields, its Column one past the last character.
struct Token {
  enum Kind { kWord, kNumber, kSymbol, kBad, kEnd };
  Kind What = kEnd;
  std::string_view Text;
  std::size_t Column = 0;  // 1-based
};

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Tokens are cut only as far as the parser asks for them: a character that
// starts no token matters only once it is reached.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Cuts a token only when none is waiting, so repeated calls are cheap. The reference is to
  // token_ itself: its content changes at the first Peek after a Take, so copy what is needed
  // beyond that.
  const Token& Peek() {
    if (!peeked_) {
      token_ = Cut();
      peeked_ = true;
    }
    return token_;
  }
  // Returns a copy, which later tokens leave alone. The call to Peek makes it work whether or not
  // the token was looked at before.
  Token Take() {
    Peek();
    peeked_ = false;
    ++taken_;
    return token_;
  }
  // How many tokens have been taken.
  std::size_t Taken() const { return taken_; }

 private:
  // Cuts one token after skipping blanks. Runs of letters and runs of digits end where the kind
  // changes, so "in5" is the word "in" and the number "5".
  Token Cut() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    Token token;
    token.Column = at_ + 1;
    if (at_ == text_.size()) return token;
    const std::size_t start = at_;
    const char c = text_[at_];
    const auto next_is = [&](char d) { return at_ + 1 < text_.size() && text_[at_ + 1] == d; };
    if (IsLetter(c)) {
      while (at_ < text_.size() && IsLetter(text_[at_])) ++at_;
      token.What = Token::kWord;
    } else if (IsDigit(c)) {
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
      token.What = Token::kNumber;
    } else if ((c == '.' && next_is('.')) || ((c == '<' || c == '>' || c == '!') && next_is('='))) {
      // Two-character symbols are tried before the single ones; otherwise "<=" would come out as
      // "<" and "=". A lone "." or "!" matches neither branch and becomes kBad.
      at_ += 2;
      token.What = Token::kSymbol;
    } else if (c == '(' || c == ')' || c == ',' || c == '<' || c == '>' || c == '=') {
      at_ += 1;
      token.What = Token::kSymbol;
    } else {
      at_ += 1;
      token.What = Token::kBad;
    }
    token.Text = text_.substr(start, at_ - start);
    return token;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Token token_;
  bool peeked_ = false;
  std::size_t taken_ = 0;
};

bool IsWord(const Token& token, std::string_view word) {
  return token.What == Token::kWord && text::EqualsNoCase(token.Text, word);
}
bool IsSymbol(const Token& token, std::string_view symbol) {
  return token.What == Token::kSymbol && token.Text == symbol;
}

// The index returned serves three uses: the place in PlanetNameTable, the bit in a Points mask and
// the index into a person's Planets.
int PlanetOf(const Token& token) {
  if (token.What != Token::kWord) return -1;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    if (text::EqualsNoCase(token.Text, chart::PlanetNameTable[p])) return p;
  }
  return -1;
}

// The signs an item of a set names, one bit per sign (bit 0 Aries); 0 when
// the token names none.
std::uint16_t SignsOf(const Token& token) {
  // Single signs, by name or abbreviation, are tried first, then the groupings, whose levels give
  // the bits of several signs at once.
  if (token.What != Token::kWord) return 0;
  for (int s = 0; s < chart::SignCount; ++s) {
    if (text::EqualsNoCase(token.Text, chart::SignNameTable[s]) ||
        text::EqualsNoCase(token.Text, chart::SignAbbrevTable[s])) {
      return static_cast<std::uint16_t>(1u << s);
    }
  }
  // Collects the signs at one level of a grouping. Sign codes count from 1 and bits from 0, so
  // code 5 sets bit 4.
  const auto signs_where = [](auto level_of, int level) {
    std::uint16_t signs = 0;
    for (int code = 1; code <= chart::SignCount; ++code) {
      if (level_of(code) == level) signs = static_cast<std::uint16_t>(signs | 1u << (code - 1));
    }
    return signs;
  };
  for (int e = 0; e < 4; ++e) {
    if (text::EqualsNoCase(token.Text, chart::ElementNameTable[e]))
      return signs_where(chart::ElementOf, e);
  }
  for (int m = 0; m < 3; ++m) {
    if (text::EqualsNoCase(token.Text, chart::ModalityNameTable[m]))
      return signs_where(chart::ModalityOf, m);
  }
  for (int q = 0; q < 2; ++q) {
    if (text::EqualsNoCase(token.Text, chart::PolarityNameTable[q]))
      return signs_where(chart::PolarityOf, q);
  }
  return 0;
}

// A condition as the parser builds it, before it is laid out flat.
struct Tree {
  // Top.End stays 0 here; LayOut sets it in the flat copy, where the position is known.
  Node Top{};
  std::vector<Tree> Operands;
};

struct Failure {
  std::size_t Column;
  std::string Reason;
};

constexpr const char* kExpectCondition = "expected a planet, 'count', 'not' or '('";
constexpr const char* kExpectItem = "expected a sign, an element, a modality or a polarity";

// The words that a mistyped one may have meant where a condition starts,
// after a planet, in a set and in count's points; the groupings' levels as
// the conditions write them.
constexpr auto kConditionStarts = [] {
  // "not" has to stay last: FailCondition drops it by cutting off the final element. The planets
  // come first, in index order, so that kPlanets can be a view of the front.
  std::array<std::string_view, chart::PlanetCount + 2> words{};
  for (int p = 0; p < chart::PlanetCount; ++p) words[p] = chart::PlanetNameTable[p];
  words[chart::PlanetCount] = "count";
  words[chart::PlanetCount + 1] = "not";
  return words;
}();
constexpr std::span<const std::string_view> kPlanets(kConditionStarts.data(), chart::PlanetCount);
constexpr std::string_view kVerbs[] = {"in", "retrograde", "direct", "known"};
constexpr auto kItems = [] {
  // The 9 is the number of levels listed below. It has to grow with them, since a write past the
  // array is rejected in a constant expression.
  std::array<std::string_view, 2 * chart::SignCount + 9> words{};
  std::size_t at = 0;
  for (const std::string_view sign : chart::SignNameTable) words[at++] = sign;
  for (const std::string_view sign : chart::SignAbbrevTable) words[at++] = sign;
  for (const std::string_view level :
       {"fire", "earth", "air", "water", "cardinal", "fixed", "mutable", "positive", "negative"}) {
    words[at++] = level;
  }
  return words;
}();
constexpr auto kPointsStarts = [] {
  std::array<std::string_view, chart::PlanetCount + 1> words{};
  for (int p = 0; p < chart::PlanetCount; ++p) words[p] = chart::PlanetNameTable[p];
  words[chart::PlanetCount] = "all";
  return words;
}();
// The language's own words are never taken for a mistyped name.
constexpr std::string_view kKeywords[] = {"and", "or",    "not",        "in",    "count",
                                          "all", "known", "retrograde", "direct"};

// The condition "POINT in ITEM, ..." last read, as written, and how many
// tokens had been taken at its end.
struct LastSet {
  // The views point into the parsed text. TakenAtEnd of 0 means that no such condition has been
  // read yet, as reading one takes at least three tokens.
  std::string_view Point;
  std::vector<std::string_view> Items;
  std::size_t TakenAtEnd = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) {}

  // Throws Failure.
  Tree Whole() {
    // Expression stops at the first token it cannot use, so anything left over, such as a stray
    // ")", is caught here.
    Tree tree = Expression(0);
    if (lexer_.Peek().What != Token::kEnd) Fail("expected 'and', 'or' or the end");
    return tree;
  }

 private:
  // Reports the column of the token not yet taken, so call it before taking the offending one.
  [[noreturn]] void Fail(const char* reason) { throw Failure{lexer_.Peek().Column, reason}; }

  // Fails with reason and, where the token there is a word within a few
  // edits of one of words, "; did you mean 'WORD'?" after it.
  [[noreturn]] void FailNear(const char* reason, std::span<const std::string_view> words) {
    const Token& token = lexer_.Peek();
    std::string text = reason;
    if (token.What == Token::kWord) {
      bool keyword = false;
      // A keyword in the wrong place gets the plain reason with no guess. Other words go to
      // NearestWord, so "retrogade" after a planet yields "did you mean 'retrograde'?".
      for (const std::string_view word : kKeywords) keyword = keyword || IsWord(token, word);
      const std::string_view nearest = keyword ? "" : text::NearestWord(token.Text, words);
      if (!nearest.empty()) text += "; did you mean '" + std::string(nearest) + "'?";
    }
    throw Failure{token.Column, text};
  }

  // Where a condition is expected: a sign or a grouping's level just after
  // "POINT in SET or" (or "and") is taken for a list of signs written the
  // way speech says it, and the reason shows the form to use.
  [[noreturn]] void FailCondition(int depth) {
    const Token& token = lexer_.Peek();
    // In "Mars in Leo or Virgo" the set ends after 3 tokens and "or" is the fourth, so at "Virgo"
    // Taken() is 3 + 1 and the form shown is 'Mars in Leo, Virgo'. Without the test for 0, "(Leo"
    // would match as well, with one token taken and no set read. An older set cannot match,
    // because the count only grows.
    if (SignsOf(token) != 0 && last_set_.TakenAtEnd != 0 &&
        lexer_.Taken() == last_set_.TakenAtEnd + 1) {
      std::string form = std::string(last_set_.Point) + " in ";
      for (const std::string_view item : last_set_.Items) form += std::string(item) + ", ";
      form += token.Text;
      throw Failure{token.Column,
                    std::string(kExpectCondition) + "; to list signs write '" + form + "'"};
    }
    // No "not" where it would nest too deep.
    const std::span<const std::string_view> starts(kConditionStarts);
    FailNear(kExpectCondition, depth == kMostNesting ? starts.first(starts.size() - 1) : starts);
  }

  // "or" is the outermost level and so binds loosest: "a or b and c" groups as a or (b and c).
  Tree Expression(int depth) { return Chain(depth, "or", Node::kOr); }

  // operand (word operand)*, operand being an and-chain under "or" and a
  // unary under "and".
  Tree Chain(int depth, std::string_view word, Node::Kind kind) {
    // Each "or" operand is itself a chain of "and", whose operands are unaries. The depth is
    // passed on unchanged, as a chain adds no nesting, however long it is.
    const auto operand = [&] {
      return kind == Node::kOr ? Chain(depth, "and", Node::kAnd) : Unary(depth);
    };
    Tree first = operand();
    // A single operand is returned as it is, so a kAnd or kOr node from the parser has at least
    // two operands.
    if (!IsWord(lexer_.Peek(), word)) return first;
    Tree chain;
    chain.Top.What = kind;
    chain.Operands.push_back(std::move(first));
    // Further operands join the same node: "a or b or c" is one kOr with three operands, not a
    // nested pair.
    while (IsWord(lexer_.Peek(), word)) {
      lexer_.Take();
      chain.Operands.push_back(operand());
    }
    return chain;
  }

  // Reads a negation, a condition in parentheses, a count or a test of one planet. "not" covers
  // just the next unary, so "not a and b" means (not a) and b.
  Tree Unary(int depth) {
    const Token& next = lexer_.Peek();
    if (IsWord(next, "not") || IsSymbol(next, "(")) {
      // Both "not" and "(" add a level. The limit bounds the recursion here and, through the shape
      // of the tree, that of LayOut and HoldsAt.
      if (depth == kMostNesting) Fail("nesting deeper than 200 levels");
      if (IsWord(lexer_.Take(), "not")) {
        Tree negation;
        negation.Top.What = Node::kNot;
        negation.Operands.push_back(Unary(depth + 1));
        return negation;
      }
      Tree inner = Expression(depth + 1);
      if (!IsSymbol(lexer_.Peek(), ")")) Fail("expected 'and', 'or' or ')'");
      lexer_.Take();
      // Parentheses leave no node of their own; they only shape the tree.
      return inner;
    }
    if (IsWord(next, "count")) return Count();
    const int planet = PlanetOf(next);
    if (planet < 0) FailCondition(depth);
    // Kept as a view of the source text, so a hint can repeat the planet as the user wrote it.
    const std::string_view point = lexer_.Take().Text;
    Tree leaf;
    leaf.Top.Planet = static_cast<std::uint8_t>(planet);
    const Token& verb = lexer_.Peek();
    if (IsWord(verb, "in")) {
      lexer_.Take();
      leaf.Top.What = Node::kIn;
      std::vector<std::string_view> items;
      leaf.Top.Signs = Set(&items);
      // Set has only peeked at the token after its last item, so Taken() is exactly the count at
      // the set's end, which FailCondition relies on.
      last_set_ = {point, std::move(items), lexer_.Taken()};
      return leaf;
    }
    if (IsWord(verb, "retrograde")) {
      leaf.Top.What = Node::kRetrograde;
    } else if (IsWord(verb, "direct")) {
      leaf.Top.What = Node::kDirect;
    } else if (IsWord(verb, "known")) {
      leaf.Top.What = Node::kKnown;
    } else {
      FailNear("expected 'in', 'retrograde', 'direct' or 'known'", kVerbs);
    }
    lexer_.Take();
    return leaf;
  }

  // Reads a set; its items as written into items, where asked.
  std::uint16_t Set(std::vector<std::string_view>* items = nullptr) {
    // The union of the items' bits, so repeated or overlapping items do no harm. After a comma
    // another item is required, and a trailing comma therefore fails.
    std::uint16_t signs = 0;
    for (;;) {
      const std::uint16_t item = SignsOf(lexer_.Peek());
      if (item == 0) FailNear(kExpectItem, kItems);
      const std::string_view text = lexer_.Take().Text;
      if (items != nullptr) items->push_back(text);
      signs = static_cast<std::uint16_t>(signs | item);
      if (!IsSymbol(lexer_.Peek(), ",")) return signs;
      lexer_.Take();
    }
  }

  // "count" "(" POINTS "in" SET ")" CMP NUMBER
  Tree Count() {
    // Unary has only peeked at "count", so it is taken here.
    lexer_.Take();
    Tree leaf;
    leaf.Top.What = Node::kCount;
    if (!IsSymbol(lexer_.Peek(), "(")) Fail("expected '('");
    lexer_.Take();
    leaf.Top.Points = Points();
    if (!IsWord(lexer_.Peek(), "in")) Fail("expected 'in'");
    lexer_.Take();
    leaf.Top.Signs = Set();
    if (!IsSymbol(lexer_.Peek(), ")")) Fail("expected ',' or ')'");
    lexer_.Take();
    static constexpr std::array<std::pair<std::string_view, Node::Compare>, 6> kCompares = {{
        {"=", Node::kEqual},
        {"!=", Node::kNotEqual},
        {"<", Node::kLess},
        {"<=", Node::kLessOrEqual},
        {">", Node::kGreater},
        {">=", Node::kGreaterOrEqual},
    }};
    bool compared = false;
    // The lexer delivers a symbol whole, so at most one entry matches. The token is taken after
    // the loop; taking it inside would compare later entries with the next token.
    for (const auto& [symbol, test] : kCompares) {
      if (IsSymbol(lexer_.Peek(), symbol)) {
        leaf.Top.Test = test;
        compared = true;
      }
    }
    if (!compared) Fail("expected '=', '!=', '<', '<=', '>' or '>='");
    lexer_.Take();
    const Token& number = lexer_.Peek();
    if (number.What != Token::kNumber) Fail("expected a number");
    // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot
    // overflow. Leading zeros count as digits too.
    if (number.Text.size() > 9) Fail("expected a number of at most 9 digits");
    std::uint32_t value = 0;
    for (char digit : number.Text) value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    leaf.Top.Number = value;
    lexer_.Take();
    return leaf;
  }

  // POINT ("," POINT)* | POINT ".." POINT | "all"
  std::uint32_t Points() {
    if (IsWord(lexer_.Peek(), "all")) {
      lexer_.Take();
      // One bit for each planet, from bit 0 up to PlanetCount - 1.
      return (std::uint32_t{1} << chart::PlanetCount) - 1;
    }
    constexpr const char* kExpectPoint = "expected a planet or 'all'";
    int first = PlanetOf(lexer_.Peek());
    if (first < 0) FailNear(kExpectPoint, kPointsStarts);
    lexer_.Take();
    if (IsSymbol(lexer_.Peek(), "..")) {
      lexer_.Take();
      const int last = PlanetOf(lexer_.Peek());
      // A guess only of those that may end the range.
      if (last < 0)
        FailNear("expected a planet", kPlanets.subspan(static_cast<std::size_t>(first)));
      if (last < first) Fail("expected a planet that comes after the first in the planets' order");
      lexer_.Take();
      // The bits up to last without those below first: for first 1 and last 3 this is 15 & ~1 =
      // 14, bits 1 to 3. Equal ends give a single bit.
      return ((std::uint32_t{1} << (last + 1)) - 1) & ~((std::uint32_t{1} << first) - 1);
    }
    std::uint32_t points = std::uint32_t{1} << first;
    bool single = true;
    // A list of single planets; repeats set the same bit again. A range returns above, so lists
    // and ranges do not mix.
    while (IsSymbol(lexer_.Peek(), ",")) {
      lexer_.Take();
      const int next = PlanetOf(lexer_.Peek());
      if (next < 0) FailNear("expected a planet", kPlanets);
      lexer_.Take();
      points |= std::uint32_t{1} << next;
      single = false;
    }
    // Count tests for "in" as well, but here the reason can name the comma, and ".." only while a
    // range is still possible. Count's own test speaks after "all" or a range.
    if (!IsWord(lexer_.Peek(), "in"))
      Fail(single ? "expected ',', '..' or 'in'" : "expected ',' or 'in'");
    return points;
  }

  Lexer lexer_;
  LastSet last_set_;
};

// Appends the tree in preorder. For "a and not b" the nodes are and, a, not, b with End 4, 2, 4,
// 4.
void LayOut(const Tree& tree, std::vector<Node>& program) {
  const std::size_t at = program.size();
  program.push_back(tree.Top);
  for (const Tree& operand : tree.Operands) LayOut(operand, program);
  // Known only once the operands are in place. The node is reached by index because push_back may
  // have moved the vector's storage.
  program[at].End = static_cast<std::uint32_t>(program.size());
}

bool Compare(std::uint32_t count, Node::Compare test, std::uint32_t number) {
  switch (test) {
    case Node::kEqual:
      return count == number;
    case Node::kNotEqual:
      return count != number;
    case Node::kLess:
      return count < number;
    case Node::kLessOrEqual:
      return count <= number;
    case Node::kGreater:
      return count > number;
    case Node::kGreaterOrEqual:
      return count >= number;
  }
  return false;
}

// A planet without a position is in no sign, and its SignCode is not read. Code 1 is tested at bit
// 0.
bool InSigns(const chart::PlanetEntry& entry, std::uint16_t signs) {
  return chart::HasPosition(entry) && (signs >> (entry.SignCode - 1) & 1) != 0;
}

// Evaluates the node at index at, which must exist; Holds keeps empty programs away.
bool HoldsAt(const Node* program, std::uint32_t at, const chart::PersonRecord& person) {
  const Node& node = program[at];
  switch (node.What) {
    case Node::kIn:
      return InSigns(person.Planets[node.Planet], node.Signs);
    case Node::kRetrograde:
      return chart::HasPosition(person.Planets[node.Planet]) &&
             person.Planets[node.Planet].Retrograde != 0;
    // Not the negation of kRetrograde: a planet without a position is neither, while "not" before
    // either test then holds.
    case Node::kDirect:
      return chart::HasPosition(person.Planets[node.Planet]) &&
             person.Planets[node.Planet].Retrograde == 0;
    case Node::kKnown:
      return chart::HasPosition(person.Planets[node.Planet]);
    case Node::kCount: {
      std::uint32_t count = 0;
      // Visits the set bits from the lowest up: countr_zero gives the planet's index and points &
      // (points - 1) clears that bit. Points of binary 1010 visit planets 1 and 3.
      for (std::uint32_t points = node.Points; points != 0; points &= points - 1) {
        count += InSigns(person.Planets[std::countr_zero(points)], node.Signs) ? 1 : 0;
      }
      return Compare(count, node.Test, node.Number);
    }
    case Node::kNot:
      // The single operand follows its "not" directly.
      return !HoldsAt(program, at + 1, person);
    case Node::kAnd:
      // The first operand is at at + 1, and each operand's End is where the next one starts, so
      // nested nodes are skipped. The first false operand settles the result.
      for (std::uint32_t i = at + 1; i < node.End; i = program[i].End) {
        if (!HoldsAt(program, i, person)) return false;
      }
      return true;
    case Node::kOr:
      for (std::uint32_t i = at + 1; i < node.End; i = program[i].End) {
        if (HoldsAt(program, i, person)) return true;
      }
      return false;
  }
  return false;
}

}  // namespace

bool ParseCondition(std::string_view text, Condition& condition, ParseError& error) {
  try {
    // The whole text is parsed before condition is touched, so a Failure leaves its former program
    // as it was. error is written only on failure.
    const Tree tree = Parser(text).Whole();
    condition.Program.clear();
    LayOut(tree, condition.Program);
    return true;
  } catch (const Failure& failure) {
    error.Column = failure.Column;
    error.Reason = failure.Reason;
    return false;
  }
}

// Makes condition hold where both hold. An empty program holds for everyone, so an empty more
// changes nothing and an empty condition becomes a copy of more.
void AndInto(Condition& condition, const Condition& more) {
  if (more.Program.empty()) return;
  std::vector<Node>& program = condition.Program;
  if (program.empty()) {
    program = more.Program;
    return;
  }
  // One "and" at the top however many conditions join it, so that Holds
  // goes no deeper for many --where options than for one.
  if (program[0].What != Node::kAnd) {
    program.insert(program.begin(), Node{Node::kAnd, 0, Node::kEqual, 0, 0, 0, 0});
    // The insertion moved the old nodes up by one, so their End moves too. The new top's End is
    // set last, once the total size is known.
    for (std::size_t i = 1; i < program.size(); ++i) ++program[i].End;
  }
  // Taken after the insertion, so it is where more's nodes will start. Joining two single-node
  // conditions gives the top at 0, the first at 1 with End 2, and the second at 2 with End 1 + 2 =
  // 3.
  const auto offset = static_cast<std::uint32_t>(program.size());
  for (Node node : more.Program) {
    node.End += offset;
    program.push_back(node);
  }
  program[0].End = static_cast<std::uint32_t>(program.size());
}

// The test for an empty program also keeps HoldsAt from reading a node that is not there.
bool Holds(const Condition& condition, const chart::PersonRecord& person) {
  return condition.Program.empty() || HoldsAt(condition.Program.data(), 0, person);
}

}  // namespace skyl::where
