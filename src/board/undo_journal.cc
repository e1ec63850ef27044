#include "board/undo_journal.h"

#include <algorithm>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "util/shown_name.h"

namespace vossik {

namespace {

void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

}  // namespace

UndoJournal::UndoJournal(Files& files, ChangeLog& log) : files_(files), log_(log) {}

UndoJournal::~UndoJournal() {
  if (record_) record_->close();
}

void UndoJournal::start(const LocalTime& time, const std::string& parameter) {
  started_ = true;
  header_.stamp = runStampText(time);
  header_.command = commandName(parameter);
}

void UndoJournal::prepare() {
  if (sequence_ != 0) return;
  check(files_.makeDirectory(kUndoFolderName), std::string("make the folder ") + kUndoFolderName);
  std::vector<std::string> entries;
  check(files_.listDirectory(kUndoFolderName, entries), std::string("list ") + kUndoFolderName);
  // Past every name there, kept files of a record never written included,
  // so that a new name never meets an old one.
  uint32_t highest = 0;
  for (const std::string& entry : entries)
    if (std::optional<uint32_t> sequence = undoEntrySequence(entry)) highest = std::max(highest, *sequence);
  sequence_ = highest + 1;
  header_.sequence = sequence_;
}

FileVersion UndoJournal::keep(std::string_view name, const std::string& keptName) {
  const std::string place = "keep " + shownName(name) + " as " + shownName(keptName);
  const int linked = files_.link(name, keptName);
  if (linked == kLinkUnsupported) {
    copyWholeFile(files_, name, keptName, place);
  } else {
    check(linked, place);
    namesMade_ = true;
  }
  return fileVersion(files_, keptName);
}

void UndoJournal::keepFile(std::string_view name) {
  if (!recording() || !kept_.insert(std::string(name)).second) return;
  try {
    prepare();
    KeptFile kept{std::string(name), {}, {}};
    if (!files_.fileMissing(name)) {
      // What cannot be read (a directory of that name) the run cannot
      // replace either: its own attempt fails, with a warning of its own.
      std::unique_ptr<File> probe;
      if (files_.open(name, OpenMode::Read, probe) == kAccessDenied) return;
      if (probe) probe->close();
      kept.keptName = undoKeptName(sequence_, name);
      kept.before = keep(name, kept.keptName);
    }
    queue(encodeKept(kept));
    endFiles_.push_back(std::string(name));
  } catch (const RunError& error) {
    fail(error.what());
  }
}

void UndoJournal::keepRoster() {
  if (!recording() || rosterKept_) return;
  rosterKept_ = true;
  try {
    prepare();
    RosterKept roster;
    roster.swapNameTaken = !files_.fileMissing(kRosterSwapName);
    if (!files_.fileMissing(kRosterName)) {
      // A second name of the file itself: what the run changes in place
      // shows in it, and the RosterChanges entries take it back off.
      roster.keptName = undoKeptName(sequence_, kRosterName);
      roster.before = keep(kRosterName, roster.keptName);
    }
    queue(encodeRoster(roster));
  } catch (const RunError& error) {
    fail(error.what());
  }
}

void UndoJournal::rosterChanges(RosterField field, std::vector<RosterChange> changes) {
  std::erase_if(changes, [](const RosterChange& change) { return change.before == change.after; });
  if (!recording() || rosterReplaced_ || changes.empty()) return;
  keepRoster();
  if (recording()) queue(encodeRosterChanges(RosterChanges{field, std::move(changes)}));
}

void UndoJournal::rosterReplaced() {
  if (!recording()) return;
  keepRoster();
  rosterReplaced_ = true;
}

void UndoJournal::userChanges(const std::string& hostPath, std::vector<UserChange> changes) {
  if (!recording() || changes.empty()) return;
  // users.bak is made afresh before the first of them is written.
  keepFile(kHostUserBackupName);
  if (!recording()) return;
  try {
    prepare();
    if (!usersNamed_) {
      UsersFile users{hostPath, {}};
      check(files_.identify(hostPath, users.identity), "identify " + shownName(hostPath));
      queue(encodeUsers(users));
      usersNamed_ = true;
    }
    queue(encodeUserChanges(changes));
  } catch (const RunError& error) {
    fail(error.what());
  }
}

void UndoJournal::notices(std::vector<NoticeChange> notices) {
  if (!recording() || notices.empty()) return;
  try {
    prepare();
    queue(encodeNotices(notices));
  } catch (const RunError& error) {
    fail(error.what());
  }
}

void UndoJournal::commit() {
  if (!recording() || pending_.empty()) return;
  const std::string name = undoRecordName(sequence_);
  try {
    std::string bytes;
    const bool first = !record_;
    if (first) {
      // Made after the names of the files kept, and so on the disk only
      // with them: names in a directory reach the disk in the order made.
      check(files_.open(name, OpenMode::Create, record_), "create " + shownName(name));
      namesMade_ = true;
      bytes = frameEntry(encodeBegin(header_));
    } else if (namesMade_) {
      // The files this step keeps are on the disk before the entries that
      // name them.
      syncFolder();
    }
    for (const std::string& body : pending_) bytes += frameEntry(body);
    pending_.clear();
    check(record_->writeAt(offset_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())),
          "write " + shownName(name));
    offset_ += bytes.size();
    check(record_->sync(), "flush " + shownName(name));
    ++flushes_;
    if (namesMade_) syncFolder();
    if (first) pruneOlder();
  } catch (const RunError& error) {
    fail(error.what());
  }
}

void UndoJournal::syncFolder() {
  check(files_.syncDirectory(undoRecordName(sequence_)), "flush the folder " + std::string(kUndoFolderName));
  ++flushes_;
  namesMade_ = false;
}

void UndoJournal::finish(const std::string& summary, bool complete) {
  if (!recording() || !record_) return;
  // A record without its end still undoes the run: the end only lets the
  // undo see that a file was changed after the run, and the summary name
  // the run in the history. So nothing here is worth a warning.
  try {
    RunEnd end{summary, complete, {}};
    if (rosterKept_) end.files.push_back(RunEnd::File{kRosterName, fileVersion(files_, kRosterName)});
    for (const std::string& name : endFiles_)
      end.files.push_back(RunEnd::File{name, fileVersion(files_, name)});
    const std::string bytes = frameEntry(encodeEnd(end));
    if (record_->writeAt(offset_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) ==
        0)
      offset_ += bytes.size();
  } catch (const RunError&) {
  }
  record_->close();
  record_.reset();
}

void UndoJournal::fail(const std::string& error) {
  failed_ = true;
  pending_.clear();
  log_.warn(undoRecordNotKeptPhrase(error));
  if (record_) record_->close();
  record_.reset();
  if (sequence_ == 0) return;
  // Whatever of the record was made goes: it no longer covers the run.
  std::vector<std::string> entries;
  if (files_.listDirectory(kUndoFolderName, entries) != 0) return;
  for (const std::string& entry : entries)
    if (undoEntrySequence(entry) == sequence_) files_.remove(std::string(kUndoFolderName) + "\\" + entry);
}

void UndoJournal::pruneOlder() {
  if (sequence_ <= kUndoRecordsKept) return;
  std::vector<std::string> entries;
  int error = files_.listDirectory(kUndoFolderName, entries);
  for (const std::string& entry : entries) {
    std::optional<uint32_t> sequence = undoEntrySequence(entry);
    if (!sequence || *sequence > sequence_ - kUndoRecordsKept || error != 0) continue;
    error = files_.remove(std::string(kUndoFolderName) + "\\" + entry);
  }
  // A removal left for the next run to make is no reason to stop this one.
  if (error != 0)
    log_.warn(undoRecordsNotPrunedPhrase(runErrorLine(error, std::string("remove in ") + kUndoFolderName)));
}

}  // namespace vossik
