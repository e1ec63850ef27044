/*
 * Reads and patches the host user file record by record, and carries out bulk changes in two
 * phases. rewriteAllHostUsers first sweeps the file and gathers the changed records in memory,
 * then commits the undo journal if there is one, and only then writes. Each write goes through
 * HostUserFile, which first asks the run's HostUserBackup, if given, for its copy. sweepHostUsers
 * is the direct way: it writes a changed record before it reads the next and keeps no journal.
 */
#include "board/host_user_file.h"

#include <vector>

#include "board/change_log.h"
#include "board/log_phrases.h"
#include "board/undo_journal.h"
#include "platform/file_copy.h"
#include "platform/run_error.h"
#include "util/shown_name.h"

namespace vossik {

void HostUserBackup::beforeFirstChange(const std::string& hostPath) {
  if (tried_) return;
  // Set before the copy is tried, so that a failed copy is not tried again at the next write, when
  // the file could already hold changed records.
  tried_ = true;
  DeferredFailure failure;
  taken_ = failure.attempt([&] {
    copyWholeFile(files_, hostPath, kHostUserBackupName,
                  "copy " + shownName(hostPath) + " to " + kHostUserBackupName);
  });
  if (failure.held()) log_.warn(backupNotMadePhrase(failure.error().what()));
}

HostUserFile::HostUserFile(Files& files, const std::string& bbsDirectory, OpenMode mode,
                           HostUserBackup* backup)
    : file_(files, hostUserPath(bbsDirectory), shownName(hostUserPath(bbsDirectory)), kHostUserRecordSize,
            mode),
      path_(hostUserPath(bbsDirectory)),
      backup_(backup) {}

HostUserRecord HostUserFile::read(int64_t index) {
  return HostUserRecord(file_.read(index));
}

void HostUserFile::write(int64_t index, const HostUserRecord& record) {
  if (backup_ != nullptr) backup_->beforeFirstChange(path_);
  file_.write(index, record.bytes());
}

void HostUserFile::write(int64_t index, const HostUserRecord& record, const HostUserRecord& previous) {
  if (backup_ != nullptr) backup_->beforeFirstChange(path_);
  file_.write(index, record.bytes(), previous.bytes());
}

int HostUserFile::setSecurityLevel(int64_t index, int level) {
  HostUserRecord record = read(index);
  const int before = record.securityLevel();
  record.setSecurityLevel(static_cast<int16_t>(level));
  write(index, record);
  return before;
}

void sweepHostUsers(HostUserFile& file,
                    const std::function<void(int64_t index, HostUserRecord& record)>& visit) {
  for (int64_t index = 0;; ++index) {
    const HostUserRecord original = file.read(index);
    HostUserRecord record = original;
    visit(index, record);
    if (record != original) file.write(index, record);
    if (file.atEnd()) break;
  }
}

int64_t rewriteAllHostUsers(Files& files, const std::string& bbsDirectory,
                            const std::function<void(HostUserRecord& record)>& change, HostUserBackup* backup,
                            UndoJournal* journal, int64_t* written) {
  HostUserFile users(files, bbsDirectory, OpenMode::Update, backup);
  struct Changed {
    int64_t index;
    HostUserRecord before, after;
  };
  std::vector<Changed> changed;
  std::vector<UserChange> recorded;
  DeferredFailure failure;
  failure.attempt([&] {
    for (int64_t index = 0;; ++index) {
      const HostUserRecord before = users.read(index);
      HostUserRecord after = before;
      change(after);
      if (after != before) {
        recorded.push_back(
            UserChange{static_cast<uint32_t>(index), before.name(), changedUserFields(before, after)});
        changed.push_back(Changed{index, before, after});
      }
      if (users.atEnd()) break;
    }
  });
  // The journal is committed before the first write, so a run cut off among the writes has already
  // recorded what it was about to change.
  if (journal) {
    journal->userChanges(hostUserPath(bbsDirectory), std::move(recorded));
    journal->commit();
  }
  for (const Changed& record : changed) {
    users.write(record.index, record.after, record.before);
    // Counted only after the write returns: if the third write fails, a counter that began at 0
    // stands at 2.
    if (written) ++*written;
  }
  // Closed before the held failure is rethrown, so that what was written is flushed even when the
  // sweep broke off early.
  users.close();
  failure.rethrow();
  return static_cast<int64_t>(changed.size());
}

int64_t changeAllSecurityLevels(Files& files, const std::string& bbsDirectory, int oldLevel, int newLevel,
                                HostUserBackup* backup, UndoJournal* journal, int64_t* written) {
  return rewriteAllHostUsers(
      files, bbsDirectory,
      [&](HostUserRecord& record) {
        // Each record is tested once per call, against the level it was read with. Changing 10 to
        // 11 and then, in a second call, 11 to 12 therefore moves the first group on to 12 as
        // well.
        if (record.securityLevel() == oldLevel) record.setSecurityLevel(static_cast<int16_t>(newLevel));
      },
      backup, journal, written);
}

void resetActivityCounters(HostUserRecord& record) {
  record.setCalls(0);
  record.setFilesUploaded(0);
  record.setFilesDownloaded(0);
  record.setKbUploaded(0);
  record.setKbDownloaded(0);
  record.setMessagesPosted(0);
}

int64_t resetAllActivityCounters(Files& files, const std::string& bbsDirectory, HostUserBackup* backup,
                                 UndoJournal* journal, int64_t* written) {
  return rewriteAllHostUsers(files, bbsDirectory, resetActivityCounters, backup, journal, written);
}

}  // namespace vossik
