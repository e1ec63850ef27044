#include "board/notice_files.h"

#include <map>

#include "board/notice_templates.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "util/crc32.h"
#include "util/shown_name.h"

namespace vossik {

namespace {

bool isWritten(NoticeKind kind) {
  return kind == NoticeKind::First || kind == NoticeKind::Second;
}

// A template as a notice file holds it: each line ended by CR LF.
std::string templateText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void writeTemplate(TextWriter& file, const std::vector<std::string>& lines) {
  file.write(templateText(lines));
}

// The ANSI and plain template of a slot's kind.
const std::vector<std::string>& ansTemplate(const NoticeTemplates& templates, NoticeKind kind) {
  return templates.slot(kind == NoticeKind::First ? 1 : 3);
}

const std::vector<std::string>& bbsTemplate(const NoticeTemplates& templates, NoticeKind kind) {
  return templates.slot(kind == NoticeKind::First ? 2 : 4);
}

// One file of a notice, opened in the display directory: appended to when it
// exists, unless `empty`, else made afresh. `created` tells which; `stored`
// is the name it stands under.
TextWriter openNotice(Directory& display, const std::string& name, const std::string& path, bool empty,
                      bool& created, std::string& stored) {
  std::unique_ptr<File> file;
  if (int error = display.openOrCreate(name, empty, file, created, stored))
    throw RunError(error, "open " + shownName(path));
  return TextWriter(std::move(file), shownName(path),
                    created || empty ? TextWriter::Mode::Create : TextWriter::Mode::Append);
}

// All of an open file, as text; throws RunError "read SHOWN".
std::string wholeText(File& file, const std::string& shown) {
  uint64_t size = 0;
  if (int error = file.size(size)) throw RunError(error, "read " + shown);
  std::string text(size, '\0');
  size_t got = 0;
  if (int error = file.readAt(0, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()), got))
    throw RunError(error, "read " + shown);
  text.resize(got);
  return text;
}

}  // namespace

std::string ansNoticeName(int userNumber) {
  return std::to_string(userNumber + 1) + ".ANS";
}

std::string bbsNoticeName(int userNumber) {
  return std::to_string(userNumber + 1) + ".BBS";
}

const NoticeSlot& NoticeSlotTable::at(size_t slot) const {
  static const NoticeSlot kUnused;
  return slot < slots_.size() ? slots_[slot] : kUnused;
}

void NoticeSlotTable::set(size_t slot, NoticeSlot entry) {
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  slots_[slot] = std::move(entry);
}

void recordNotice(NoticeSlotTable& slots, size_t slot, int userNumber, NoticeKind kind) {
  slots.set(slot, NoticeSlot{kind, ansNoticeName(userNumber), kind, bbsNoticeName(userNumber)});
}

std::vector<NoticeChange> planNoticeFiles(Files& files, const std::string& bbsDirectory,
                                          const NoticeSlotTable& slots, const NoticeTemplates& templates) {
  std::vector<NoticeChange> changes;
  // The size each file will have once the changes planned before are made:
  // a file written twice (two members of one user) is appended to the
  // second time, at the end of the first.
  std::map<std::string, uint64_t> planned;
  // Found in one listing of the directory, which the writing uses again.
  std::unique_ptr<Directory> display;
  // The file `name` as it stands, opened to read; null when it is not there.
  auto standing = [&](const std::string& name, const std::string& path) {
    std::unique_ptr<File> file;
    std::string stored;
    if (int error = display->openIfThere(name, file, stored))
      throw RunError(error, "open " + shownName(path));
    return file;
  };
  auto plan = [&](const std::string& path, bool create, std::unique_ptr<File> file, const std::string& text) {
    NoticeChange change{path, NoticeChangeKind::Created, 0, "", text.size(), crc32(text)};
    auto known = planned.find(path);
    if (known != planned.end()) {
      change.kind = NoticeChangeKind::Appended;
      change.offset = known->second;
    } else if (file) {
      if (create) {
        change.kind = NoticeChangeKind::CreatedOver;
        change.before = wholeText(*file, shownName(path));
      } else {
        change.kind = NoticeChangeKind::Appended;
        change.offset = dosAppendOffset(*file, shownName(path), &change.before);
      }
      file->close();
    }
    planned[path] = change.offset + text.size();
    changes.push_back(std::move(change));
  };
  const std::string displayDirectory = bbsDirectory + "\\display\\";
  for (size_t index = 0; index < slots.size(); ++index) {
    const NoticeSlot& entry = slots.at(index);
    if (!isWritten(entry.ansKind)) continue;
    if (!display) display = files.openDirectory(bbsDirectory + "\\display");
    const std::string ansPath = displayDirectory + entry.ansName;
    const std::string bbsPath = displayDirectory + entry.bbsName;
    // As written below: the ANSI file decides for both. Each file is looked
    // at once, unless an earlier member's notice wrote it.
    std::unique_ptr<File> ans = planned.count(ansPath) != 0 ? nullptr : standing(entry.ansName, ansPath);
    const bool fresh = planned.count(ansPath) == 0 && !ans;
    std::unique_ptr<File> bbs = planned.count(bbsPath) != 0 ? nullptr : standing(entry.bbsName, bbsPath);
    const bool bbsFresh = fresh || (planned.count(bbsPath) == 0 && !bbs);
    plan(ansPath, fresh, std::move(ans), templateText(ansTemplate(templates, entry.ansKind)));
    plan(bbsPath, bbsFresh, std::move(bbs), templateText(bbsTemplate(templates, entry.bbsKind)));
  }
  return changes;
}

NoticeFilesWritten writeNoticeFilesToDisk(Files& files, const std::string& bbsDirectory,
                                          const NoticeSlotTable& slots, const NoticeTemplates& templates) {
  NoticeFilesWritten result;
  const std::string displayDirectory = bbsDirectory + "\\display\\";
  // Opened once for them all: each file is found in one listing of it.
  std::unique_ptr<Directory> display;
  result.failure.attempt([&] {
    for (size_t index = 0; index < slots.size(); ++index) {
      const NoticeSlot& entry = slots.at(index);
      if (!isWritten(entry.ansKind)) continue;
      if (!display) display = files.openDirectory(bbsDirectory + "\\display");
      const std::string ansPath = displayDirectory + entry.ansName;
      const std::string bbsPath = displayDirectory + entry.bbsName;
      // The ANSI file decides for both: when it is missing both are made
      // afresh, otherwise both are appended to. The board deletes the one of
      // the pair it has shown, so a plain file missing beside its ANSI file
      // is made afresh alone. Both are opened before either is written, so a
      // plain file that cannot be opened leaves the ANSI file as it was
      // rather than one notice ahead of its plain twin.
      bool fresh = false, bbsCreated = false;
      std::string ansName, bbsName;
      TextWriter ans = openNotice(*display, entry.ansName, ansPath, false, fresh, ansName);
      TextWriter bbs = openNotice(*display, entry.bbsName, bbsPath, fresh, bbsCreated, bbsName);
      // Flushed together below: one flush for the lot costs what one file's
      // flush costs, where a flush each made a large board's day take
      // minutes on a spinning disk.
      writeTemplate(ans, ansTemplate(templates, entry.ansKind));
      ans.closeUnflushed();
      writeTemplate(bbs, bbsTemplate(templates, entry.bbsKind));
      bbs.closeUnflushed();
      // Named as they stand in the directory: an existing file keeps its own
      // spelling.
      result.written.push_back(WrittenNotice{index, entry.ansKind, ansName, bbsName, ansPath, bbsPath});
    }
  });
  if (result.written.empty()) return result;
  // The notices are durable before anyone is told they exist. After a
  // failure the flush is made all the same, and the failure is what the run
  // reports.
  if (const int flushed = files.syncFileSystem(result.written.back().ansPath))
    result.failure.hold(
        RunError(flushed, "flush the notice files in " + shownName(bbsDirectory + "\\display")));
  return result;
}

}  // namespace vossik
