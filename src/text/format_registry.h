// The output formats of a command, as constant tables: each format's name as
// --format takes it, the extension of an output file's name that picks it, a
// few words for the help and its writer, of whatever type the command's
// formats share. The first format of a table is the command's default. The
// lookups read the table only; they are safe on any thread.
#ifndef SKYL_TEXT_FORMAT_REGISTRY_H_
#define SKYL_TEXT_FORMAT_REGISTRY_H_

#include <cstddef>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/keyword.h"

namespace skyl::text {

template <typename WriterType>
struct OutputFormat {
  std::string_view Name;
  std::string_view Extension;  // with its dot; empty where no file name picks the format
  std::string_view Note;       // said after the name in the help; may be empty
  WriterType Writer;
};

template <typename Formats>
using FormatOf = std::ranges::range_value_t<const Formats>;

// The format called name (exactly, in its case), or nullptr.
template <std::ranges::forward_range Formats>
const FormatOf<Formats>* FindFormat(const Formats& formats, std::string_view name) {
  for (const auto& format : formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

// The extension of a file name: its last component from its last '.' on,
// when that '.' is not the component's first byte (".profile" has none); ""
// for a name without one.
constexpr std::string_view FileExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

// The format that the name of an output file picks: the one whose extension
// is the name's (letters compared without regard to case), or the default
// for a name without an extension; nullptr for an extension that no format
// has.
template <std::ranges::forward_range Formats>
const FormatOf<Formats>* FormatForFile(const Formats& formats, std::string_view path) {
  const std::string_view extension = FileExtension(path);
  if (extension.empty()) return &*std::ranges::begin(formats);
  for (const auto& format : formats) {
    if (EqualsNoCase(format.Extension, extension)) return &format;
  }
  return nullptr;
}

// "a, b or c": words as a sentence lists them.
inline std::string SpokenList(const std::vector<std::string>& words) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) list += i + 1 == words.size() ? " or " : ", ";
    list += words[i];
  }
  return list;
}

// The names joined by separator: "text, csv, json" for ", ".
template <std::ranges::forward_range Formats>
std::string FormatNames(const Formats& formats, std::string_view separator) {
  std::string names;
  for (const auto& format : formats) {
    if (!names.empty()) names += separator;
    names += format.Name;
  }
  return names;
}

// The names as the help offers them, the default and each note said in
// brackets: "text (the default), csv or svg (a heatmap)".
template <std::ranges::forward_range Formats>
std::string FormatChoices(const Formats& formats) {
  std::vector<std::string> choices;
  for (const auto& format : formats) {
    std::string choice(format.Name);
    const bool is_default = choices.empty();
    if (is_default || !format.Note.empty()) {
      choice += " (";
      if (is_default) choice += format.Note.empty() ? "the default" : "the default; ";
      choice += format.Note;
      choice += ")";
    }
    choices.push_back(std::move(choice));
  }
  return SpokenList(choices);
}

// The extensions that pick a format: ".csv or .json".
template <std::ranges::forward_range Formats>
std::string FormatExtensions(const Formats& formats) {
  std::vector<std::string> extensions;
  for (const auto& format : formats) {
    if (!format.Extension.empty()) extensions.emplace_back(format.Extension);
  }
  return SpokenList(extensions);
}

// Each format by name and extension, for a message: "text .txt, csv .csv".
template <std::ranges::forward_range Formats>
std::string FormatsWithExtensions(const Formats& formats) {
  std::string list;
  for (const auto& format : formats) {
    if (!list.empty()) list += ", ";
    list += format.Name;
    if (!format.Extension.empty()) {
      list += ' ';
      list += format.Extension;
    }
  }
  return list;
}

}  // namespace skyl::text

#endif  // SKYL_TEXT_FORMAT_REGISTRY_H_
