#include "report/report_buffers.h"

#include "text/file_output.h"

namespace skyl::report {

void Output::Reserve(std::size_t bytes) {
  if (text_ != nullptr) text_->reserve(text_->size() + bytes);
}

void Output::Write(std::string_view bytes) {
  if (text_ != nullptr) {
    text_->append(bytes);
  } else if (!failed_) {
    failed_ = !text::WriteAll(fd_, bytes);
  }
}

LineEndTable::LineEndTable(Maker make) : make_(make) {
  for (int r = 0; r < 2; ++r) {
    for (int d = -128; d < 128; ++d) ends_[r][d + 128] = make(d, r == 1);
  }
}

}  // namespace skyl::report
