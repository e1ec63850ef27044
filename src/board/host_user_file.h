// The host user file open for one sweep, and the bulk rewrite of "/6" and
// "/7". A sweep reads every record from record 0 (so an empty file fails on
// its first read), lets the pass change it, and writes back only records
// whose bytes changed, so a board's own updates to other users between our
// read and our write are never overwritten with stale copies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/host_user_record.h"
#include "platform/files.h"
#include "platform/record_file.h"

namespace vossik {

class ChangeLog;
class UndoJournal;

inline constexpr const char* kHostUserBackupName = "users.bak";

// The copy of the host user file that a run takes, into users.bak in the
// current directory, just before it first changes the file, so that a sysop
// can put back a mistaken change. One run tries at most once.
class HostUserBackup {
 public:
  HostUserBackup(Files& files, ChangeLog& log) : files_(files), log_(log) {}
  // Copies the whole file at `hostPath` to users.bak, the first time only;
  // an earlier copy is replaced only once the new one is complete. A copy
  // that cannot be made is a warning in `log` and the change goes on: the
  // copy is the program's own extra, never a reason to stop the board's
  // daily work.
  void beforeFirstChange(const std::string& hostPath);
  bool taken() const { return taken_; }

 private:
  Files& files_;
  ChangeLog& log_;
  bool tried_ = false;
  bool taken_ = false;
};

class HostUserFile {
 public:
  // Opens bbsDirectory + "\mwork\users.dat" (OpenMode::Read for passes
  // that only read, OpenMode::Update for those that rewrite). The file is
  // never created, extended or shortened. With `backup`, the run's copy is
  // taken before the first record is written.
  HostUserFile(Files& files, const std::string& bbsDirectory, OpenMode mode,
               HostUserBackup* backup = nullptr);

  int64_t count() const { return file_.count(); }
  // At or past the end of the file in bytes: a partial last record is still
  // read, and fails.
  bool atEnd() const { return file_.atEndOfBytes(); }
  HostUserRecord read(int64_t index);
  void write(int64_t index, const HostUserRecord& record);
  // write() over the record as the caller read it, `previous`.
  void write(int64_t index, const HostUserRecord& record, const HostUserRecord& previous);
  // Sets user `index`'s security level, every other byte of his record as
  // read, and returns the level he had.
  int setSecurityLevel(int64_t index, int level);
  // Flushes what was written and closes.
  void close() { file_.close(); }
  // The DOS path it was opened under.
  const std::string& path() const { return path_; }

 private:
  RecordFile file_;
  std::string path_;
  HostUserBackup* backup_;
};

// Visits every record in file order, from record 0 until the end; a record
// the visitor changed is written back at its index.
void sweepHostUsers(HostUserFile& file,
                    const std::function<void(int64_t index, HostUserRecord& record)>& visit);

// The bulk rewrite: sweeps the host user file of `bbsDirectory`, letting
// `change` change each record, and then writes back the records changed.
// With `journal`, what changes is committed to the run's undo record first.
// A record that cannot be read ends the sweep: the changes found before it
// are written all the same, as they would have been one by one, and then the
// failure ends the run. Returns how many records changed; `written`, when
// given, counts them as they are written, also when a failure ends it.
int64_t rewriteAllHostUsers(Files& files, const std::string& bbsDirectory,
                            const std::function<void(HostUserRecord& record)>& change,
                            HostUserBackup* backup = nullptr, UndoJournal* journal = nullptr,
                            int64_t* written = nullptr);
// Every record whose level equals oldLevel gets newLevel.
int64_t changeAllSecurityLevels(Files& files, const std::string& bbsDirectory, int oldLevel, int newLevel,
                                HostUserBackup* backup = nullptr, UndoJournal* journal = nullptr,
                                int64_t* written = nullptr);
// Sets the six activity counters of a record to 0.
void resetActivityCounters(HostUserRecord& record);
// Every record's six activity counters become 0; levels stay.
int64_t resetAllActivityCounters(Files& files, const std::string& bbsDirectory,
                                 HostUserBackup* backup = nullptr, UndoJournal* journal = nullptr,
                                 int64_t* written = nullptr);

}  // namespace vossik
