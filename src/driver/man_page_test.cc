// The manual page against the program's sources: every message text that
// the sources print has an entry in the page's list of messages, and every
// entry is a text that the sources print. The texts are read from the
// sources themselves, so that a new message with no entry fails here.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// A message text: fixed pieces with holes (a %s of the code, an italic word
// of the page) that stand for any text.
struct Piece {
  bool hole = false;
  std::string text;  // the fixed text, or the hole's name
};
using Pieces = std::vector<Piece>;

void AddText(Pieces& pieces, std::string_view text) {
  if (text.empty()) return;
  if (!pieces.empty() && !pieces.back().hole) {
    pieces.back().text += text;
  } else {
    pieces.push_back({false, std::string(text)});
  }
}
void AddHole(Pieces& pieces, std::string_view name) {
  if (!pieces.empty() && pieces.back().hole) return;
  pieces.push_back({true, std::string(name)});
}

std::string Shown(const Pieces& pieces) {
  std::string shown;
  for (const Piece& piece : pieces) shown += piece.hole ? "<" + piece.text + ">" : piece.text;
  return shown;
}
// The text with each hole written as its name: an instance of the message.
std::string Instance(const Pieces& pieces) {
  std::string text;
  for (const Piece& piece : pieces) text += piece.text;
  return text;
}

// Whether text is all of what pieces describe, a hole taking any run.
bool Fits(const Pieces& pieces, std::size_t at, std::string_view text) {
  if (at == pieces.size()) return text.empty();
  const Piece& piece = pieces[at];
  if (piece.hole) {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (Fits(pieces, at + 1, text.substr(skip))) return true;
    }
    return false;
  }
  return text.starts_with(piece.text) && Fits(pieces, at + 1, text.substr(piece.text.size()));
}
// A whole message fits the text; a part of one only has to occur in it.
bool Covers(const Pieces& message, bool whole, std::string_view text) {
  Pieces pieces;
  if (!whole) AddHole(pieces, "");
  for (const Piece& piece : message) {
    piece.hole ? AddHole(pieces, piece.text) : AddText(pieces, piece.text);
  }
  if (!whole) AddHole(pieces, "");
  return Fits(pieces, 0, text);
}

bool HasLetter(const Pieces& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.hole) continue;
    if (std::any_of(piece.text.begin(), piece.text.end(),
                    [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
      return true;
    }
  }
  return false;
}

// ---- The sources ------------------------------------------------------------

struct Token {
  enum Kind { kLiteral, kWord, kPunct } kind;
  std::string text;  // a literal's decoded bytes, adjacent literals joined
  int line;
};

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The tokens of a C++ source, with comments, character literals and
// preprocessor lines left out. Good enough for this code base: no raw
// strings, digraphs or line continuations are looked for.
std::vector<Token> Tokenize(std::string_view source) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  int line = 1;
  bool line_start = true;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '\n') {
      ++line;
      ++at;
      line_start = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (line_start && c == '#') {
      while (at < source.size() && source[at] != '\n') ++at;
      continue;
    }
    line_start = false;
    if (source.substr(at, 2) == "//") {
      while (at < source.size() && source[at] != '\n') ++at;
      continue;
    }
    if (source.substr(at, 2) == "/*") {
      const std::size_t end = source.find("*/", at + 2);
      const std::size_t stop = end == std::string_view::npos ? source.size() : end + 2;
      line +=
          static_cast<int>(std::count(source.begin() + static_cast<std::ptrdiff_t>(at),
                                      source.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
      at = stop;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      ++at;
      while (at < source.size() && source[at] != c) {
        if (source[at] != '\\' || at + 1 >= source.size()) {
          text += source[at++];
          continue;
        }
        const char e = source[at + 1];
        at += 2;
        switch (e) {
          case 'n':
            text += '\n';
            break;
          case 't':
            text += '\t';
            break;
          case 'r':
            text += '\r';
            break;
          case '0':
            text += '\0';
            break;
          case 'x': {
            int value = 0;
            while (at < source.size() && std::isxdigit(static_cast<unsigned char>(source[at]))) {
              const char h = source[at++];
              value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            text += static_cast<char>(value);
            break;
          }
          default:
            text += e;
        }
      }
      ++at;
      if (c == '\'') continue;
      if (!tokens.empty() && tokens.back().kind == Token::kLiteral) {
        tokens.back().text += text;  // "a" "b" is one literal
      } else {
        tokens.push_back({Token::kLiteral, text, line});
      }
      continue;
    }
    if (IsWordChar(c)) {
      std::size_t end = at;
      while (end < source.size() && IsWordChar(source[end])) ++end;
      tokens.push_back({Token::kWord, std::string(source.substr(at, end - at)), line});
      at = end;
      continue;
    }
    tokens.push_back({Token::kPunct, std::string(1, c), line});
    ++at;
  }
  return tokens;
}

// Turns a printf format into pieces, a conversion becoming a hole.
Pieces FromFormat(std::string_view format) {
  Pieces pieces;
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%') {
      AddText(pieces, format.substr(at, 1));
      continue;
    }
    if (at + 1 < format.size() && format[at + 1] == '%') {
      AddText(pieces, "%");
      ++at;
      continue;
    }
    ++at;
    while (at < format.size() &&
           std::string_view("-+ #0123456789.*hlLqjzt").find(format[at]) != std::string_view::npos) {
      ++at;
    }
    AddHole(pieces, "");
  }
  return pieces;
}

// A message text found in the sources.
struct Message {
  Pieces pieces;
  bool whole;         // a whole line printed, or only a part of one
  std::string where;  // file:line
};

// Where the top-level arguments of a call that opens at tokens[open] lie:
// their first tokens and their ends. Returns the index of the closing ')'.
std::size_t Arguments(const std::vector<Token>& tokens, std::size_t open,
                      std::vector<std::pair<std::size_t, std::size_t>>& arguments) {
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    if (tokens[i].kind != Token::kPunct) continue;
    if (t == "(" || t == "[" || t == "{") {
      ++depth;
    } else if (t == ")" || t == "]" || t == "}") {
      if (--depth == 0) {
        arguments.emplace_back(start, i);
        return i;
      }
    } else if (t == "," && depth == 1) {
      arguments.emplace_back(start, i);
      start = i + 1;
    }
  }
  return tokens.size();
}

// The literals that make an argument itself (not those inside a call in it).
std::vector<const Token*> TopLiterals(const std::vector<Token>& tokens, std::size_t from,
                                      std::size_t to) {
  std::vector<const Token*> literals;
  int depth = 0;
  for (std::size_t i = from; i < to; ++i) {
    const std::string& t = tokens[i].text;
    if (tokens[i].kind == Token::kPunct && (t == "(" || t == "[" || t == "{")) ++depth;
    if (tokens[i].kind == Token::kPunct && (t == ")" || t == "]" || t == "}")) --depth;
    if (tokens[i].kind == Token::kLiteral && depth == 0) literals.push_back(&tokens[i]);
  }
  return literals;
}

// How the sources print their messages. A stdio call prints its format (a
// whole text, each line on its own) and its other literal arguments (parts
// of one). Besides those calls, messages are made by:
struct Builder {
  const char* function;
  int argument;  // a call's argument whose literals are parts of a message,
                 // or -1: the literals that the function's body returns
};
constexpr Builder kBuilders[] = {
    {"Fail", 1},                         // files::OutputTarget: "skyl: WHAT FILE: REASON"
    {"UsageError", 2},                   // "skyl: MESSAGE" and "Try 'skyl COMMAND --help'."
    {"ParseArguments", -1},              // the usage messages of the options
    {"InvalidFormat", -1},               // the one of a bad --format
    {"UnknownExtension", -1},            // the one of an -o name of no format
    {"ConditionProblem", -1},            // the one of a --where that is no condition
    {"CheckConditionsAndOperands", -1},  // the usage errors that the data commands share
    {"CheckOwnOptions", -1},             // those of a data command's own options
    {"WarningText", -1},                 // the datafile reader's warnings
    {"ListingProblemText", -1},          // those of read --full about a listing
};
struct Printer {
  const char* function;
  int format;  // the argument that holds the format or the text
};
constexpr Printer kPrinters[] = {
    {"fprintf", 1}, {"dprintf", 1},          {"printf", 0}, {"fputs", 0},
    {"puts", 0},    {"EndOnLackOfMemory", 1}};  // prints its message when memory runs out

struct Scan {
  std::vector<Message> messages;
  std::set<std::string> builders_seen;
};

void AddLines(const Token& literal, const std::string& where, Scan& scan) {
  std::size_t start = 0;
  while (start <= literal.text.size()) {
    std::size_t end = literal.text.find('\n', start);
    if (end == std::string::npos) end = literal.text.size();
    Pieces pieces = FromFormat(std::string_view(literal.text).substr(start, end - start));
    if (HasLetter(pieces)) scan.messages.push_back({pieces, true, where});
    start = end + 1;
  }
}

void ScanSource(std::string_view source, const std::string& name, Scan& scan) {
  const std::vector<Token> tokens = Tokenize(source);
  auto where = [&](const Token& token) { return name + ":" + std::to_string(token.line); };
  std::set<const Token*> taken;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kWord || tokens[i + 1].text != "(") continue;
    const std::string& word = tokens[i].text;
    std::vector<std::pair<std::size_t, std::size_t>> arguments;
    for (const Printer& printer : kPrinters) {
      if (word != printer.function) continue;
      Arguments(tokens, i + 1, arguments);
      for (std::size_t a = 0; a < arguments.size(); ++a) {
        for (const Token* literal : TopLiterals(tokens, arguments[a].first, arguments[a].second)) {
          taken.insert(literal);
          if (static_cast<int>(a) == printer.format) {
            AddLines(*literal, where(*literal), scan);
          } else {
            Pieces pieces = FromFormat(literal->text);
            if (HasLetter(pieces)) scan.messages.push_back({pieces, false, where(*literal)});
          }
        }
      }
    }
    for (const Builder& builder : kBuilders) {
      if (word != builder.function) continue;
      scan.builders_seen.insert(word);
      const std::size_t close = Arguments(tokens, i + 1, arguments);
      if (builder.argument >= 0) {
        if (static_cast<std::size_t>(builder.argument) >= arguments.size()) continue;
        const auto [from, to] = arguments[static_cast<std::size_t>(builder.argument)];
        for (const Token* literal : TopLiterals(tokens, from, to)) {
          taken.insert(literal);
          Pieces pieces;
          AddText(pieces, literal->text);
          scan.messages.push_back({pieces, false, where(*literal)});
        }
        continue;
      }
      // A definition: the call's parentheses, perhaps a qualifier, a body.
      std::size_t body = close + 1;
      while (body < tokens.size() && tokens[body].kind == Token::kWord) ++body;
      if (body >= tokens.size() || tokens[body].text != "{") continue;
      int depth = 0;
      for (std::size_t j = body; j < tokens.size(); ++j) {
        if (tokens[j].text == "{" && tokens[j].kind == Token::kPunct) ++depth;
        if (tokens[j].text == "}" && tokens[j].kind == Token::kPunct && --depth == 0) break;
        if (tokens[j].kind != Token::kWord || tokens[j].text != "return") continue;
        // Literals are fixed text; whatever else the expression holds is a hole.
        Pieces pieces;
        const std::size_t first = j;
        for (++j; j < tokens.size() && tokens[j].text != ";"; ++j) {
          if (tokens[j].kind == Token::kLiteral) {
            taken.insert(&tokens[j]);
            AddText(pieces, tokens[j].text);
          } else if (!pieces.empty()) {
            AddHole(pieces, "");
          }
        }
        while (!pieces.empty() && pieces.back().hole) pieces.pop_back();
        if (HasLetter(pieces)) scan.messages.push_back({pieces, false, where(tokens[first])});
      }
    }
  }
  // Any other text that starts a message, such as a prefix kept for later.
  for (const Token& token : tokens) {
    if (token.kind != Token::kLiteral || taken.count(&token) != 0) continue;
    if (!token.text.starts_with("skyl: ")) continue;
    scan.messages.push_back({FromFormat(token.text), false, where(token)});
  }
}

// ---- The manual page --------------------------------------------------------

// Roff text as plain text and holes: the page's escapes replaced, italic
// spans as holes named by their words.
void AddRoff(Pieces& pieces, std::string_view text, bool italic) {
  std::string plain;
  bool in_italic = italic;
  auto flush = [&] {
    if (plain.empty()) return;
    if (!in_italic) {
      AddText(pieces, plain);
    } else if (!pieces.empty() && pieces.back().hole) {
      pieces.back().text += plain;
    } else {
      pieces.push_back({true, plain});
    }
    plain.clear();
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      plain += text[at];
      continue;
    }
    const char e = text[++at];
    if (e == 'f' && at + 1 < text.size()) {
      flush();
      const char font = text[++at];
      in_italic = font == 'I' || (font == 'P' && italic);
    } else if (e == '(' && at + 2 < text.size()) {
      const std::string_view name = text.substr(at + 1, 2);
      at += 2;
      if (name == "aq")
        plain += '\'';
      else if (name == "ga")
        plain += '`';
      else if (name == "lq")
        plain += "\xE2\x80\x9C";
      else if (name == "rq")
        plain += "\xE2\x80\x9D";
      else if (name == "'e")
        plain += "\xC3\xA9";
      else
        plain += "?";
    } else if (e == '-' || e == 'e') {
      plain += e == '-' ? '-' : '\\';
    } else if (e == ' ' || e == '~') {
      plain += ' ';
    } else if (e == '&' || e == 'c' || e == '%') {
    } else {
      plain += e;
    }
  }
  flush();
}

// The arguments of a macro line, as roff splits them.
std::vector<std::string> MacroArguments(std::string_view rest) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    if (at >= rest.size()) break;
    std::string argument;
    if (rest[at] == '"') {
      ++at;
      while (at < rest.size() && rest[at] != '"') argument += rest[at++];
      ++at;
    } else {
      while (at < rest.size() && rest[at] != ' ') argument += rest[at++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

Pieces FromRoffLine(std::string_view line) {
  Pieces pieces;
  if (!line.starts_with(".")) {
    AddRoff(pieces, line, false);
    return pieces;
  }
  const std::size_t space = line.find(' ');
  const std::string_view macro =
      line.substr(1, space == std::string_view::npos ? line.size() - 1 : space - 1);
  const std::vector<std::string> arguments = space == std::string_view::npos
                                                 ? std::vector<std::string>{}
                                                 : MacroArguments(line.substr(space + 1));
  if (macro == "B" || macro == "I") {
    std::string joined;
    for (const std::string& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
    AddRoff(pieces, joined, macro == "I");
  } else if (macro.size() == 2 &&
             std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
             std::string_view("BIR").find(macro[1]) != std::string_view::npos) {
    for (std::size_t a = 0; a < arguments.size(); ++a) {
      AddRoff(pieces, arguments[a], macro[a % 2] == 'I');
    }
  }
  return pieces;
}

struct ManPage {
  std::vector<Pieces> entries;  // the tags of the list of messages
  std::vector<Pieces> shown;    // the lines of its examples, such as the banner
};

ManPage ReadManPage(std::string_view page) {
  ManPage man;
  std::string section;
  bool tag_next = false;
  bool example = false;
  std::size_t at = 0;
  while (at < page.size()) {
    std::size_t end = page.find('\n', at);
    if (end == std::string_view::npos) end = page.size();
    const std::string_view line = page.substr(at, end - at);
    at = end + 1;
    if (line.starts_with(".SH ")) section = std::string(line.substr(4));
    if (line == ".EX" || line == ".EE") {
      example = line == ".EX";
      continue;
    }
    if (example) {
      man.shown.push_back(FromRoffLine(line));
    } else if (tag_next) {
      man.entries.push_back(FromRoffLine(line));
    }
    tag_next = section == "DIAGNOSTICS" && line == ".TP";
  }
  return man;
}

// ---- The checks -------------------------------------------------------------

// The messages that no entry of the page covers, each as "where: text".
std::vector<std::string> Unlisted(const Scan& scan, const ManPage& man) {
  std::vector<std::string> missing;
  for (const Message& message : scan.messages) {
    bool covered = false;
    for (const Pieces& entry : man.entries)
      covered |= Covers(message.pieces, message.whole, Instance(entry));
    if (message.whole) {
      for (const Pieces& line : man.shown) covered |= Covers(message.pieces, true, Instance(line));
    }
    if (!covered) missing.push_back(message.where + ": " + Shown(message.pieces));
  }
  return missing;
}

// The entries of the page that no whole message of the sources prints.
std::vector<std::string> Unprinted(const Scan& scan, const ManPage& man) {
  std::vector<std::string> stale;
  for (const Pieces& entry : man.entries) {
    bool printed = false;
    for (const Message& message : scan.messages) {
      printed |= message.whole && Covers(message.pieces, true, Instance(entry));
    }
    if (!printed) stale.push_back(Shown(entry));
  }
  return stale;
}

Scan ScanProgramSources() {
  Scan scan;
  const std::filesystem::path src = std::filesystem::path(SKYL_SOURCE_DIR) / "src";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::filesystem::path& path = entry.path();
    const std::string name = path.filename().string();
    if (!entry.is_regular_file() || (path.extension() != ".cc" && path.extension() != ".h")) {
      continue;
    }
    // The program only: not its tests and their helpers.
    if (name.find("_test") != std::string::npos) continue;
    if (path.parent_path().filename() == "testing") continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    ScanSource(testing::ReadFile(path.string()),
               std::filesystem::relative(path, SKYL_SOURCE_DIR).string(), scan);
  }
  return scan;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// ---- How messages are found, on small sources -------------------------------

std::vector<std::string> ShownMessages(std::string_view source) {
  Scan scan;
  ScanSource(source, "a.cc", scan);
  std::vector<std::string> shown;
  for (const Message& message : scan.messages) {
    shown.push_back(message.where + (message.whole ? " whole " : " part ") + Shown(message.pieces));
  }
  return shown;
}

TEST(MessageScanTest, FindsTheTextsOfEveryWayOfPrinting) {
  const std::vector<std::string> expected = {
      "a.cc:3 whole unable to open <> for reading",
      "a.cc:4 whole skyl: <>",
      "a.cc:4 whole Try 'skyl <> --help'.",
      "a.cc:5 whole skyl: out of memory",
      "a.cc:5 whole out of memory",
      "a.cc:6 whole skyl: <>: <>",
      "a.cc:6 part not a regular file",
      "a.cc:8 part cannot create",
      "a.cc:9 part missing operand",
      "a.cc:11 part long name cut",
      "a.cc:13 part option '--<>' requires an argument",
      "a.cc:13 part invalid option -- '<>'",
      "a.cc:16 whole 100% sure",
      "a.cc:15 part skyl: ",  // the literals that no call above took come last
  };
  EXPECT_EQ(
      ShownMessages(
          "#include \"not/a/message.h\"\n"
          "// fprintf(err, \"nor this\");\n"
          "void F() { std::fprintf(out, \"unable to open %s for reading\\n\", p);\n"
          "  std::fprintf(err, \"skyl: %.*s\\n\" \"Try 'skyl %.*s --help'.\\n\", n, m);\n"
          "  std::fputs(c ? \"skyl: out of memory\\n\" : \"out of memory\\n\", f);\n"
          "  fprintf(err, \"skyl: %s: %s\\n\", name, d ? strerror(e) : \"not a regular file\");\n"
          "  /* fputs(\"nor this\", f); */ char q = '\"';\n"
          "  Fail(err, \"cannot create\", ENOENT);\n"
          "  UsageError(err, \"count\", \"missing operand\"); UsageError(err, \"count\", "
          "Other(\"x\"));\n"
          "}\n"
          "std::string_view WarningText(Warning w) { if (w) return \"long name cut\";\n"
          "  return \"\"; }\n"
          "std::string ParseArguments() { return \"option '--\" + s + \"' requires an argument\"; "
          "return std::string(\"invalid option -- '\") + c + \"'\"; }\n"
          "bool WarningText();\n"
          "Prefix p(\"skyl: \" + path + \": \"); int x = Fail(a, b);\n"
          "void G() { printf(\"100%% sure\\n  %s\\n\"); }\n"),
      expected);
}

TEST(ManPageParseTest, TagsOfTheListWithTheirItalicWordsAsHoles) {
  const ManPage man = ReadManPage(
      ".SH COUNTING\n"
      ".TP\n"
      ".B not in the list\n"
      ".SH DIAGNOSTICS\n"
      "Text that is no tag.\n"
      ".TP\n"
      ".BI \"skyl: cannot create \" file \": \" reason\n"
      "What it means.\n"
      ".TP\n"
      ".B Try \\(aqskyl count \\-\\-help\\(aq.\n"
      ".PD 0\n"
      ".TP\n"
      ".RB \\(lq \"skyl: \" \\fIfile\\fP \": read error\"\n"
      ".TP\n"
      "plain words\\&\n"
      ".RS\n"
      ".EX\n"
      "usage:  skyl.exe read\n"
      ".EE\n");
  std::vector<std::string> entries;
  for (const Pieces& entry : man.entries) entries.push_back(Shown(entry));
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "skyl: cannot create <file>: <reason>", "Try 'skyl count --help'.",
                         "\xE2\x80\x9Cskyl: <file>: read error", "plain words"}));
  ASSERT_EQ(man.shown.size(), 1u);
  EXPECT_EQ(Shown(man.shown[0]), "usage:  skyl.exe read");
}

TEST(ManPageParseTest, MessagesAgainstEntries) {
  const ManPage man = ReadManPage(
      ".SH DIAGNOSTICS\n"
      ".TP\n"
      ".BI \"skyl: cannot create \" file \": \" reason\n"
      ".TP\n"
      ".BI \"warning: long name cut (line \" N )\n"
      ".TP\n"
      ".B skyl: gone from the code\n");
  Scan scan;
  ScanSource(
      "void F() {\n"
      "  fprintf(err, \"skyl: %s %s: %s\\n\", what, name, reason);\n"
      "  Fail(err, \"cannot create\", e);\n"
      "  Fail(err, \"cannot replace\", e);\n"
      "  fprintf(out, \"%.*swarning: %.*s (line %lld)\\n\", p, t, l);\n"
      "  fprintf(out, \"warning: %s is new\\n\", p);\n"
      "}\n"
      "std::string_view WarningText() { return \"long name cut\"; }\n",
      "a.cc", scan);
  EXPECT_EQ(Unlisted(scan, man),
            (std::vector<std::string>{"a.cc:4: cannot replace", "a.cc:6: warning: <> is new"}));
  EXPECT_EQ(Unprinted(scan, man), (std::vector<std::string>{"skyl: gone from the code"}));
}

// ---- The page and the program -----------------------------------------------

class ManPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scan_ = new Scan(ScanProgramSources());
    man_ =
        new ManPage(ReadManPage(testing::ReadFile(std::string(SKYL_SOURCE_DIR) + "/doc/skyl.1")));
  }
  static void TearDownTestSuite() {
    delete scan_;
    delete man_;
  }
  static Scan* scan_;
  static ManPage* man_;
};
Scan* ManPageTest::scan_ = nullptr;
ManPage* ManPageTest::man_ = nullptr;

TEST_F(ManPageTest, TheScanFindsMessagesOfEveryKind) {
  // A scan that lost its way would find nothing to miss.
  std::set<std::string> found;
  for (const Message& message : scan_->messages) found.insert(Shown(message.pieces));
  for (const char* known :
       {"skyl: <>: no file matches", "unable to open <> for reading", "cannot create",
        "missing operand", "long name cut", "unrecognized option '<>'", "not a regular file"}) {
    EXPECT_EQ(found.count(known), 1u) << known;
  }
  for (const Builder& builder : kBuilders) {
    EXPECT_EQ(scan_->builders_seen.count(builder.function), 1u)
        << builder.function << " no longer builds messages: update kBuilders";
  }
  EXPECT_FALSE(man_->entries.empty());
}

TEST_F(ManPageTest, ListsEveryMessageThatTheProgramPrints) {
  const std::vector<std::string> missing = Unlisted(*scan_, *man_);
  EXPECT_TRUE(missing.empty()) << "messages with no entry under DIAGNOSTICS in doc/skyl.1:\n"
                               << Joined(missing);
}

TEST_F(ManPageTest, ListsNoMessageThatTheProgramDoesNotPrint) {
  const std::vector<std::string> stale = Unprinted(*scan_, *man_);
  EXPECT_TRUE(stale.empty()) << "entries under DIAGNOSTICS in doc/skyl.1 that no code prints:\n"
                             << Joined(stale);
}

}  // namespace
}  // namespace skyl::driver
