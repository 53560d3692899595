#include "files/pattern_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace skyl::files {

namespace {

constexpr int kNoMoreMatches = 18;

// Errors that mean there is no such file, as opposed to one that is there
// but out of reach.
bool IsAbsent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Adds the file at path as a match if it is a regular file, or if it cannot
// be examined for a reason other than its absence.
void AddIfFile(const std::string& path, std::string_view name, PatternSearch& search) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (!IsAbsent(errno)) search.Matches.push_back({std::string(name), FileId{}, 0});
    return;
  }
  if (!S_ISREG(info.st_mode)) return;
  search.Matches.push_back({std::string(name), FileId{info.st_dev, info.st_ino, true},
                            static_cast<std::uint64_t>(info.st_size)});
}

int Deliver(PatternSearch& search) {
  if (search.Position >= search.Matches.size()) {
    search.MatchPath.clear();
    return kNoMoreMatches;
  }
  search.MatchPath = search.DirectoryPart + search.Matches[search.Position].Name;
  return 0;
}

int Unreadable(PatternSearch& search, int error) {
  search.Matches.clear();
  search.DirectoryError = error;
  return kUnreadableDirectory;
}

}  // namespace

bool HasWildcard(std::string_view leaf) {
  return leaf.find_first_of("*?[\\") != std::string_view::npos;
}

bool MatchesWildcard(const char* pattern, const char* name) {
  return ::fnmatch(pattern, name, FNM_PERIOD) == 0;
}

int PatternFindFirst(std::string_view pattern, PatternSearch& search) {
  search = PatternSearch{};
  const std::size_t slash = pattern.rfind('/');
  const std::size_t leaf_start = slash == std::string_view::npos ? 0 : slash + 1;
  search.DirectoryPart = std::string(pattern.substr(0, leaf_start));
  const std::string leaf(pattern.substr(leaf_start));

  if (!HasWildcard(leaf)) {
    // A plain name needs no directory listing.
    if (!leaf.empty()) AddIfFile(search.DirectoryPart + leaf, leaf, search);
    return Deliver(search);
  }

  DIR* directory = ::opendir(search.DirectoryPart.empty() ? "." : search.DirectoryPart.c_str());
  if (directory == nullptr) {
    if (IsAbsent(errno)) return Deliver(search);
    return Unreadable(search, errno);
  }
  // Closed on every way out, lack of memory among them.
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(directory, ::closedir);
  std::string path = search.DirectoryPart;
  int listing_error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      listing_error = errno;
      break;
    }
    if (!MatchesWildcard(leaf.c_str(), entry->d_name)) continue;
    path.resize(search.DirectoryPart.size());
    path += entry->d_name;
    AddIfFile(path, entry->d_name, search);
  }
  if (listing_error != 0) return Unreadable(search, listing_error);
  // Directory order differs between systems and runs; sorted names give the
  // same datafile and report every time.
  std::sort(search.Matches.begin(), search.Matches.end(),
            [](const PatternMatch& a, const PatternMatch& b) { return a.Name < b.Name; });
  return Deliver(search);
}

int PatternFindNext(PatternSearch& search) {
  if (search.Position < search.Matches.size()) ++search.Position;
  return Deliver(search);
}

int PatternFindClose(PatternSearch& search) {
  search = PatternSearch{};
  return 0;
}

std::string SearchedDirectory(const PatternSearch& search) {
  const std::string& part = search.DirectoryPart;
  if (part.empty()) return ".";
  if (part.size() == 1) return part;  // the root
  return part.substr(0, part.size() - 1);
}

const FileId& MatchId(const PatternSearch& search) {
  static const FileId kNone;
  return search.Position < search.Matches.size() ? search.Matches[search.Position].Id : kNone;
}

}  // namespace skyl::files
