// File-pattern search: expands a path whose last component may hold the
// wildcards of fnmatch(3) into the regular files it names, each as a record
// of its path, identity and size as the listing found them. Not thread-safe
// across a change of the current directory; otherwise each call stands alone.
#ifndef SKYL_FILES_PATTERN_SEARCH_H_
#define SKYL_FILES_PATTERN_SEARCH_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/same_file.h"

namespace skyl::files {

// One file that a pattern named, as the listing found it.
struct InputFile {
  std::string Path;        // the pattern's directory part, as typed, and the name
  FileId Id;               // unknown for a file that could not be examined
  std::uint64_t Size = 0;  // 0 when unknown
};

// Whether a file name (the leaf of a pattern) holds a wildcard character
// (*, ?, [) or a backslash, and so is matched against a directory listing.
bool HasWildcard(std::string_view leaf);

// Appends to files the files that pattern matches, sorted bytewise by name.
// Only regular files match (symbolic links are followed); '*' and '?' do not
// match a leading '.'. A missing directory and a name that does not exist
// (ENOENT, ENOTDIR) match nothing; a name that cannot be examined for another
// reason (EACCES, ELOOP, ENAMETOOLONG, EIO) is a match with an unknown
// identity, so that opening it reports the failure. Returns 0, or the errno
// of a directory that exists but cannot be listed, files then as they were.
int ListPattern(std::string_view pattern, std::vector<InputFile>& files);

// The directory that pattern looks in, as the user typed it: its part up to
// the last '/' without that '/', or "." when there is none.
std::string SearchedDirectory(std::string_view pattern);

// Whether input, as listed, is the file output names: the one rule of every
// command for an input that is its own output. An output that does not exist
// (yet) has an unknown identity and is no input.
bool IsTheOutput(const InputFile& input, const FileId& output);

// The bytes of inputs, as far as the listing could tell them.
std::uint64_t TotalSize(std::span<const InputFile> inputs);

// Whether name matches the wildcard pattern, with the rules above.
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace skyl::files

#endif  // SKYL_FILES_PATTERN_SEARCH_H_
