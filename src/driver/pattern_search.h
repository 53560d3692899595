// File-pattern search: expands a path whose last component may hold the
// wildcards of fnmatch(3) into the regular files it names, one per step.
#ifndef SKYL_DRIVER_PATTERN_SEARCH_H_
#define SKYL_DRIVER_PATTERN_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::driver {

// The state of one search, owned by its caller.
struct PatternSearch {
  std::string DirectoryPart;       // the pattern up to its last '/', as typed
  std::vector<std::string> Names;  // the matching bare names, sorted bytewise
  std::size_t Position = 0;        // index in Names of the current match
  std::string MatchPath;           // DirectoryPart + the current bare name
};

// Starts a search. Returns 0 with the first match in search.MatchPath, or
// non-zero when nothing matches. Only regular files match (symbolic links are
// followed); '*' and '?' do not match a leading '.'. A missing or unreadable
// directory matches nothing.
int PatternFindFirst(std::string_view pattern, PatternSearch& search);
// Steps to the next match: 0 with it in search.MatchPath, non-zero at the end.
int PatternFindNext(PatternSearch& search);
// Ends the search; harmless after a search that found nothing. Returns 0.
int PatternFindClose(PatternSearch& search);

// Whether name matches the wildcard pattern, with the rules above.
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_PATTERN_SEARCH_H_
