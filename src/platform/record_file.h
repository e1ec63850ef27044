// Files of fixed-size records addressed by 0-based index, every operation
// checked: a failure throws RunError naming the operation and the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vossik {

class RecordFile {
 public:
  // Opens `name`; `shownName` is how run-time errors name it (for example
  // "users.dat"). `recordSize` must not be 0. Throws RunError "open SHOWN",
  // or "size of SHOWN" when the size cannot be taken.
  RecordFile(Files& files, std::string name, std::string shownName, size_t recordSize, OpenMode mode);
  // OpenMode::Replace for a new version of `model` written under `name`,
  // with the owner and permissions of `model` (Files::openReplacement).
  RecordFile(Files& files, std::string name, std::string shownName, size_t recordSize,
             std::string_view model);
  // Closes a file still open, without reporting; a replacement still open
  // is dropped, so that the file it was to replace stays as it was.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whole records in the file; a partial last record is not counted.
  int64_t count() const { return static_cast<int64_t>(size_ / recordSize_); }
  uint64_t sizeInBytes() const { return size_; }
  // Index of the record the next sequential read would take.
  int64_t position() const { return position_; }
  // True when the position is at or past the last whole record.
  bool atEndOfRecords() const { return position_ >= count(); }
  // True when the position is at or past the end of the file in bytes, so a
  // partial last record is still ahead.
  bool atEndOfBytes() const { return static_cast<uint64_t>(position_) * recordSize_ >= size_; }

  // Reads record `index`; reading past the end (also a partial record)
  // throws RunError 100 "read record N of SHOWN". The position becomes
  // index + 1. The bytes stay in the file's one record buffer until the
  // next read or write.
  const std::vector<uint8_t>& read(int64_t index);
  // Writes record `index` (exactly recordSize() bytes) in one call; at
  // index == count() it appends, replacing a partial last record. Over the
  // record last read or written, whose bytes it keeps, the file is told what
  // it writes over, so that it need not read it back to undo a failed write.
  // Throws
  // RunError "write record N of SHOWN": the File's error number when the
  // write fails (101 for a disk error or a full disk), 100 for an index
  // beyond the count. The position becomes index + 1.
  void write(int64_t index, std::span<const uint8_t> record);
  // write() over a record the caller read earlier and kept: `previous` is
  // what record `index` held, so that nothing is read back to undo a
  // failed write.
  void write(int64_t index, std::span<const uint8_t> record, std::span<const uint8_t> previous);
  // Writes `records` (whole records, one after another) at count() in one
  // call, replacing a partial last record, so that they reach the disk all
  // together or not at all. Throws RunError "write record N of SHOWN" for
  // the first of them, as write() does.
  void append(std::span<const uint8_t> records);
  // Flushes the file to stable storage now; throws RunError "flush SHOWN".
  void sync();
  // Flushes to stable storage when anything was written since the last
  // flush, then closes (a
  // replacement: puts it in place, see OpenMode::Replace); throws
  // RunError "close SHOWN" (103 when already closed). Reads and writes after
  // it throw 103.
  void close();

 private:
  // Takes the size of the file just opened, or fails with `error`, the
  // open's.
  void opened(int openError);
  [[noreturn]] void fail(int code, const std::string& operation);
  // fail() for "OPERATION INDEX of", the message made only now.
  [[noreturn]] void failAt(int code, const char* operation, int64_t index);

  std::unique_ptr<File> file_;
  std::string shownName_;
  size_t recordSize_;
  uint64_t size_ = 0;
  int64_t position_ = 0;
  OpenMode mode_;
  bool written_ = false;
  // The record last read or written, and its index (-1: none).
  int64_t lastIndex_ = -1;
  std::vector<uint8_t> last_;
};

}  // namespace vossik
