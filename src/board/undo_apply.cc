#include "board/undo_apply.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "board/change_log.h"
#include "board/roster_file.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/record_file.h"
#include "platform/run_error.h"
#include "util/crc32.h"
#include "util/shown_name.h"

namespace vossik {

namespace {

void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool isCounter(UserField field) {
  return field != UserField::SecurityLevel;
}

// What the undo does with one field of a host user record.
struct FieldPlan {
  UserField field;
  int32_t before;  // the run's net change: from `before`
  int32_t after;   // to `after`
  int32_t now;     // as the undo found it
  enum class Kind { Write, Already, Left } kind = Kind::Left;
  int32_t write = 0;  // for Write
};

struct UserPlan {
  uint32_t index;
  std::string name;
  std::vector<FieldPlan> fields;  // in field order
};

struct RosterPlan {
  enum class Kind { Nothing, Write, Remove } kind = Kind::Nothing;
  std::string content;  // for Write: members.dat as it was
  bool removeSwap = false;
};

struct KeptPlan {
  const KeptFile* kept;
  enum class Kind { Nothing, PutBack, Remove } kind = Kind::Nothing;
};

struct NoticePlan {
  std::string path;
  enum class Kind { Nothing, Remove, Truncate, Rewrite } kind = Kind::Nothing;
  std::string content;  // Truncate: its length counts; Rewrite: all of it
  enum class Outcome { Undone, Left, Gone } outcome = Outcome::Undone;
};

struct Plan {
  std::vector<UserPlan> users;
  RosterPlan roster;
  std::vector<KeptPlan> kept;
  std::vector<NoticePlan> notices;
  // Replacements a run cut short left under their temporary names.
  std::vector<std::string> leftovers;
};

using Refusal = std::optional<std::string>;

std::string fileNameOf(const std::string& dosPath) {
  const size_t separator = dosPath.find_last_of("\\/");
  return separator == std::string::npos ? dosPath : dosPath.substr(separator + 1);
}

// What a file of Vossik's directory held when the run ended, when the
// record says.
std::optional<FileVersion> versionAtEnd(const UndoRecord& record, const std::string& name) {
  if (!record.end) return std::nullopt;
  for (const RunEnd::File& file : record.end->files)
    if (file.name == name) return file.version;
  return std::nullopt;
}

Refusal changedSince(const std::string& name) {
  return name + " was changed after the run (by a run that kept no undo record, or by hand)";
}

// Reads all of `name`, which is there.
std::string readWhole(Files& files, const std::string& name) {
  std::string content;
  fileVersion(files, name, &content);
  return content;
}

// --- users.dat

// The run's net change of each field it changed, by user in file order: from
// the value before its first change to the value after its last.
std::map<uint32_t, UserPlan> netUserChanges(const UndoRecord& record) {
  std::map<uint32_t, UserPlan> users;
  for (const UserChange& change : record.userChanges) {
    UserPlan& user = users.try_emplace(change.index, UserPlan{change.index, change.name, {}}).first->second;
    user.name = change.name;
    for (const FieldChange& field : change.fields) {
      auto known = std::find_if(user.fields.begin(), user.fields.end(),
                                [&](const FieldPlan& f) { return f.field == field.field; });
      if (known == user.fields.end()) {
        user.fields.push_back(FieldPlan{field.field, field.before, field.after, 0});
      } else {
        known->after = field.after;
      }
    }
  }
  for (auto& [index, user] : users) {
    std::erase_if(user.fields, [](const FieldPlan& f) { return f.before == f.after; });
    std::sort(user.fields.begin(), user.fields.end(),
              [](const FieldPlan& a, const FieldPlan& b) { return a.field < b.field; });
  }
  return users;
}

// Decides one field from the value it holds now, for an undo made afresh.
// `certain` says that the run made every change it recorded; a run cut
// short may not have, and a counter that still holds its old value then
// was never reset.
void decideField(FieldPlan& field, bool certain) {
  if (!isCounter(field.field)) {
    if (field.now == field.after) {
      field.kind = FieldPlan::Kind::Write;
      field.write = field.before;
    } else {
      field.kind = field.now == field.before ? FieldPlan::Kind::Already : FieldPlan::Kind::Left;
    }
    return;
  }
  if (!certain && field.now == field.before) {
    field.kind = FieldPlan::Kind::Already;
    return;
  }
  // What the board counted since the run: kept on top of the old value.
  const int64_t restored = int64_t{field.before} + (int64_t{field.now} - field.after);
  HostUserRecord probe;
  if (field.now < field.after || !setUserField(probe, field.field, restored)) {
    field.kind = FieldPlan::Kind::Left;
    return;
  }
  field.kind = FieldPlan::Kind::Write;
  field.write = static_cast<int32_t>(restored);
}

Refusal planUsers(Files& files, const UndoRecord& record, Plan& plan) {
  if (record.userChanges.empty()) return std::nullopt;
  if (!record.users) return "the record names no user file";
  const UsersFile& users = *record.users;
  const std::string shown = shownName(users.path);
  FileIdentity identity;
  if (int error = files.identify(users.path, identity))
    return shown + " cannot be found: " + runErrorLine(error, "open " + shown);
  if (identity != users.identity)
    return shown + " is not the file the run changed: it was replaced whole since";

  std::map<uint32_t, PlannedWrite> planned;
  if (record.undoStarted)
    for (const PlannedWrite& write : record.undoStarted->writes)
      planned[write.index * 16 + static_cast<uint32_t>(write.field)] = write;
  const bool certain = record.end && record.end->complete;

  RecordFile file(files, users.path, shown, kHostUserRecordSize, OpenMode::Read);
  for (auto& [index, user] : netUserChanges(record)) {
    if (user.fields.empty()) continue;
    if (index >= file.count())
      return shown + " holds " + std::to_string(file.count()) + " users, and the run changed user " +
             std::to_string(index + 1) + ": it was replaced whole since";
    const HostUserRecord now(file.read(index));
    if (now.name() != user.name)
      return "user " + std::to_string(index + 1) + " of " + shown + " is now \"" + now.name() +
             "\", and the run changed \"" + user.name + "\": the file was replaced whole since";
    for (FieldPlan& field : user.fields) {
      field.now = userFieldValue(now, field.field);
      if (!record.undoStarted) {
        decideField(field, certain);
        continue;
      }
      // An undo cut short and run again writes what it set out to write.
      auto write = planned.find(index * 16 + static_cast<uint32_t>(field.field));
      if (write == planned.end()) {
        field.kind = field.now == field.before ? FieldPlan::Kind::Already : FieldPlan::Kind::Left;
      } else if (field.now == write->second.write) {
        field.kind = FieldPlan::Kind::Already;
      } else if (field.now == write->second.read) {
        field.kind = FieldPlan::Kind::Write;
        field.write = write->second.write;
      } else {
        field.kind = FieldPlan::Kind::Left;
      }
    }
    plan.users.push_back(std::move(user));
  }
  file.close();
  return std::nullopt;
}

// --- members.dat

// members.dat as it was before the run: the file kept, cut to its old size
// (records the run appended go), with the changes the run made in place
// taken back off, last first.
std::string rebuildRoster(const UndoRecord& record, std::string kept) {
  kept.resize(std::min<size_t>(kept.size(), record.roster->before.size));
  for (auto entry = record.rosterChanges.rbegin(); entry != record.rosterChanges.rend(); ++entry) {
    for (auto change = entry->changes.rbegin(); change != entry->changes.rend(); ++change) {
      const uint64_t at = uint64_t{change->index} * kMemberRecordSize;
      if (at + kMemberRecordSize > kept.size()) continue;
      MemberRecord member(bytesOf(std::string_view(kept).substr(at, kMemberRecordSize)));
      if (rosterFieldValue(member, entry->field) != change->after) continue;
      setRosterField(member, entry->field, change->before);
      kept.replace(at, kMemberRecordSize, reinterpret_cast<const char*>(member.bytes().data()),
                   kMemberRecordSize);
    }
  }
  return kept;
}

Refusal planRoster(Files& files, const UndoRecord& record, Plan& plan) {
  if (!record.roster) return std::nullopt;
  const RosterKept& roster = *record.roster;
  const FileVersion now = fileVersion(files, kRosterName);
  const std::optional<FileVersion> atEnd = versionAtEnd(record, kRosterName);
  RosterPlan& step = plan.roster;
  if (now == roster.before) {
    // Put back already, by an undo cut short after it.
  } else if (atEnd && now != *atEnd) {
    return changedSince(kRosterName);
  } else if (!roster.before.exists) {
    step.kind = RosterPlan::Kind::Remove;
  } else {
    const std::string keptShown = shownName(roster.keptName);
    if (files.fileMissing(roster.keptName)) return keptShown + " is missing: members.dat cannot be put back";
    std::string rebuilt = rebuildRoster(record, readWhole(files, roster.keptName));
    if (rebuilt.size() != roster.before.size || crc32(rebuilt) != roster.before.crc)
      return keptShown + " does not give back members.dat as it was before the run: it was changed since";
    step.kind = RosterPlan::Kind::Write;
    step.content = std::move(rebuilt);
  }
  // Renames through m.dat cut short leave the roster there: the file kept.
  if (roster.before.exists && !roster.swapNameTaken && !files.fileMissing(kRosterSwapName) &&
      fileVersion(files, kRosterSwapName) == fileVersion(files, roster.keptName))
    step.removeSwap = true;
  return std::nullopt;
}

// --- members.bak, users.bak, Ratios.dat

Refusal planKept(Files& files, const UndoRecord& record, Plan& plan) {
  for (const KeptFile& kept : record.kept) {
    const FileVersion now = fileVersion(files, kept.name);
    const std::optional<FileVersion> atEnd = versionAtEnd(record, kept.name);
    KeptPlan step{&kept, KeptPlan::Kind::Nothing};
    if (kept.before.exists && fileVersion(files, kept.keptName) != kept.before)
      return shownName(kept.keptName) + " is missing or not what the run kept: " + kept.name +
             " cannot be put back";
    if (now == kept.before) {
      // As before the run: never changed, or put back already.
    } else if (atEnd && now != *atEnd) {
      return changedSince(kept.name);
    } else {
      step.kind = kept.before.exists ? KeptPlan::Kind::PutBack : KeptPlan::Kind::Remove;
    }
    plan.kept.push_back(step);
  }
  return std::nullopt;
}

// --- notice files

// Takes one change of the run back off `content` (nothing: no file), when
// the file still holds what the run wrote; says whether it could.
enum class Taken { Back, Already, Left };
Taken takeBack(const NoticeChange& change, std::optional<std::string>& content) {
  std::string& now = *content;
  const uint64_t offset = change.kind == NoticeChangeKind::Appended ? change.offset : 0;
  const bool holdsWritten = now.size() == offset + change.writtenSize &&
                            crc32(std::string_view(now).substr(offset)) == change.writtenCrc;
  switch (change.kind) {
    case NoticeChangeKind::Created:
      // Empty: made, and cut before its lines were written.
      if (!holdsWritten && !now.empty()) return Taken::Left;
      content.reset();
      return Taken::Back;
    case NoticeChangeKind::CreatedOver:
      if (now == change.before) return Taken::Already;
      if (!holdsWritten && !now.empty()) return Taken::Left;
      now = change.before;
      return Taken::Back;
    case NoticeChangeKind::Appended:
      if (now.size() == offset + change.before.size() &&
          now.compare(offset, std::string::npos, change.before) == 0)
        return Taken::Already;
      // The Ctrl-Z the append writes over was cut, and the lines were not
      // written: only the Ctrl-Z goes back.
      if (!holdsWritten && now.size() != offset) return Taken::Left;
      now.resize(offset);
      now += change.before;
      return Taken::Back;
  }
  return Taken::Left;
}

void planNotices(Files& files, std::span<const NoticeChange> notices, Plan& plan) {
  // The changes of each file, in the order made; a file can be written twice
  // in one run (two members of one user).
  std::vector<std::pair<std::string, std::vector<const NoticeChange*>>> byFile;
  for (const NoticeChange& change : notices) {
    auto known =
        std::find_if(byFile.begin(), byFile.end(), [&](const auto& f) { return f.first == change.path; });
    if (known == byFile.end()) {
      byFile.emplace_back(change.path, std::vector<const NoticeChange*>{&change});
    } else {
      known->second.push_back(&change);
    }
  }
  for (const auto& [path, changes] : byFile) {
    NoticePlan step;
    step.path = path;
    if (files.fileMissing(path)) {
      step.outcome = NoticePlan::Outcome::Gone;
      plan.notices.push_back(std::move(step));
      continue;
    }
    const std::string before = readWhole(files, path);
    std::optional<std::string> content = before;
    for (auto change = changes.rbegin(); change != changes.rend() && content; ++change) {
      if (takeBack(**change, content) == Taken::Left) {
        step.outcome = NoticePlan::Outcome::Left;
        content = before;
        break;
      }
    }
    if (!content) {
      step.kind = NoticePlan::Kind::Remove;
    } else if (*content == before) {
      step.kind = NoticePlan::Kind::Nothing;
    } else if (before.compare(0, content->size(), *content) == 0 && content->size() < before.size()) {
      step.kind = NoticePlan::Kind::Truncate;
      step.content = std::move(*content);
    } else {
      step.kind = NoticePlan::Kind::Rewrite;
      step.content = std::move(*content);
    }
    plan.notices.push_back(std::move(step));
  }
}

// --- making the changes

// Puts `content` in place of `name` whole: written aside, flushed, renamed
// over it.
void replaceWhole(Files& files, const std::string& name, const std::string& content) {
  const std::string place = "write " + shownName(name);
  std::unique_ptr<File> file;
  check(files.open(name, OpenMode::Replace, file), place);
  if (!content.empty()) check(file->writeAt(0, bytesOf(content)), place);
  check(file->sync(), place);
  check(file->close(), place);
}

void removeFile(Files& files, const std::string& name) {
  check(files.remove(name), "remove " + shownName(name));
  check(files.syncDirectory(name), "flush the directory of " + shownName(name));
}

// The record's own file, to which the undo adds its start and its end.
class RecordAppender {
 public:
  RecordAppender(Files& files, const UndoRecord& record)
      : name_(undoRecordName(record.header.sequence)), offset_(record.wholeSize) {
    check(files.open(name_, OpenMode::Update, file_), "open " + shownName(name_));
    // A cut tail goes first: it was never part of the record.
    if (record.fileSize > record.wholeSize)
      check(file_->truncate(record.wholeSize), "write " + shownName(name_));
  }
  ~RecordAppender() {
    if (file_) file_->close();
  }
  void append(const std::string& body) {
    const std::string bytes = frameEntry(body);
    check(file_->writeAt(offset_, bytesOf(bytes)), "write " + shownName(name_));
    offset_ += bytes.size();
    check(file_->sync(), "flush " + shownName(name_));
  }

 private:
  std::string name_;
  uint64_t offset_;
  std::unique_ptr<File> file_;
};

bool writesAny(const UserPlan& user) {
  return std::any_of(user.fields.begin(), user.fields.end(),
                     [](const FieldPlan& f) { return f.kind == FieldPlan::Kind::Write; });
}

// Patches the fields of `user` in his record's bytes; a field the board has
// changed since the undo looked is left after all.
void patchUser(UserPlan& user, std::span<uint8_t> bytes) {
  HostUserRecord current(bytes);
  for (FieldPlan& field : user.fields) {
    if (field.kind != FieldPlan::Kind::Write) continue;
    const int32_t value = userFieldValue(current, field.field);
    if (value == field.now) {
      setUserField(current, field.field, field.write);
    } else if (value != field.write) {
      field.kind = FieldPlan::Kind::Left;
      field.now = value;
    }
  }
  std::copy(current.bytes().begin(), current.bytes().end(), bytes.begin());
}

void logUser(ChangeLog& log, const UserPlan& user, UndoSummary& summary) {
  std::vector<RestoredField> restored;
  bool left = false;
  for (const FieldPlan& field : user.fields) {
    if (field.kind == FieldPlan::Kind::Left) {
      left = true;
      ++summary.fieldsLeft;
      log.write(userFieldLeftLine(LoggedUser{user.index, user.name}, userFieldName(field.field), field.now,
                                  field.after));
    } else if (field.kind == FieldPlan::Kind::Write) {
      restored.push_back(RestoredField{userFieldName(field.field), field.write,
                                       isCounter(field.field) ? int64_t{field.now} - field.after : 0});
    }
  }
  if (!restored.empty()) log.write(userRestoredLine(LoggedUser{user.index, user.name}, restored));
  if (!left) ++summary.usersRestored;
}

// Writes the planned fields, each run of neighbouring records read and
// written back in one call, and flushes users.dat once.
void applyUsers(Files& files, ChangeLog& log, const UndoRecord& record, Plan& plan, UndoSummary& summary) {
  std::unique_ptr<File> file;
  const std::string& path = record.users ? record.users->path : std::string();
  const std::string shown = shownName(path);
  std::vector<UserPlan>& users = plan.users;
  for (size_t first = 0; first < users.size();) {
    size_t end = first + 1;
    if (writesAny(users[first])) {
      while (end < users.size() && writesAny(users[end]) && users[end].index == users[end - 1].index + 1)
        ++end;
      if (!file) check(files.open(path, OpenMode::Update, file), "open " + shown);
      const uint64_t offset = uint64_t{users[first].index} * kHostUserRecordSize;
      std::vector<uint8_t> before((end - first) * kHostUserRecordSize);
      size_t got = 0;
      const std::string place = "write record " + std::to_string(users[first].index) + " of " + shown;
      check(file->readAt(offset, before, got), place);
      if (got != before.size()) throw RunError(kDiskReadError, place);
      std::vector<uint8_t> after = before;
      for (size_t i = first; i < end; ++i)
        patchUser(users[i], std::span(after).subspan((i - first) * kHostUserRecordSize, kHostUserRecordSize));
      check(file->overwriteAt(offset, after, before), place);
    }
    for (size_t i = first; i < end; ++i) logUser(log, users[i], summary);
    first = end;
  }
  if (file) {
    check(file->sync(), "flush " + shown);
    check(file->close(), "close " + shown);
  }
}

// Takes the notice changes back as planned; logs each file in `log`, when
// given.
void applyNotices(Files& files, ChangeLog* log, const Plan& plan, UndoSummary& summary) {
  const std::string* written = nullptr;
  for (const NoticePlan& step : plan.notices) {
    const std::string name = fileNameOf(step.path);
    switch (step.kind) {
      case NoticePlan::Kind::Nothing:
        break;
      case NoticePlan::Kind::Remove:
        check(files.remove(step.path), "remove " + shownName(step.path));
        break;
      case NoticePlan::Kind::Truncate: {
        std::unique_ptr<File> file;
        check(files.open(step.path, OpenMode::Update, file), "open " + shownName(step.path));
        check(file->truncate(step.content.size()), "write " + shownName(step.path));
        check(file->close(), "close " + shownName(step.path));
        break;
      }
      case NoticePlan::Kind::Rewrite:
        replaceWhole(files, step.path, step.content);
        break;
    }
    if (step.kind != NoticePlan::Kind::Nothing) written = &step.path;
    switch (step.outcome) {
      case NoticePlan::Outcome::Undone:
        ++summary.noticesUndone;
        if (log)
          log->write(step.kind == NoticePlan::Kind::Remove ? noticeRemovedLine(name)
                                                           : noticePutBackLine(name));
        break;
      case NoticePlan::Outcome::Left:
        ++summary.noticesLeft;
        if (log) log->write(noticeLeftLine(name));
        break;
      case NoticePlan::Outcome::Gone:
        if (log) log->write(noticeGoneLine(name));
        break;
    }
  }
  // One flush for them all, as the run made them.
  if (written) check(files.syncFileSystem(*written), "flush the notice files");
}

}  // namespace

void takeBackNotices(Files& files, std::span<const NoticeChange> notices) {
  Plan plan;
  planNotices(files, notices, plan);
  UndoSummary summary;
  applyNotices(files, nullptr, plan, summary);
}

UndoOutcome undoRun(Files& files, ChangeLog& log, const UndoRecord& record, const std::string& stamp) {
  UndoOutcome outcome;
  UndoSummary& summary = outcome.summary;
  summary.command = record.header.command;
  summary.stamp = record.header.stamp;

  // Everything is looked at before anything is changed.
  Plan plan;
  for (auto part : {planRoster, planKept, planUsers}) {
    if (Refusal refusal = part(files, record, plan)) {
      outcome.refusal = std::move(refusal);
      return outcome;
    }
  }
  planNotices(files, record.notices, plan);
  // Only a run cut short leaves one: a run that ended drops its own.
  if (!record.end) {
    std::vector<std::string> replaced;
    if (record.roster) replaced.push_back(kRosterName);
    for (const KeptFile& kept : record.kept) replaced.push_back(kept.name);
    for (const std::string& name : replaced)
      if (!files.fileMissing(name + kReplacementSuffix)) plan.leftovers.push_back(name + kReplacementSuffix);
  }

  RecordAppender appender(files, record);
  if (!record.undoStarted) {
    UndoStarted started{stamp, {}};
    for (const UserPlan& user : plan.users)
      for (const FieldPlan& field : user.fields)
        if (field.kind == FieldPlan::Kind::Write)
          started.writes.push_back(PlannedWrite{user.index, field.field, field.now, field.write});
    appender.append(encodeUndoStarted(started));
  }

  // The roster before the levels, the reverse of a run's order: a cut in
  // between leaves a member back on the roster with the level his
  // membership ends with, whom the next daily event expires again, never a
  // former member with a member's level, whom it would enrol afresh.
  switch (plan.roster.kind) {
    case RosterPlan::Kind::Nothing:
      break;
    case RosterPlan::Kind::Write:
      replaceWhole(files, kRosterName, plan.roster.content);
      ++summary.filesPutBack;
      log.write(
          filePutBackLine(kRosterName, static_cast<int64_t>(plan.roster.content.size() / kMemberRecordSize)));
      break;
    case RosterPlan::Kind::Remove:
      removeFile(files, kRosterName);
      ++summary.filesPutBack;
      log.write(fileRemovedLine(kRosterName));
      break;
  }
  if (plan.roster.removeSwap) {
    removeFile(files, kRosterSwapName);
    log.write(swapFileRemovedLine());
  }
  applyUsers(files, log, record, plan, summary);
  applyNotices(files, &log, plan, summary);
  for (const KeptPlan& step : plan.kept) {
    const std::string& name = step.kept->name;
    if (step.kind == KeptPlan::Kind::PutBack) {
      copyWholeFile(files, step.kept->keptName, name,
                    "copy " + shownName(step.kept->keptName) + " to " + shownName(name));
      log.write(filePutBackLine(name));
    } else if (step.kind == KeptPlan::Kind::Remove) {
      removeFile(files, name);
      log.write(fileRemovedLine(name));
    }
    if (step.kind != KeptPlan::Kind::Nothing) ++summary.filesPutBack;
  }
  for (const std::string& leftover : plan.leftovers) {
    removeFile(files, leftover);
    log.write(leftoverRemovedLine(leftover));
  }
  appender.append(encodeUndoFinished(UndoFinished{stamp, undoCounts(summary)}));
  return outcome;
}

}  // namespace vossik
