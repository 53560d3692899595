// File-pattern search: expands a path whose last component may hold the
// wildcards of fnmatch(3) into the regular files it names, one per step.
#ifndef SKYL_FILES_PATTERN_SEARCH_H_
#define SKYL_FILES_PATTERN_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/same_file.h"

namespace skyl::files {

// One file that a search found.
struct PatternMatch {
  std::string Name;        // the bare name
  FileId Id;               // unknown for a file that could not be examined
  std::uint64_t Size = 0;  // 0 when unknown
};

// The state of one search, owned by its caller.
struct PatternSearch {
  std::string DirectoryPart;          // the pattern up to its last '/', as typed
  std::vector<PatternMatch> Matches;  // sorted bytewise by name
  std::size_t Position = 0;           // index in Matches of the current match
  std::string MatchPath;              // DirectoryPart + the current bare name
  int DirectoryError = 0;             // errno when the directory could not be read
};

// Returned instead of 0 when the pattern's directory exists but cannot be
// read; search.DirectoryError then tells why.
inline constexpr int kUnreadableDirectory = 5;

// Whether a file name (the leaf of a pattern) holds a wildcard character
// (*, ?, [) or a backslash, and so is matched against a directory listing.
bool HasWildcard(std::string_view leaf);

// Starts a search. Returns 0 with the first match in search.MatchPath, or
// non-zero when nothing matches. Only regular files match (symbolic links are
// followed); '*' and '?' do not match a leading '.'. A missing directory and a
// name that does not exist (ENOENT, ENOTDIR) match nothing; a directory that
// cannot be listed for another reason gives kUnreadableDirectory; a name that
// cannot be examined for another reason (EACCES, ELOOP, ENAMETOOLONG, EIO) is
// a match, so that opening it reports the failure.
int PatternFindFirst(std::string_view pattern, PatternSearch& search);
// Steps to the next match: 0 with it in search.MatchPath, non-zero at the end.
int PatternFindNext(PatternSearch& search);
// Ends the search; harmless after a search that found nothing. Returns 0.
int PatternFindClose(PatternSearch& search);

// The directory of an unreadable-directory failure as the user typed it:
// the directory part without its last '/', or "." when there is none.
std::string SearchedDirectory(const PatternSearch& search);

// The current match's identity, as it stood when the search listed it.
const FileId& MatchId(const PatternSearch& search);

// Whether name matches the wildcard pattern, with the rules above.
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace skyl::files

#endif  // SKYL_FILES_PATTERN_SEARCH_H_
