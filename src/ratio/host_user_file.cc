/*
 * Gives access to host user records by index and rewrites them in place. rewriteAllHostUsers()
 * passes sweepHostUsers() a visitor that either zeroes the counters or moves one level to another,
 * and the sweep writes back what the visitor altered.
 */
#include "ratio/host_user_file.h"

#include "app/site_config.h"
#include "util/shown_name.h"

namespace vossik {

HostUserFile::HostUserFile(Files& files, const std::string& bbsDirectory, OpenMode mode)
    : file_(files, hostUserPath(bbsDirectory), shownName(hostUserPath(bbsDirectory)), kHostUserRecordSize, mode) {}

HostUserRecord HostUserFile::read(int64_t index) { return HostUserRecord(file_.read(index)); }

void HostUserFile::write(int64_t index, const HostUserRecord& record) { file_.write(index, record.bytes()); }

void sweepHostUsers(HostUserFile& file, const std::function<void(int64_t index, HostUserRecord& record)>& visit) {
  for (int64_t index = 0;; ++index) {
    // The visitor works on a copy, and comparing it with the original spares untouched records a
    // write.
    const HostUserRecord original = file.read(index);
    HostUserRecord record = original;
    visit(index, record);
    if (record != original) file.write(index, record);
    if (file.atEnd()) break;
  }
}

int64_t rewriteAllHostUsers(Files& files, int oldLevel, int newLevel, char mode) {
  std::string bbsDirectory = readBbsDirectory(files);
  HostUserFile users(files, bbsDirectory, OpenMode::Update);
  int64_t changed = 0;
  sweepHostUsers(users, [&](int64_t, HostUserRecord& record) {
    HostUserRecord before = record;
    // Mode 'R' ignores both levels; any other mode changes levels only.
    if (mode == 'R') {
      record.setCalls(0);
      record.setFilesUploaded(0);
      record.setFilesDownloaded(0);
      record.setKbUploaded(0);
      record.setKbDownloaded(0);
      record.setMessagesPosted(0);
    } else if (record.securityLevel() == oldLevel) {
      record.setSecurityLevel(static_cast<int16_t>(newLevel));
    }
    // Counts records that really differ: one whose counters were already 0 is left out, as is
    // every record when both levels are equal.
    if (record != before) ++changed;
  });
  users.close();
  return changed;
}

}  // namespace vossik
