// Text files as DOS programs read and write them. Reading: a CR ends a line
// and an LF right after it is skipped, a lone LF is an ordinary character,
// and a Ctrl-Z (26) or the physical end ends the file. Writing: lines end
// with CR LF. Every failure throws RunError naming the operation and file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vossik {

// The lines of `bytes` that end with a line feed alone, counted as a text
// editor counts them (CR LF, a CR alone and an LF alone each end a line),
// up to a Ctrl-Z.
std::vector<int> loneLineFeedLines(const std::vector<uint8_t>& bytes);

// "NAME line N ends with a line feed alone; Vossik reads DOS line ends (CR
// LF): convert the file with unix2dos".
std::string loneLineFeedHint(const std::string& shownName, int line);

class TextReader {
 public:
  static constexpr int kEndOfFile = 26;

  // Opens and reads the whole file; throws RunError "open SHOWN" or
  // "read SHOWN".
  TextReader(Files& files, std::string name, std::string shownName);

  // The next character, or 26 at the end; take() also moves past it, except
  // at the end, where the position stays.
  int peek() const;
  int take();
  // At a Ctrl-Z or the physical end.
  bool atEnd() const;
  // At a CR or at the end.
  bool atLineEnd() const;
  // True at the physical end only (a Ctrl-Z still lies ahead otherwise).
  bool atPhysicalEnd() const { return position_ >= bytes_.size(); }

  // Up to `maxCount` characters, stopping before a CR or the end (a string
  // read of a fixed maximum length).
  std::string readChars(size_t maxCount);
  // Takes the rest of the line: up to and including a CR, and an LF right
  // after it; stops before the end.
  void skipLine();
  // readChars(maxCount), then skipLine(): a whole line cut to `maxCount`.
  std::string readLine(size_t maxCount = 255);
  // A signed 16-bit decimal number: characters of code 32 or less (line ends
  // included) are skipped; at the end the value is 0; otherwise the
  // characters up to the next one of code 32 or less must form the number,
  // or RunError 106 is thrown, naming the file and the line.
  int readNumber();
  // The 1-based line of the next character, counting CRs taken.
  int lineNumber() const { return line_; }

  // The whole file as read, up to its physical end (a Ctrl-Z included).
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // When the file holds a line feed that no CR comes before, the hint a
  // run-time error from reading it gets: "NAME line N ends with a line feed
  // alone; ..." for the first such line; else empty.
  std::string lineFeedHint() const;

 private:
  std::string shownName_;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  int line_ = 1;
};

// Where an append to the open text file `file` begins, as TextWriter
// appends (below): at the first Ctrl-Z of its last 128 bytes, or at its end.
// With `covered`, the bytes from there to the end, which the append writes
// over. Throws RunError "read SHOWN".
uint64_t dosAppendOffset(File& file, const std::string& shownName, std::string* covered = nullptr);

class TextWriter {
 public:
  // Append adds to an existing file as DOS appends to a text file: when the
  // last 128 bytes hold a Ctrl-Z, the first of them and everything after it
  // are written over, so that a reader stopping at the Ctrl-Z still sees the
  // new lines. The cut is made with the first write, so a writer that writes
  // nothing leaves the file as it was.
  enum class Mode { Create, Append };

  // Creates (or truncates) the file, or opens an existing one to append;
  // throws RunError "open SHOWN" on failure, or "read SHOWN" when the end of
  // a file to append to cannot be read.
  TextWriter(Files& files, std::string name, std::string shownName, Mode mode);
  // Writes to `file`, open for reading and writing: from its start (Create,
  // for a file just made or emptied) or as Append says.
  TextWriter(std::unique_ptr<File> file, std::string shownName, Mode mode);
  // Writes what is buffered and closes a file still open, without reporting
  // failures: a run that ends early keeps everything written so far.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Buffered; a full buffer is written at once, throwing RunError
  // "write SHOWN" on failure (101 for a disk error or a full disk).
  void write(std::string_view bytes);
  void writeLine(std::string_view bytes);  // bytes, then CR LF
  // Writes what is buffered, flushes to stable storage and closes; throws
  // RunError "write SHOWN" or "close SHOWN".
  void close();
  // Writes what is buffered and closes, leaving the flush to the caller: for
  // a batch of files made durable together by one flush of their file
  // system (Files::syncFileSystem). Throws as close() does.
  void closeUnflushed();

 private:
  // Finds where an appended line goes: the end of the file, or a Ctrl-Z
  // near it.
  void findAppendOffset();
  // Writes what is buffered and closes, flushing to stable storage first
  // when `flush`.
  void finish(bool flush);
  void flushBuffer();
  // Writes what is buffered at offset_, cutting the file there first when a
  // Ctrl-Z is to be written over; returns 0 or the DOS error.
  int writeBuffer();

  std::unique_ptr<File> file_;
  std::string shownName_;
  std::string buffer_;
  uint64_t offset_ = 0;
  bool cutFirst_ = false;
};

}  // namespace vossik
