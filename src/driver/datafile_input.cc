#include "driver/datafile_input.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/parallel_reader.h"
#include "files/pattern_search.h"
#include "files/same_file.h"

namespace skyl::driver {

namespace {}  // namespace

bool ExpandPatterns(std::span<const std::string_view> patterns, std::vector<std::string>& files,
                    std::FILE* err) {
  for (const std::string_view pattern : patterns) {
    files::PatternSearch search;
    const std::size_t before = files.size();
    int found = files::PatternFindFirst(pattern, search);
    if (found == files::kUnreadableDirectory) {
      std::fprintf(err, "skyl: unable to read directory %s: %s\n",
                   files::SearchedDirectory(search).c_str(), std::strerror(search.DirectoryError));
      return false;
    }
    for (; found == 0; found = files::PatternFindNext(search)) files.push_back(search.MatchPath);
    files::PatternFindClose(search);
    if (files.size() != before) continue;
    const std::string name(pattern);
    struct stat info;
    const std::size_t slash = pattern.rfind('/');
    if (files::HasWildcard(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1))) {
      std::fprintf(err, "skyl: %s: no file matches\n", name.c_str());
    } else if (::stat(name.c_str(), &info) != 0) {
      std::fprintf(err, "skyl: %s: %s\n", name.c_str(), std::strerror(errno));
    } else {
      std::fprintf(err, "skyl: %s: %s\n", name.c_str(),
                   S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    }
    return false;
  }
  return true;
}

bool IsOutputFile(const std::string& input, std::string_view output) {
  const files::FileId output_id = output.empty() ? files::FileIdOfDescriptor(STDOUT_FILENO)
                                                 : files::FileIdOfPath(std::string(output).c_str());
  return files::SameFile(files::FileIdOfPath(input.c_str()), output_id);
}

bool SkipIfOutputFile(const std::string& input, std::string_view output, std::FILE* err) {
  if (!IsOutputFile(input, output)) return false;
  std::fprintf(err, "skyl: %s: warning: input file is output file; skipped\n", input.c_str());
  return true;
}

bool ExpandInputs(std::span<const std::string_view> patterns, std::string_view output,
                  std::vector<std::string>& files, std::FILE* err) {
  std::vector<std::string> matched;
  if (!ExpandPatterns(patterns, matched, err)) return false;
  for (std::string& file : matched) {
    if (!SkipIfOutputFile(file, output, err)) files.push_back(std::move(file));
  }
  if (!files.empty()) return true;
  // An empty count or export is never the answer to patterns that matched.
  std::fputs("skyl: no datafile to read: each one that matched is the output file\n", err);
  return false;
}

void PrintedWarnings::Warn(datafile::Warning warning, long long line) {
  const std::string_view text = datafile::WarningText(warning);
  if (warning == datafile::Warning::kMissingEndAtEof) {
    std::fprintf(out_, "%swarning: %.*s\n", prefix_.c_str(), static_cast<int>(text.size()),
                 text.data());
  } else {
    std::fprintf(out_, "%swarning: %.*s (line %lld)\n", prefix_.c_str(),
                 static_cast<int>(text.size()), text.data(), line);
  }
}

void FileWarnings::WarnPosition(int planet, long long line) {
  const std::string_view name = planet >= 0 && planet < chart::PlanetCount
                                    ? chart::PlanetNameTable[static_cast<std::size_t>(planet)]
                                    : std::string_view("planet");
  const std::string_view text = datafile::WarningText(datafile::Warning::kPositionOutOfRange);
  std::fprintf(out_, "%swarning: %.*s %.*s (line %lld)\n", prefix_.c_str(),
               static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
               text.data(), line);
}

bool ReadDatafileBatches(const std::string& path, datafile::BatchRun& run, std::FILE* err,
                         work::WorkQueue* queue, const work::Tuning& tune) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(err, "skyl: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  work::WorkQueue none(0);
  int error = 0;
  datafile::ReadStatus status;
  try {
    status = datafile::ReadFileBatches(fd, path, run, queue ? *queue : none, tune, error);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (status == datafile::ReadStatus::kReadError) {
    std::fprintf(err, "skyl: %s: read error: %s\n", path.c_str(), std::strerror(error));
  }
  return status == datafile::ReadStatus::kDone;
}

}  // namespace skyl::driver
