#include "report/report_buffers.h"

#include "text/file_output.h"

namespace skyl::report {

void Sink::Put(std::string_view bytes) {
  if (kBufferSize - used_ < bytes.size()) Flush();
  if (bytes.size() > kBufferSize) return Write(bytes);
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void Sink::PutLarge(std::string_view bytes) {
  Flush();
  Write(bytes);
}

void Sink::Flush() {
  if (used_ != 0) Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

void Sink::Write(std::string_view bytes) {
  if (text_ != nullptr) {
    text_->append(bytes);
  } else if (!failed_) {
    failed_ = !text::WriteAll(fd_, bytes);
  }
}

LineEndTable::LineEndTable(LineEnd (*make)(std::int32_t degree, bool retrograde)) {
  for (int r = 0; r < 2; ++r) {
    for (int d = -128; d < 128; ++d) ends_[r][d + 128] = make(d, r == 1);
  }
}

void GroupText::NextBlock() {
  if (filled_.size() < blocks_.size()) {  // the current block is full
    filled_.push_back(used_);
    used_ = 0;
  }
  if (filled_.size() == blocks_.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
  }
}

void GroupText::Reserve(std::size_t bytes) {
  if (bytes == 0) return;
  // A block is left only when less than kLineRoom of it is free, so each
  // full block holds more than kBlockSize - kLineRoom bytes.
  const std::size_t blocks = bytes / (kBlockSize - kLineRoom + 1) + 1;
  blocks_.reserve(blocks);
  filled_.reserve(blocks);
  while (blocks_.size() < blocks) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
  }
}

void GroupText::PutAndClear(Sink& sink) {
  for (std::size_t b = 0; b < filled_.size(); ++b) {
    sink.PutLarge(std::string_view(blocks_[b].get(), filled_[b]));
  }
  if (used_ != 0) sink.PutLarge(std::string_view(blocks_[filled_.size()].get(), used_));
  filled_.clear();
  used_ = 0;
}

}  // namespace skyl::report
