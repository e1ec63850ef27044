#include "board/host_user_file.h"

#include <vector>

#include "board/site_config.h"
#include "platform/run_error.h"
#include "util/shown_name.h"

namespace vossik {

namespace {

void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

}  // namespace

void HostUserBackup::beforeFirstChange(const std::string& hostPath) {
  if (taken_) return;
  const std::string place = "copy " + shownName(hostPath) + " to " + kHostUserBackupName;
  std::unique_ptr<File> source;
  std::unique_ptr<File> copy;
  check(files_.open(hostPath, OpenMode::Read, source), place);
  check(files_.open(kHostUserBackupName, OpenMode::Create, copy), place);
  std::vector<uint8_t> buffer(1 << 16);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    check(source->readAt(offset, buffer, got), place);
    if (got == 0) break;
    check(copy->writeAt(offset, std::span<const uint8_t>(buffer.data(), got)), place);
    offset += got;
  }
  check(copy->sync(), place);
  check(copy->close(), place);
  check(source->close(), place);
  check(files_.syncDirectory(kHostUserBackupName), place);
  taken_ = true;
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

int64_t rewriteAllHostUsers(Files& files, const std::function<void(HostUserRecord& record)>& change,
                            HostUserBackup* backup) {
  std::string bbsDirectory = readBbsDirectory(files);
  HostUserFile users(files, bbsDirectory, OpenMode::Update, backup);
  int64_t changed = 0;
  sweepHostUsers(users, [&](int64_t, HostUserRecord& record) {
    HostUserRecord before = record;
    change(record);
    if (record != before) ++changed;
  });
  users.close();
  return changed;
}

int64_t changeAllSecurityLevels(Files& files, int oldLevel, int newLevel, HostUserBackup* backup) {
  return rewriteAllHostUsers(
      files,
      [&](HostUserRecord& record) {
        if (record.securityLevel() == oldLevel) record.setSecurityLevel(static_cast<int16_t>(newLevel));
      },
      backup);
}

int64_t resetAllActivityCounters(Files& files, HostUserBackup* backup) {
  return rewriteAllHostUsers(
      files,
      [](HostUserRecord& record) {
        record.setCalls(0);
        record.setFilesUploaded(0);
        record.setFilesDownloaded(0);
        record.setKbUploaded(0);
        record.setKbDownloaded(0);
        record.setMessagesPosted(0);
      },
      backup);
}

int setHostSecurityLevel(Files& files, const std::string& bbsDirectory, int64_t userIndex, int level,
                         HostUserBackup* backup) {
  HostUserFile users(files, bbsDirectory, OpenMode::Update, backup);
  HostUserRecord record = users.read(userIndex);
  const int before = record.securityLevel();
  record.setSecurityLevel(static_cast<int16_t>(level));
  users.write(userIndex, record);
  users.close();
  return before;
}

}  // namespace vossik
