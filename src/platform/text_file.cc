/*
 * Reads DOS text from a copy of the whole file held in memory, and writes it through a buffer at
 * offsets the writer tracks itself. The reader's methods all advance through peek() and take(),
 * which treat a Ctrl-Z like the physical end. The writer settles its starting offset when
 * constructed, collects bytes until the buffer is full, and passes them on in writeBuffer().
 * Closing hands over the file, after which further writes fail with kFileNotOpen.
 */
#include "platform/text_file.h"

#include <algorithm>

#include "platform/decimal.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteBuffer = 16 * 1024;
// How far from its end an appended text file is searched for a Ctrl-Z.
constexpr uint64_t kEndMarkSearch = 128;

}  // namespace

// For "a", CR LF, "b", LF, "c" the result is {2}: the CR LF pair moves the count to 2, and the LF
// met there is recorded before the count moves to 3.
std::vector<int> loneLineFeedLines(const std::vector<uint8_t>& bytes) {
  std::vector<int> lines;
  int line = 1;
  for (size_t i = 0; i < bytes.size() && bytes[i] != TextReader::kEndOfFile; ++i) {
    if (bytes[i] == kCarriageReturn) {
      if (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) ++i;
      ++line;
    } else if (bytes[i] == kLineFeed) {
      lines.push_back(line++);
    }
  }
  return lines;
}

std::string loneLineFeedHint(const std::string& shownName, int line) {
  return shownName + " line " + std::to_string(line) +
         " ends with a line feed alone; Vossik reads DOS line ends (CR LF): convert the file with unix2dos";
}

// The scan starts at the first byte whatever the reading position, so the line named can lie well
// before the failed read.
std::string TextReader::lineFeedHint() const {
  const std::vector<int> lines = loneLineFeedLines(bytes_);
  return lines.empty() ? "" : loneLineFeedHint(shownName_, lines.front());
}

TextReader::TextReader(Files& files, std::string name, std::string shownName)
    : shownName_(std::move(shownName)) {
  std::unique_ptr<File> file;
  if (int error = files.open(name, OpenMode::Read, file)) throw RunError(error, "open " + shownName_);
  // Read until a short read rather than trusting the size, so that a file
  // that grows or shrinks meanwhile still reads as a whole.
  for (;;) {
    size_t start = bytes_.size();
    // The buffer grows by a full chunk and is then cut back to what arrived, so its size is also
    // the file offset of the next read. A file of exactly 65536 bytes takes a second read, which
    // gets 0 bytes and ends the loop.
    bytes_.resize(start + kReadChunk);
    size_t got = 0;
    int error = file->readAt(start, std::span<uint8_t>(bytes_.data() + start, kReadChunk), got);
    bytes_.resize(start + got);
    if (error != 0) {
      file->close();
      throw RunError(error, "read " + shownName_);
    }
    if (got < kReadChunk) break;
  }
  bytes_.shrink_to_fit();
  if (int error = file->close()) throw RunError(error, "close " + shownName_);
}

int TextReader::peek() const {
  return atEnd() ? kEndOfFile : bytes_[position_];
}

int TextReader::take() {
  if (atEnd()) return kEndOfFile;
  int c = bytes_[position_++];
  // Only a CR counts, so after a lone LF this number falls behind the one loneLineFeedLines()
  // gives.
  if (c == kCarriageReturn) ++line_;
  return c;
}

bool TextReader::atEnd() const {
  // take() never steps over a Ctrl-Z, so once this is true it stays true.
  return position_ >= bytes_.size() || bytes_[position_] == kEndOfFile;
}

bool TextReader::atLineEnd() const {
  return atEnd() || bytes_[position_] == kCarriageReturn;
}

std::string TextReader::readChars(size_t maxCount) {
  std::string text;
  while (text.size() < maxCount && !atLineEnd()) text.push_back(static_cast<char>(take()));
  return text;
}

void TextReader::skipLine() {
  while (!atEnd()) {
    if (take() == kCarriageReturn) {
      // At the end peek() gives 26, not an LF, so a CR as the last byte needs no check of its own.
      if (peek() == kLineFeed) take();
      return;
    }
  }
}

std::string TextReader::readLine(size_t maxCount) {
  std::string text = readChars(maxCount);
  skipLine();
  return text;
}

// The end value 26 is itself below a space, so the skipping loop needs its atEnd() test to stop.
int TextReader::readNumber() {
  while (!atEnd() && peek() <= ' ') take();
  if (atEnd()) return 0;
  int line = line_;
  std::string text;
  while (!atEnd() && peek() > ' ') text.push_back(static_cast<char>(take()));
  std::optional<int> value = parseDecimal16(text);
  if (!value)
    throw RunError(kInvalidNumericFormat, "read " + shownName_ + " line " + std::to_string(line),
                   lineFeedHint());
  return *value;
}

TextWriter::TextWriter(Files& files, std::string name, std::string shownName, Mode mode)
    : shownName_(std::move(shownName)) {
  // Appending opens the file for update: its end is read to find a Ctrl-Z,
  // and every write goes at an offset found here.
  OpenMode openMode = mode == Mode::Create ? OpenMode::Create : OpenMode::Update;
  if (int error = files.open(name, openMode, file_)) throw RunError(error, "open " + shownName_);
  if (mode == Mode::Append) findAppendOffset();
}

TextWriter::TextWriter(std::unique_ptr<File> file, std::string shownName, Mode mode)
    : file_(std::move(file)), shownName_(std::move(shownName)) {
  if (mode == Mode::Append) findAppendOffset();
}

TextWriter::~TextWriter() {
  if (!file_) return;
  // Whatever was written before the run ended stays written.
  if (!buffer_.empty()) {
    // writeBuffer() returns its error where flushBuffer() would throw, which a destructor must not
    // do.
    writeBuffer();
    file_->sync();
  }
  file_->close();
}

uint64_t dosAppendOffset(File& file, const std::string& shownName, std::string* covered) {
  uint64_t size = 0;
  if (int error = file.size(size)) throw RunError(error, "read " + shownName);
  // The comparison keeps the unsigned subtraction from wrapping on files shorter than 128 bytes,
  // which are searched from 0. With 1000 bytes the search starts at 872, and a Ctrl-Z at index 100
  // of the tail gives offset 972.
  const uint64_t start = size > kEndMarkSearch ? size - kEndMarkSearch : 0;
  std::vector<uint8_t> tail(static_cast<size_t>(size - start));
  size_t got = 0;
  if (int error = file.readAt(start, tail, got)) throw RunError(error, "read " + shownName);
  tail.resize(got);
  const auto mark = std::find(tail.begin(), tail.end(), TextReader::kEndOfFile);
  if (covered) covered->assign(mark, tail.end());
  return start + static_cast<uint64_t>(mark - tail.begin());
}

void TextWriter::findAppendOffset() {
  uint64_t size = 0;
  if (int error = file_->size(size)) throw RunError(error, "read " + shownName_);
  offset_ = dosAppendOffset(*file_, shownName_);
  // An offset short of the size means old bytes lie beyond it, which the first write has to
  // remove.
  cutFirst_ = offset_ != size;
}

void TextWriter::write(std::string_view bytes) {
  if (!file_) throw RunError(kFileNotOpen, "write " + shownName_);
  buffer_.append(bytes);
  // The limit is tested after appending, so a long piece is never split: the buffer goes out
  // whole, even when larger than kWriteBuffer.
  if (buffer_.size() >= kWriteBuffer) flushBuffer();
}

void TextWriter::writeLine(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void TextWriter::close() {
  finish(true);
}

void TextWriter::closeUnflushed() {
  finish(false);
}

void TextWriter::finish(bool flush) {
  if (!file_) throw RunError(kFileNotOpen, "close " + shownName_);
  // If this throws, file_ is still owned here and the destructor closes it; the buffer is empty by
  // then, so nothing is written twice.
  flushBuffer();
  // Taking the file out first leaves the writer closed even when the flush or the close below
  // fails.
  std::unique_ptr<File> file = std::move(file_);
  int error = flush ? file->sync() : 0;
  int closed = file->close();
  // The file is closed after a failed flush too, and the earlier error is the one reported.
  if (error == 0) error = closed;
  if (error != 0) throw RunError(error, "close " + shownName_);
}

void TextWriter::flushBuffer() {
  if (int error = writeBuffer()) throw RunError(error, "write " + shownName_);
}

int TextWriter::writeBuffer() {
  if (buffer_.empty()) return 0;
  // A failed write is reported once and not tried again at the close.
  std::string bytes = std::move(buffer_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  buffer_.clear();
  if (cutFirst_) {
    cutFirst_ = false;
    // Without the cut, a short append would leave old text behind it: 10 bytes written at 972 of a
    // 1000-byte file would be followed by 18 old ones.
    if (int error = file_->truncate(offset_)) return error;
  }
  if (int error =
          file_->writeAt(offset_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
    return error;
  offset_ += bytes.size();
  return 0;
}

}  // namespace vossik
