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

std::vector<uint8_t> RecordFile::read(int64_t index) {
  std::string operation = "read record " + std::to_string(index) + " of";
  if (!file_) fail(kFileNotOpen, operation);
  if (index < 0 || index >= count()) fail(kDiskReadError, operation);
  std::vector<uint8_t> record(recordSize_);
  size_t got = 0;
  if (int error = file_->readAt(static_cast<uint64_t>(index) * recordSize_, record, got))
    fail(error, operation);
  // The file shrank under us: the record is no longer whole.
  if (got != recordSize_) fail(kDiskReadError, operation);
  position_ = index + 1;
  lastIndex_ = index;
  last_ = record;
  return record;
}

void RecordFile::write(int64_t index, std::span<const uint8_t> record) {
  if (record.size() != recordSize_) throw std::invalid_argument("record of the wrong size for " + shownName_);
  std::string operation = "write record " + std::to_string(index) + " of";
  if (!file_) fail(kFileNotOpen, operation);
  // Writing at the record count appends; further out would leave a hole of
  // records nobody wrote, which a file of records cannot seek to.
  if (index < 0 || index > count()) fail(kDiskReadError, operation);
  written_ = true;
  const uint64_t offset = static_cast<uint64_t>(index) * recordSize_;
  const int error =
      index == lastIndex_ ? file_->overwriteAt(offset, record, last_) : file_->writeAt(offset, record);
  if (error != 0) fail(error, operation);
  lastIndex_ = index;
  last_.assign(record.begin(), record.end());
  uint64_t end = static_cast<uint64_t>(index + 1) * recordSize_;
  if (end > size_) size_ = end;
  position_ = index + 1;
}

void RecordFile::append(std::span<const uint8_t> records) {
  if (records.size() % recordSize_ != 0)
    throw std::invalid_argument("records of the wrong size for " + shownName_);
  const int64_t index = count();
  std::string operation = "write record " + std::to_string(index) + " of";
  if (!file_) fail(kFileNotOpen, operation);
  if (records.empty()) return;
  written_ = true;
  if (int error = file_->writeAt(static_cast<uint64_t>(index) * recordSize_, records)) fail(error, operation);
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

}  // namespace vossik
