#include "board/change_log.h"

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "util/date_time_text.h"

namespace vossik {

void ChangeLog::start(const LocalTime& time, const std::string& parameter) {
  stamp_ = std::to_string(time.year) + "-" + twoDigits(time.month) + "-" + twoDigits(time.day) + " " +
           twoDigits(time.hour) + ":" + twoDigits(time.minute) + " " +
           (parameter.empty() ? "daily" : parameter);
}

ChangeLog::ChangeLog(Files& files) : files_(files) {}

ChangeLog::~ChangeLog() {
  if (file_) file_->close();
}

void ChangeLog::fail(int error, const char* operation) {
  ++linesLost_;
  if (firstFailure_.empty())
    firstFailure_ = runErrorLine(error, std::string(operation) + " " + kChangeLogName);
}

void ChangeLog::write(std::string_view event) {
  if (stamp_.empty()) return;
  std::string line = stamp_ + " ";
  for (char c : event)
    line += (c == '\r' || c == '\n') ? std::string(" ") : cp437GlyphUtf8(static_cast<uint8_t>(c));
  line += '\n';

  if (!file_) {
    // Every line goes to the end, also when another run appends meanwhile.
    if (files_.fileMissing(kChangeLogName)) {
      std::unique_ptr<File> created;
      if (int error = files_.open(kChangeLogName, OpenMode::Create, created)) return fail(error, "create");
      created->close();
    }
    if (int error = files_.open(kChangeLogName, OpenMode::Append, file_)) {
      file_.reset();
      return fail(error, "open");
    }
  }
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  if (int error = file_->writeAt(0, bytes)) fail(error, "write");
}

void ChangeLog::warn(std::string_view text) {
  warnings_.emplace_back(text);
  write("warning: " + std::string(text));
}

std::string userPhrase(long userIndex, std::string_view name) {
  return "user " + std::to_string(userIndex + 1) + " " + std::string(name);
}

}  // namespace vossik
