// The undo record a run keeps as it goes (undo_record.h has the format).
// Each step of a command first says what it is about to change; commit()
// then writes those entries in one write and flushes them, and only then
// does the step make its changes. A whole file about to be replaced is kept
// by a second name in the undo folder, which costs no copy of its bytes.
// Keeping the record is the program's own extra: where it cannot be done,
// the run logs a warning, drops the record (an incomplete one could only
// be half undone) and goes on without it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "board/undo_record.h"
#include "platform/clock.h"

namespace vossik {

class ChangeLog;
class File;
class Files;

class UndoJournal {
 public:
  UndoJournal(Files& files, ChangeLog& log);
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // The run's stamp and command, as the log names them. Until then, and
  // in a dry run (never started), every call below does nothing.
  void start(const LocalTime& time, const std::string& parameter);
  // Whether changes are being recorded.
  bool recording() const { return started_ && !failed_; }

  // What the next step is about to change. Each file is kept once per run,
  // as it was before the run's first change to it.
  //
  // A file of Vossik's directory the step replaces whole (users.bak,
  // members.bak, Ratios.dat), or whose absence the undo restores.
  void keepFile(std::string_view name);
  // members.dat, about to change in place, be appended to or be replaced.
  void keepRoster();
  // Changes about to be made in place in members.dat. Once the roster is
  // put aside whole (rosterReplaced), changes to the new one need no
  // record: the undo puts back the roster kept, whole.
  void rosterChanges(RosterField field, std::vector<RosterChange> changes);
  // members.dat about to be put aside whole: a pack, or a new roster.
  void rosterReplaced();
  // Fields of users.dat at `hostPath` about to change in place; users.bak,
  // which the run makes afresh before it first writes users.dat, is kept.
  void userChanges(const std::string& hostPath, std::vector<UserChange> changes);
  // Notice files about to be created or appended to.
  void notices(std::vector<NoticeChange> notices);

  // Writes the entries said since the last commit, in one write, and
  // flushes them (with the undo folder, when a name was made there) before
  // the step's first change. Does nothing when nothing was said.
  void commit();
  // The run's end: its summary, whether every change it recorded was made,
  // and what the files of Vossik's directory it changed hold now. The
  // entry is not flushed: a record that lost it is read as a run cut short,
  // which the undo handles too.
  void finish(const std::string& summary, bool complete);

  // The record's number, once one is being kept (0 before).
  uint32_t sequence() const { return sequence_; }
  // What the run has written to the record so far, in bytes and flushes.
  uint64_t bytesWritten() const { return offset_; }
  int flushes() const { return flushes_; }

 private:
  // The number of this run's record, the folder made, the first time.
  void prepare();
  // Keeps the file `name` in the undo folder as `keptName`, by a second
  // name or else a copy, and returns the version kept.
  FileVersion keep(std::string_view name, const std::string& keptName);
  void queue(std::string body) { pending_.push_back(std::move(body)); }
  // Flushes the undo folder, so that the names made there are on the disk.
  void syncFolder();
  // Logs the warning, drops the record, and records nothing more.
  void fail(const std::string& error);
  // Removes the records and kept files older than the last kUndoRecordsKept.
  void pruneOlder();

  Files& files_;
  ChangeLog& log_;
  bool started_ = false;
  bool failed_ = false;
  UndoRunHeader header_;
  uint32_t sequence_ = 0;
  std::unique_ptr<File> record_;
  uint64_t offset_ = 0;
  int flushes_ = 0;
  bool namesMade_ = false;  // since the last commit, in the undo folder
  std::vector<std::string> pending_;
  std::set<std::string> kept_;         // the files said to be kept, by name
  std::vector<std::string> endFiles_;  // those the record keeps
  bool rosterKept_ = false;
  bool rosterReplaced_ = false;
  bool usersNamed_ = false;
};

}  // namespace vossik
