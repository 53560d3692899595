#include "report/report_buffers.h"

#include <algorithm>
#include <cerrno>

#include "text/file_output.h"

namespace skyl::report {

void Output::Reserve(std::size_t bytes) {
  if (text_ != nullptr) text_->reserve(text_->size() + bytes);
}

void Output::Write(std::string_view bytes) {
  if (text_ != nullptr) {
    text_->append(bytes);
  } else {
    // In writes of at most 1 MiB: measured faster than writing a whole
    // planet's tens of megabytes at once.
    while (!bytes.empty() && !failed_) {
      const std::size_t n = std::min<std::size_t>(bytes.size(), std::size_t{1} << 20);
      if (!text::WriteAll(fd_, bytes.substr(0, n))) {
        failed_ = true;
        error_ = errno;
      }
      bytes.remove_prefix(n);
    }
  }
}

LineEndTable::LineEndTable(Maker make) : make_(make) {
  for (int r = 0; r < 2; ++r) {
    for (int d = -128; d < 128; ++d) ends_[r][d + 128] = make(d, r == 1);
  }
}

}  // namespace skyl::report
