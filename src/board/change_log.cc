#include "board/change_log.h"

#include <algorithm>
#include <functional>

#include "board/log_phrases.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/text_mode/cp437.h"
#include "util/date_time_text.h"

namespace vossik {

namespace {

// Calls `visit` with each line of the file, the last first, until it
// returns false; stops quietly where the file cannot be read.
void forEachLineBackward(File& file, uint64_t size, const std::function<bool(std::string_view)>& visit) {
  constexpr uint64_t kChunk = 64 * 1024;
  std::string carry;  // a line whose start lies in the chunk still to read
  for (uint64_t end = size;;) {
    const uint64_t start = end > kChunk ? end - kChunk : 0;
    std::string text(end - start, '\0');
    size_t got = 0;
    if (file.readAt(start, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()), got) != 0 ||
        got != text.size())
      return;
    text += carry;
    size_t stop = text.size();
    for (size_t newline; stop > 0 && (newline = text.rfind('\n', stop - 1)) != std::string::npos;
         stop = newline) {
      std::string_view line(text.data() + newline + 1, stop - newline - 1);
      if (!line.empty() && !visit(line)) return;
    }
    carry = text.substr(0, stop);
    if (start == 0) {
      if (!carry.empty()) visit(carry);
      return;
    }
    end = start;
  }
}

std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string runStampText(const LocalTime& time) {
  return std::to_string(time.year) + "-" + twoDigits(time.month) + "-" + twoDigits(time.day) + " " +
         twoDigits(time.hour) + ":" + twoDigits(time.minute);
}

std::string commandName(std::string_view parameter) {
  return parameter.empty() ? "daily" : std::string(parameter);
}

void ChangeLog::start(const LocalTime& time, const std::string& parameter) {
  stamp_ = runStampText(time) + " " + commandName(parameter);
}

ChangeLog::ChangeLog(Files& files) : files_(files) {}

ChangeLog::~ChangeLog() {
  if (file_) file_->close();
}

void ChangeLog::fail(int error, const char* operation, int lines) {
  linesLost_ += lines;
  if (firstFailure_.empty())
    firstFailure_ = runErrorLine(error, std::string(operation) + " " + kChangeLogName);
}

std::optional<std::string> ChangeLog::lastToday(std::string_view eventStart, std::string_view formerStart) {
  return lastToday([&](std::string_view event) {
    return event.starts_with(eventStart) || (!formerStart.empty() && event.starts_with(formerStart));
  });
}

std::optional<std::string> ChangeLog::lastToday(const std::function<bool(std::string_view event)>& matches) {
  if (stamp_.empty() || files_.fileMissing(kChangeLogName)) return std::nullopt;
  std::unique_ptr<File> file;
  uint64_t size = 0;
  if (files_.open(kChangeLogName, OpenMode::Read, file) != 0 || file->size(size) != 0) return std::nullopt;
  // A stamp is "YYYY-MM-DD HH:MM COMMAND": the date is its first 10 bytes,
  // the time the 5 after the blank.
  const std::string_view stamp(stamp_);
  const std::string_view date = stamp.substr(0, 10);
  const std::string command = std::string(stamp.substr(16)) + " ";
  std::optional<std::string> found;
  forEachLineBackward(*file, size, [&](std::string_view line) {
    if (line.substr(0, 10) != date) return false;  // the lines of earlier dates
    const std::string_view event = line.size() > 16 ? line.substr(16) : std::string_view();
    if (event.starts_with(command) && matches(event.substr(command.size()))) {
      found = std::string(line.substr(11, 5));
      return false;
    }
    return true;
  });
  file->close();
  return found;
}

void ChangeLog::write(std::string_view event) {
  if (stamp_.empty()) return;
  // A line break inside the event would start a line without a stamp.
  std::string text(event);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  std::string line = stamp_ + " " + cp437ToUtf8(text) + '\n';
  logged_ += line;
  if (stepDepth_ > 0) {
    stepLines_ += line;
    ++stepLineCount_;
    return;
  }
  append(line, 1);
}

void ChangeLog::beginStep() {
  ++stepDepth_;
}

void ChangeLog::endStep() {
  if (stepDepth_ == 0 || --stepDepth_ > 0 || stepLineCount_ == 0) return;
  const std::string lines = std::move(stepLines_);
  const int count = stepLineCount_;
  stepLines_.clear();
  stepLineCount_ = 0;
  append(lines, count);
}

void ChangeLog::append(std::string_view text, int lines) {
  if (!file_) {
    // Every line goes to the end, also when another run appends meanwhile.
    if (files_.fileMissing(kChangeLogName)) {
      std::unique_ptr<File> created;
      if (int error = files_.open(kChangeLogName, OpenMode::Create, created))
        return fail(error, "create", lines);
      created->close();
    }
    if (int error = files_.open(kChangeLogName, OpenMode::Append, file_)) {
      file_.reset();
      return fail(error, "open", lines);
    }
  }
  const int error = file_->writeAt(0, asBytes(text));
  if (error == 0) return;
  if (lines == 1) return fail(error, "write", 1);
  // A step's lines that do not fit all together (a full disk) go one by
  // one, so that as many are kept as fit, as when each was written alone.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start) + 1;
    if (int lineError = file_->writeAt(0, asBytes(text.substr(start, end - start))))
      fail(lineError, "write", 1);
    start = end;
  }
}

void ChangeLog::warn(std::string_view text) {
  warnings_.emplace_back(text);
  write(warningEvent(text));
}

}  // namespace vossik
