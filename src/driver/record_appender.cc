#include "driver/record_appender.h"

#include <unistd.h>

#include "driver/read_messages.h"
#include "files/ending_signals.h"
#include "files/file_output.h"

namespace skyl::driver {

bool RecordAppender::Add(std::string_view record) {
  if (to_console_) {
    // After the console text before it, so that neither overwrites the other.
    std::fflush(console_);  // a failure here is the console's, told at the end
    files::HoldEndingSignals();
    const bool written = files::WriteWhole(STDOUT_FILENO, record);
    files::ReleaseEndingSignals();
    return ReportAppend(
        datafile_,
        written ? datafile::AppendStatus::kAppended : datafile::AppendStatus::kWriteError,
        console_);
  }
  pending_ += record;
  ends_.push_back(pending_.size());
  return pending_.size() < kBatchBytes || Flush();
}

bool RecordAppender::Flush() {
  if (ends_.empty()) return true;
  const int fd = files::OpenForAppending(datafile_);
  if (fd < 0) {
    pending_.clear();
    ends_.clear();
    return ReportAppend(datafile_, datafile::AppendStatus::kOpenError, console_);
  }
  // A signal that would end the run waits until the batch is whole or taken
  // back.
  files::HoldEndingSignals();
  bool written = files::WriteWhole(fd, pending_);
  if (!written && ends_.size() > 1) {
    // The records before the one that cannot be written stay.
    std::size_t start = 0;
    written = true;
    for (std::size_t i = 0; i < ends_.size() && written; ++i) {
      written = files::WriteWhole(fd, std::string_view(pending_).substr(start, ends_[i] - start));
      start = ends_[i];
    }
  }
  const bool closed = ::close(fd) == 0;
  files::ReleaseEndingSignals();
  pending_.clear();
  ends_.clear();
  return ReportAppend(
      datafile_,
      written && closed ? datafile::AppendStatus::kAppended : datafile::AppendStatus::kWriteError,
      console_);
}

}  // namespace skyl::driver
