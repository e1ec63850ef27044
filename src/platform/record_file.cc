#include "platform/record_file.h"

#include <stdexcept>

#include "platform/run_error.h"

namespace vossik {

RecordFile::RecordFile(Files& files, std::string name, std::string shownName, size_t recordSize,
                       OpenMode mode)
    : shownName_(std::move(shownName)), recordSize_(recordSize), mode_(mode) {
  if (recordSize_ == 0) throw std::invalid_argument("record size 0");
  opened(files.open(name, mode, file_));
}

RecordFile::RecordFile(Files& files, std::string name, std::string shownName, size_t recordSize,
                       std::string_view model)
    : shownName_(std::move(shownName)), recordSize_(recordSize), mode_(OpenMode::Replace) {
  if (recordSize_ == 0) throw std::invalid_argument("record size 0");
  opened(files.openReplacement(name, model, file_));
}

void RecordFile::opened(int openError) {
  if (openError != 0) fail(openError, "open");
  // The size is taken once; every write below keeps it up to date, which
  // holds as long as no one else changes the file while it is open.
  if (int error = file_->size(size_)) {
    file_->close();
    file_.reset();
    fail(error, "size of");
  }
}

RecordFile::~RecordFile() {
  if (file_ && mode_ != OpenMode::Replace) file_->close();
}

const std::vector<uint8_t>& RecordFile::read(int64_t index) {
  if (!file_) failAt(kFileNotOpen, "read record", index);
  if (index < 0 || index >= count()) failAt(kDiskReadError, "read record", index);
  // Read into the buffer of the record last read or written, which the
  // record then is.
  lastIndex_ = -1;
  last_.resize(recordSize_);
  size_t got = 0;
  if (int error = file_->readAt(static_cast<uint64_t>(index) * recordSize_, last_, got))
    failAt(error, "read record", index);
  // The file shrank under us: the record is no longer whole.
  if (got != recordSize_) failAt(kDiskReadError, "read record", index);
  position_ = index + 1;
  lastIndex_ = index;
  return last_;
}

void RecordFile::write(int64_t index, std::span<const uint8_t> record) {
  write(index, record, index == lastIndex_ ? std::span<const uint8_t>(last_) : std::span<const uint8_t>());
}

void RecordFile::write(int64_t index, std::span<const uint8_t> record, std::span<const uint8_t> previous) {
  if (record.size() != recordSize_) throw std::invalid_argument("record of the wrong size for " + shownName_);
  if (!file_) failAt(kFileNotOpen, "write record", index);
  // Writing at the record count appends; further out would leave a hole of
  // records nobody wrote, which a file of records cannot seek to.
  if (index < 0 || index > count()) failAt(kDiskReadError, "write record", index);
  written_ = true;
  const uint64_t offset = static_cast<uint64_t>(index) * recordSize_;
  const int error = previous.size() == recordSize_ && index < count()
                        ? file_->overwriteAt(offset, record, previous)
                        : file_->writeAt(offset, record);
  if (error != 0) failAt(error, "write record", index);
  lastIndex_ = index;
  // The record may be the buffer itself, as read().
  if (record.data() != last_.data()) last_.assign(record.begin(), record.end());
  uint64_t end = static_cast<uint64_t>(index + 1) * recordSize_;
  if (end > size_) size_ = end;
  position_ = index + 1;
}

void RecordFile::append(std::span<const uint8_t> records) {
  if (records.size() % recordSize_ != 0)
    throw std::invalid_argument("records of the wrong size for " + shownName_);
  const int64_t index = count();
  if (!file_) failAt(kFileNotOpen, "write record", index);
  if (records.empty()) return;
  written_ = true;
  if (int error = file_->writeAt(static_cast<uint64_t>(index) * recordSize_, records))
    failAt(error, "write record", index);
  size_ = static_cast<uint64_t>(index) * recordSize_ + records.size();
  position_ = count();
}

void RecordFile::sync() {
  if (!file_) fail(kFileNotOpen, "flush");
  if (int error = file_->sync()) fail(error, "flush");
  written_ = false;
}

void RecordFile::close() {
  if (!file_) fail(kFileNotOpen, "close");
  std::unique_ptr<File> file = std::move(file_);
  // A failed flush is reported, but the file is closed all the same; a
  // replacement is dropped instead, never put in place half flushed. A file
  // flushed since its last write is not flushed again.
  int error = written_ ? file->sync() : 0;
  if (error != 0 && mode_ == OpenMode::Replace) fail(error, "close");
  int closed = file->close();
  if (error == 0) error = closed;
  if (error != 0) fail(error, "close");
}

void RecordFile::fail(int code, const std::string& operation) {
  throw RunError(code, operation + " " + shownName_);
}

void RecordFile::failAt(int code, const char* operation, int64_t index) {
  fail(code, std::string(operation) + " " + std::to_string(index) + " of");
}

}  // namespace vossik
