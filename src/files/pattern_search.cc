#include "files/pattern_search.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace skyl::files {

namespace {

// Errors that mean there is no such file, as opposed to one that is there
// but out of reach.
bool IsAbsent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Adds the file at path as a match if it is a regular file, or if it cannot
// be examined for a reason other than its absence.
void AddIfFile(std::string path, std::vector<InputFile>& files) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (!IsAbsent(errno)) files.push_back({std::move(path), FileId{}, 0});
    return;
  }
  if (!S_ISREG(info.st_mode)) return;
  files.push_back({std::move(path), FileId{info.st_dev, info.st_ino, true},
                   static_cast<std::uint64_t>(info.st_size)});
}

}  // namespace

bool HasWildcard(std::string_view leaf) {
  return leaf.find_first_of("*?[\\") != std::string_view::npos;
}

bool MatchesWildcard(const char* pattern, const char* name) {
  return ::fnmatch(pattern, name, FNM_PERIOD) == 0;
}

int ListPattern(std::string_view pattern, std::vector<InputFile>& files) {
  const std::size_t slash = pattern.rfind('/');
  const std::size_t leaf_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string directory_part(pattern.substr(0, leaf_start));
  const std::string leaf(pattern.substr(leaf_start));

  if (!HasWildcard(leaf)) {
    // A plain name needs no directory listing.
    if (!leaf.empty()) AddIfFile(std::string(pattern), files);
    return 0;
  }

  DIR* directory = ::opendir(directory_part.empty() ? "." : directory_part.c_str());
  if (directory == nullptr) return IsAbsent(errno) ? 0 : errno;
  // Closed on every way out, lack of memory among them.
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(directory, ::closedir);
  const std::size_t before = files.size();
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    if (!MatchesWildcard(leaf.c_str(), entry->d_name)) continue;
    AddIfFile(directory_part + entry->d_name, files);
  }
  if (const int listing_error = errno; listing_error != 0) {
    files.resize(before);
    return listing_error;
  }
  // Directory order differs between systems and runs; sorted names give the
  // same datafile and report every time. The names share the directory part.
  const std::size_t skip = directory_part.size();
  std::sort(files.begin() + static_cast<std::ptrdiff_t>(before), files.end(),
            [skip](const InputFile& a, const InputFile& b) {
              return std::string_view(a.Path).substr(skip) < std::string_view(b.Path).substr(skip);
            });
  return 0;
}

std::string SearchedDirectory(std::string_view pattern) {
  const std::size_t slash = pattern.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";  // the root
  return std::string(pattern.substr(0, slash));
}

bool IsTheOutput(const InputFile& input, const FileId& output) {
  return SameFile(input.Id, output);
}

std::uint64_t TotalSize(std::span<const InputFile> inputs) {
  std::uint64_t total = 0;
  for (const InputFile& input : inputs) total += input.Size;
  return total;
}

}  // namespace skyl::files
