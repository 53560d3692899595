/*
 * Turns patterns into a list of files to read, then reads one file at a time into a batch
 * consumer. ExpandInputs gathers matches in a list of its own, drops the command's output from it
 * and only then appends to the caller's list. ReadDatafileBatches opens a file, probes it for a
 * chart listing and runs the real read on the same descriptor, so the probe has to put the offset
 * back. The warning classes format what the reader finds and print it to the stream they were
 * given.
 */
#include "driver/datafile_input.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/parallel_reader.h"
#include "files/pattern_search.h"
#include "files/same_file.h"
#include "text/escapes.h"

namespace skyl::driver {

namespace {

// Leaves out of inputs, in order, each that is the output, with its warning.
void LeaveOutTheOutput(std::vector<files::InputFile>& inputs, std::string_view output,
                       std::FILE* err) {
  const files::FileId output_id = OutputFileId(output);
  std::size_t kept = 0;
  // Compacts in place and keeps the order: with a, out, b, where out is the output, a stays at 0,
  // b moves from 2 to 1, and kept ends at 2.
  for (files::InputFile& input : inputs) {
    if (SkipIfOutputFile(input, output_id, err)) continue;
    // Until a file is left out, both sides are the same element, and moving an element onto itself
    // could lose its contents.
    if (&inputs[kept] != &input) inputs[kept] = std::move(input);
    ++kept;
  }
  // Cuts off the tail, whose elements were moved from or skipped.
  inputs.resize(kept);
}

// A consumer that stops at the first record: whether a datafile holds any.
struct FirstRecord {
  struct Result {};
  bool Found = false;
  void Step(const datafile::RecordBatch&, Result&) const {}
  std::size_t Join(datafile::RecordBatch& batch, Result&) {
    // Once set, Found stays set, so a later empty batch can't clear it.
    Found = Found || batch.size() != 0;
    return 0;
  }
};

// Whether the file open on fd is a chart listing given where a datafile
// belongs: its first line holds "chart for", as a listing's does, and it has
// no record. The offset is left at the start.
bool IsChartListing(int fd, const std::string& path, const work::Tuning& tune) {
  char head[datafile::kDatafileLineLimit];
  // Reading at an explicit offset leaves the descriptor's own offset alone, so the probe's full
  // read below still begins at the start.
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  // An empty file or a failed read is not called a listing; the caller's normal read then deals
  // with it.
  if (got <= 0) return false;
  std::string_view first_line(head, static_cast<std::size_t>(got));
  // Without a newline in head, find gives npos and the whole of head counts as the first line.
  first_line = first_line.substr(0, first_line.find('\n'));
  if (first_line.find("chart for") == std::string_view::npos) return false;
  FirstRecord first;
  // No steps and no warning sink are passed, so damage met while probing isn't also printed by the
  // caller's FileWarnings.
  datafile::ConsumerRun<FirstRecord> run(first, {});
  work::WorkQueue none(0);
  int error = 0;
  const datafile::ReadStatus status = datafile::ReadFileBatches(fd, path, run, none, tune, error);
  ::lseek(fd, 0, SEEK_SET);
  // A probe that fails to read gives false and drops its error, leaving the real read to report
  // it.
  return status == datafile::ReadStatus::kDone && !first.Found;
}

// Whether any input is left, after telling that none is.
bool AnyLeft(bool empty, std::FILE* err) {
  if (!empty) return true;
  // An empty count or export is never the answer to patterns that matched.
  std::fputs("skyl: no datafile to read: each one that matched is the output file\n", err);
  return false;
}

}  // namespace

bool ExpandPatterns(std::span<const std::string_view> patterns,
                    std::vector<files::InputFile>& inputs, std::FILE* err) {
  for (const std::string_view pattern : patterns) {
    // Comparing sizes shows whether this pattern added anything, even when earlier patterns
    // already filled inputs.
    const std::size_t before = inputs.size();
    if (const int error = files::ListPattern(pattern, inputs); error != 0) {
      std::fprintf(err, "skyl: unable to read directory %s: %s\n",
                   text::ShownInMessage(files::SearchedDirectory(pattern)).c_str(),
                   std::strerror(error));
      return false;
    }
    if (inputs.size() != before) continue;
    const std::string name = text::ShownInMessage(pattern);
    const std::string path(pattern);
    struct stat info;
    const std::size_t slash = pattern.rfind('/');
    if (files::HasWildcard(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1))) {
      std::fprintf(err, "skyl: %s: no file matches\n", name.c_str());
    } else if (::stat(path.c_str(), &info) != 0) {
      // The printable name was built before stat, so nothing in between can overwrite errno.
      std::fprintf(err, "skyl: %s: %s\n", name.c_str(), std::strerror(errno));
    } else {
      // The path exists but the listing took nothing from it, so its type is the reason given.
      std::fprintf(err, "skyl: %s: %s\n", name.c_str(),
                   S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    }
    return false;
  }
  return true;
}

files::FileId OutputFileId(std::string_view output) {
  return output.empty() ? files::FileIdOfDescriptor(STDOUT_FILENO)
                        : files::FileIdOfPath(std::string(output).c_str());
}

bool SkipIfOutputFile(const files::InputFile& input, const files::FileId& output, std::FILE* err) {
  if (!files::IsTheOutput(input, output)) return false;
  std::fprintf(err, "skyl: %s: warning: input file is output file; skipped\n",
               text::ShownInMessage(input.Path).c_str());
  return true;
}

bool ExpandInputs(std::span<const std::string_view> patterns, std::string_view output,
                  std::vector<files::InputFile>& inputs, std::FILE* err) {
  // A separate list keeps the caller's inputs untouched when a pattern fails, and limits the
  // output check to this call's matches.
  std::vector<files::InputFile> matched;
  if (!ExpandPatterns(patterns, matched, err)) return false;
  LeaveOutTheOutput(matched, output, err);
  inputs.insert(inputs.end(), std::make_move_iterator(matched.begin()),
                std::make_move_iterator(matched.end()));
  // Tests the caller's whole list, so files already there from before count as input left.
  return AnyLeft(inputs.empty(), err);
}

void PrintedWarnings::Warn(datafile::Warning warning, long long line) {
  const std::string_view text = datafile::WarningText(warning);
  // This warning concerns the end of the file, so its line argument is ignored.
  if (warning == datafile::Warning::kMissingEndAtEof) {
    std::fprintf(out_, "%swarning: %.*s\n", prefix_.c_str(), static_cast<int>(text.size()),
                 text.data());
  } else {
    std::fprintf(out_, "%swarning: %.*s (line %lld)\n", prefix_.c_str(),
                 static_cast<int>(text.size()), text.data(), line);
  }
}

void FileWarnings::WarnPosition(int planet, long long line) {
  // The range test guards the table index; a planet of -1, say, gives "planet position out of
  // range" instead of a name.
  const std::string_view name = planet >= 0 && planet < chart::PlanetCount
                                    ? chart::PlanetNameTable[static_cast<std::size_t>(planet)]
                                    : std::string_view("planet");
  const std::string_view text = datafile::WarningText(datafile::Warning::kPositionOutOfRange);
  std::fprintf(out_, "%swarning: %.*s %.*s (line %lld)\n", prefix_.c_str(),
               static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
               text.data(), line);
}

void FileWarnings::WarnDetail(std::string_view word, long long line) {
  std::fprintf(out_, "%swarning: damaged +%.*s line skipped (line %lld)\n", prefix_.c_str(),
               static_cast<int>(word.size()), word.data(), line);
}

bool ReadDatafileBatches(const std::string& path, datafile::BatchRun& run, std::FILE* err,
                         work::WorkQueue* queue, const work::Tuning& tune) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(err, "skyl: %s: %s\n", text::ShownInMessage(path).c_str(), std::strerror(errno));
    return false;
  }
  // Stands in when the caller passes no queue; having no workers, it leaves the work on this
  // thread.
  work::WorkQueue none(0);
  int error = 0;
  datafile::ReadStatus status;
  try {
    // Has to come before the real read, so that a listing is turned down before run receives
    // anything.
    if (IsChartListing(fd, path, tune)) {
      ::close(fd);
      std::fprintf(err,
                   "skyl: %s: no records; this looks like an Astrolog listing: read it with "
                   "'skyl read' first\n",
                   text::ShownInMessage(path).c_str());
      return false;
    }
    status = datafile::ReadFileBatches(fd, path, run, queue ? *queue : none, tune, error);
  } catch (...) {
    ::close(fd);
    // Passes the same exception on once the descriptor is closed, whether the probe or the read
    // threw it.
    throw;
  }
  ::close(fd);
  // Only a read error is explained here; any other status short of kDone returns false without a
  // message from this function.
  if (status == datafile::ReadStatus::kReadError) {
    std::fprintf(err, "skyl: %s: read error: %s\n", text::ShownInMessage(path).c_str(),
                 std::strerror(error));
  }
  return status == datafile::ReadStatus::kDone;
}

}  // namespace skyl::driver
