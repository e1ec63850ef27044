/*
 * Makes the kinds of change a board run makes to its files, and takes and restores snapshots of a
 * directory. The steps that change files keep one order: tell the journal what will change, commit
 * it, and only then touch the files, so that a cut at any point finds the old values already
 * recorded. They work through the Files they are given, while the snapshot functions go straight
 * to the host's file system and use paths relative to the root.
 */
#include "support/undo_steps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/host_user_file.h"
#include "board/roster_file.h"
#include "platform/file_copy.h"
#include "platform/text_file.h"
#include "util/crc32.h"

namespace vossik::testing {

const char kBoardUsers[] = "bbs\\mwork\\users.dat";

std::map<std::string, std::string> allFiles(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    // Directories get no entry, so an empty one goes unseen. The log in the root is left out,
    // which also keeps putInPlace from removing it as an extra file.
    if (!entry.is_regular_file() || relative == "vossik.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[relative] = bytes.str();
  }
  return files;
}

std::map<std::string, std::string> boardFiles(const std::string& root) {
  std::map<std::string, std::string> files = allFiles(root);
  std::erase_if(files, [](const auto& file) { return file.first.starts_with("undo/"); });
  return files;
}

// Later sources win: `base` first, then removal of files that `base` lacks, then `state`. With
// base a=1, a disk of a=2 and b=3, and state c=4, the result is a=1 and c=4, with b gone.
void putInPlace(const std::string& root, const std::map<std::string, std::string>& base,
                const std::map<std::string, std::optional<std::string>>& state) {
  std::map<std::string, std::optional<std::string>> files(base.begin(), base.end());
  for (const auto& [path, content] : allFiles(root))
    if (!base.count(path)) files[path] = std::nullopt;
  for (const auto& [path, content] : state) files[path] = content;
  for (const auto& [path, content] : files) {
    const std::filesystem::path host = std::filesystem::path(root) / path;
    if (!content) {
      // Removing a file that is already absent is no error here.
      std::filesystem::remove(host);
      continue;
    }
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(content->data(), static_cast<std::streamsize>(content->size()));
  }
}

// Reads and edits copies first, so the old and new values are known before anything is written.
void changeUsers(Files& files, UndoJournal& journal,
                 const std::map<int64_t, std::function<void(HostUserRecord&)>>& edits) {
  HostUserFile users(files, "bbs", OpenMode::Update);
  std::vector<UserChange> changes;
  std::vector<std::pair<int64_t, HostUserRecord>> writes;
  for (const auto& [index, edit] : edits) {
    const HostUserRecord before = users.read(index);
    HostUserRecord after = before;
    edit(after);
    std::vector<FieldChange> fields = changedUserFields(before, after);
    // An edit that changes no field is neither journalled nor written, though the commit and the
    // backup copy still take place.
    if (fields.empty()) continue;
    changes.push_back(UserChange{static_cast<uint32_t>(index), before.name(), std::move(fields)});
    writes.emplace_back(index, after);
  }
  journal.keepFile(kHostUserBackupName);
  journal.userChanges(kBoardUsers, changes);
  journal.commit();
  // After the commit, since this overwrites the backup the journal was asked to keep, and before
  // the writes, so that the backup holds the users as they were.
  copyWholeFile(files, kBoardUsers, kHostUserBackupName, "copy users.dat");
  for (const auto& [index, record] : writes) users.write(index, record);
  users.close();
}

void changeRoster(Files& files, UndoJournal& journal, RosterField field,
                  const std::map<int64_t, int16_t>& values) {
  RosterFile roster(files, OpenMode::Update);
  std::vector<RosterChange> changes;
  for (const auto& [index, value] : values)
    changes.push_back(
        RosterChange{static_cast<uint32_t>(index), rosterFieldValue(roster.read(index), field), value});
  journal.rosterChanges(field, changes);
  journal.commit();
  for (const auto& [index, value] : values) {
    // write() is given only the index, so the edit has to be made in the record that read() hands
    // out for it.
    setRosterField(roster.read(index), field, value);
    roster.write(index);
  }
  roster.close();
}

void appendMembers(Files& files, UndoJournal& journal, const std::vector<MemberRecord>& members) {
  journal.keepRoster();
  journal.commit();
  RosterFile roster(files, OpenMode::Update);
  roster.append(members);
  roster.close();
}

void packMarked(Files& files, UndoJournal& journal) {
  journal.rosterReplaced();
  // Asked for before packing, while the earlier backup is still as it was.
  journal.keepFile(kRosterBackupName);
  journal.commit();
  PackResult packed = packRoster(files, kPurgeName, PackMode::Purge);
  // The result may carry no roster, and then there is nothing to close.
  if (packed.roster) packed.roster->close();
}

void writeNotice(Files& files, UndoJournal& journal, const std::string& path, const std::string& text,
                 bool createOver) {
  // Stands as it is for a file that does not exist yet; the branch below adds the offset and old
  // bytes when there is one.
  NoticeChange change{path, NoticeChangeKind::Created, 0, "", text.size(), crc32(text)};
  const bool fresh = createOver || files.fileMissing(path);
  if (!files.fileMissing(path)) {
    std::string content;
    fileVersion(files, path, &content);
    if (createOver) {
      change.kind = NoticeChangeKind::CreatedOver;
      change.before = content;
    } else {
      // As DOS appends: over the first Ctrl-Z of the last 128 bytes.
      const size_t start = content.size() > 128 ? content.size() - 128 : 0;
      // With 200 bytes the search starts at 72. A mark at 150 gives offset 150 and keeps the last
      // 50 bytes as `before`; one at 50 is not seen, so the offset is 200 and `before` is empty.
      const size_t mark = content.find('\x1A', start);
      change.kind = NoticeChangeKind::Appended;
      change.offset = mark == std::string::npos ? content.size() : mark;
      change.before = content.substr(change.offset);
    }
  }
  journal.notices({change});
  journal.commit();
  TextWriter writer(files, path, path, fresh ? TextWriter::Mode::Create : TextWriter::Mode::Append);
  writer.write(text);
  writer.close();
}

void replaceFile(Files& files, UndoJournal& journal, const std::string& name, const std::string& content) {
  journal.keepFile(name);
  journal.commit();
  std::unique_ptr<File> file;
  if (files.open(name, OpenMode::Replace, file) != 0) throw std::runtime_error("cannot replace " + name);
  file->writeAt(0, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  file->sync();
  // The new content takes the name only on closing, so this must come last.
  file->close();
}

}  // namespace vossik::testing
