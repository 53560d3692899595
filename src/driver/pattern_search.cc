/*
 * Lists the files that a wildcard pattern names, then hands them out one at a time.
 * PatternFindFirst does all the file system work and fills Names; PatternFindNext only moves
 * Position, and both build the path through Deliver. Files created later are therefore not seen by
 * a running search.
 */
#include "driver/pattern_search.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace skyl::driver {

namespace {

constexpr int kNoMoreMatches = 18;

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The backslash counts as a wildcard because fnmatch reads it as an escape, so such a name must go
// through the matching.
bool HasWildcard(std::string_view leaf) {
  return leaf.find_first_of("*?[\\") != std::string_view::npos;
}

int Deliver(PatternSearch& search) {
  if (search.Position >= search.Names.size()) {
    search.MatchPath.clear();
    return kNoMoreMatches;
  }
  search.MatchPath = search.DirectoryPart + search.Names[search.Position];
  return 0;
}

}  // namespace

bool MatchesWildcard(const char* pattern, const char* name) {
  return ::fnmatch(pattern, name, FNM_PERIOD) == 0;
}

int PatternFindFirst(std::string_view pattern, PatternSearch& search) {
  // Clears any earlier search, so pattern must not point into the strings of search itself.
  search = PatternSearch{};
  const std::size_t slash = pattern.rfind('/');
  const std::size_t leaf_start = slash == std::string_view::npos ? 0 : slash + 1;
  search.DirectoryPart = std::string(pattern.substr(0, leaf_start));
  const std::string leaf(pattern.substr(leaf_start));

  if (!HasWildcard(leaf)) {
    // A plain name needs no directory listing.
    if (!leaf.empty() && IsRegularFile(search.DirectoryPart + leaf)) search.Names.push_back(leaf);
    return Deliver(search);
  }

  DIR* directory = ::opendir(search.DirectoryPart.empty() ? "." : search.DirectoryPart.c_str());
  if (directory == nullptr) return Deliver(search);
  while (const dirent* entry = ::readdir(directory)) {
    if (MatchesWildcard(leaf.c_str(), entry->d_name) &&
        IsRegularFile(search.DirectoryPart + entry->d_name)) {
      search.Names.emplace_back(entry->d_name);
    }
  }
  ::closedir(directory);
  // Directory order differs between systems and runs; sorted names give the
  // same datafile and report every time.
  std::sort(search.Names.begin(), search.Names.end());
  return Deliver(search);
}

int PatternFindNext(PatternSearch& search) {
  // Position stops at the size of Names, so further calls keep reporting the end.
  if (search.Position < search.Names.size()) ++search.Position;
  return Deliver(search);
}

int PatternFindClose(PatternSearch& search) {
  search = PatternSearch{};
  return 0;
}

}  // namespace skyl::driver
