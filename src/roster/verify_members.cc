#include "roster/verify_members.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "util/colours.h"
#include "util/text.h"

namespace vossik {

namespace {

// Every host user's name, as stored (letter case kept), cut to the 30
// characters a member name holds, with the lowest index it stands at: the
// user a scan of the file from its start would meet first.
using UserNameList = std::unordered_map<std::string, int64_t>;

UserNameList readUserNames(Files& files, const std::string& bbsDirectory) {
  UserNameList names;
  HostUserFile users(files, bbsDirectory, OpenMode::Read);
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& record) {
    names.try_emplace(capLength(record.name(), MemberRecord::kNameLength), index);
  });
  users.close();
  return names;
}

// Which roster positions are removed, counted below any position in
// logarithmic time (a Fenwick tree), so that numbering members as the
// shortened roster numbers them stays cheap however many are removed.
class RemovedPositions {
 public:
  explicit RemovedPositions(size_t count) : tree_(count + 1, 0) {}
  void add(size_t position) {
    for (size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  int64_t below(size_t position) const {
    int64_t count = 0;
    for (size_t i = position; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return count;
  }

 private:
  std::vector<int64_t> tree_;
};

// The verification worked out in memory before a byte is written.
struct Outcome {
  VerifyResult result;
  // Every record as last set: found members carry their new numbers.
  std::vector<MemberRecord> written;
  std::vector<MemberRecord> survivors;
  // The roster as the last removal found it: the members before the last
  // member not found renumbered, those after him as they were. Kept only
  // when there were two removals or more; after one it is the file itself,
  // renumbered in place.
  std::vector<MemberRecord> beforeLastRemoval;
  size_t removals = 0;
  size_t lastNotFound = 0;  // roster position of the last member not found
  // result.changes before this one are those of the roster before the last
  // removal.
  size_t lastRemovalChange = 0;
};

Outcome workOut(const std::vector<MemberRecord>& roster, const UserNameList& names) {
  const size_t count = roster.size();
  Outcome out;
  out.written = roster;
  std::vector<VerifyChange>& changes = out.result.changes;
  // The positions of each name in capitals, in roster order.
  std::unordered_map<std::string, std::vector<size_t>> namesakes;
  for (size_t position = 0; position < count; ++position)
    namesakes[upperCase(roster[position].name())].push_back(position);
  // For each position, the removal that took it, counted from 1; 0 for a
  // survivor.
  std::vector<size_t> removedBy(count, 0);
  RemovedPositions removed(count);

  for (size_t position = 0; position < count; ++position) {
    if (removedBy[position] != 0) continue;
    MemberRecord& member = out.written[position];
    const int64_t index = static_cast<int64_t>(position) - removed.below(position);
    auto found = names.find(member.name());
    if (found != names.end() && found->second <= kHighestMemberUserIndex) {
      const int16_t before = member.userNumber();
      member.setUserNumber(static_cast<int16_t>(found->second));
      if (member.userNumber() != before)
        changes.push_back(VerifyChange{VerifyChange::Kind::Renumbered, index, member, before});
      continue;
    }
    // Every member of the name goes, in any letter case: those before him
    // as renumbered, those after him as they were.
    ++out.removals;
    out.lastNotFound = position;
    out.lastRemovalChange = changes.size();
    const std::vector<size_t>& gone = namesakes[upperCase(member.name())];
    for (size_t other : gone) {
      VerifyChange::Kind kind =
          other == position ? VerifyChange::Kind::NotFound : VerifyChange::Kind::SameName;
      changes.push_back(VerifyChange{kind, static_cast<int64_t>(other) - removed.below(other),
                                     out.written[other], 0, index});
    }
    for (size_t other : gone) {
      removedBy[other] = out.removals;
      removed.add(other);
    }
  }
  if (out.removals == 0) out.lastRemovalChange = changes.size();

  for (size_t position = 0; position < count; ++position) {
    if (removedBy[position] == 0) out.survivors.push_back(out.written[position]);
    bool inLastRoster = removedBy[position] == 0 || removedBy[position] == out.removals;
    if (out.removals >= 2 && inLastRoster)
      out.beforeLastRemoval.push_back(position < out.lastNotFound ? out.written[position] : roster[position]);
  }
  out.result.rosterEmpty = out.survivors.empty();
  return out;
}

std::string logLine(const VerifyChange& change) {
  const RemovedMember gone{change.index, change.record, PackCause::Name};
  switch (change.kind) {
    case VerifyChange::Kind::Renumbered:
      return userNumberChangeLine(
          LoggedMember{change.index, LoggedUser{change.oldUserNumber, change.record.name()}},
          change.record.userNumber());
    case VerifyChange::Kind::NotFound:
      return removalLine(gone, RemovalReason::NotFound);
    case VerifyChange::Kind::SameName:
      break;
  }
  return removalLine(gone, RemovalReason::SameNameAsNotFound, change.notFoundIndex);
}

// Counts the changes from `from` to `to` as done.
void countDone(RunDone& done, const std::vector<VerifyChange>& changes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    ++(changes[i].kind == VerifyChange::Kind::Renumbered ? done.renumbered : done.removed);
}

void logChanges(ChangeLog& log, const std::vector<VerifyChange>& changes, size_t from, size_t to) {
  LogStep step(log);
  for (size_t i = from; i < to; ++i) log.write(logLine(changes[i]));
}

// Blanks the two rows below the start-up box where a member not found is
// shown, in the current text colour.
void blankBelowBox(Console& console) {
  console.textBackground(kBlack);
  console.gotoXY(33, 18);
  console.write(std::string(27, ' '));
  console.gotoXY(33, 19);
  console.write(std::string(28, ' '));
}

// The screen of the members not found, drawn as a pass per removal draws
// it: each removal is shown below the box while the write that makes it is
// made (so that a write that fails leaves it on the screen), then blanked
// again (the blanks on row 19 stop short of the longest names, whose last
// letters stay), and the next pass shows the first message once more, on
// black.
class RemovalScreen {
 public:
  RemovalScreen(Console& console, const std::vector<VerifyChange>& changes) : console_(console) {
    for (const VerifyChange& change : changes)
      if (change.kind == VerifyChange::Kind::NotFound) names_.push_back(change.record.name());
  }
  // Shows the removals up to and including the `through`-th (counted from
  // 1), each blanked as the next is shown, the last left standing.
  void showThrough(size_t through) {
    for (; shown_ < through; ++shown_) {
      if (shown_ > 0) endRemoval();
      showNotFound(console_, names_[shown_]);
    }
  }
  // Blanks the removal standing, once its write is made.
  void endRemoval() {
    blankBelowBox(console_);
    showVerifying(console_);
  }

 private:
  Console& console_;
  std::vector<std::string> names_;
  size_t shown_ = 0;
};

}  // namespace

VerifyResult verifyMembers(RunContext& run) {
  Console& console = run.console;
  showVerifying(console);
  const UserNameList names = readUserNames(run.files, run.site.bbsDirectory);

  RosterFile roster(run.files, OpenMode::Update);
  std::vector<MemberRecord> records;
  records.reserve(static_cast<size_t>(roster.count()));
  for (int64_t index = 0; !roster.atEnd(); ++index) records.push_back(roster.read(index));
  Outcome out = workOut(records, names);
  const std::vector<VerifyChange>& changes = out.result.changes;
  RemovalScreen screen(console, changes);

  // What changes goes to the undo record first: the numbers written in
  // place, and members.bak, put aside whole by each removal.
  const size_t inPlace = out.removals == 0 ? records.size() : out.removals == 1 ? out.lastNotFound : 0;
  std::vector<RosterChange> numbers;
  for (size_t position = 0; position < inPlace; ++position)
    if (out.written[position].userNumber() != records[position].userNumber())
      numbers.push_back(RosterChange{static_cast<uint32_t>(position), records[position].userNumber(),
                                     out.written[position].userNumber()});
  run.journal.rosterChanges(RosterField::UserNumber, numbers);
  if (out.removals > 0) {
    run.journal.rosterReplaced();
    run.journal.keepFile(kRosterBackupName);
  }
  run.journal.commit();

  // First the roster as the last removal found it, then the survivors in
  // its place, each swapped in whole: members.dat never holds anything
  // else, and members.bak ends with the roster before the last removal.
  if (out.removals <= 1) {
    // Every member found before the first one missing (all of them, when
    // none is) gets his number in place; a record whose number stays is
    // not written again, its bytes being the same.
    const size_t renumbered = out.removals == 0 ? records.size() : out.lastNotFound;
    for (size_t position = 0; position < renumbered; ++position) {
      if (out.written[position] == records[position]) continue;
      roster.current() = out.written[position];
      roster.write(static_cast<int64_t>(position), records[position]);
    }
    roster.close();
  } else {
    roster.close();
    screen.showThrough(out.removals - 1);
    replaceRoster(run.files, out.beforeLastRemoval);
  }
  logChanges(run.log, changes, 0, out.lastRemovalChange);
  countDone(run.done, changes, 0, out.lastRemovalChange);
  if (out.removals > 0) {
    screen.showThrough(out.removals);
    replaceRoster(run.files, out.survivors);
    screen.endRemoval();
    logChanges(run.log, changes, out.lastRemovalChange, changes.size());
    countDone(run.done, changes, out.lastRemovalChange, changes.size());
  }
  // The pass that finds everyone blanks the first message, unless nobody is
  // left to find.
  if (!out.result.rosterEmpty) {
    clearVerifying(console);
    blankBelowBox(console);
  }
  return std::move(out.result);
}

void showVerifying(Console& console) {
  console.gotoXY(22, 11);
  console.textColor(kYellow);
  console.write("Verifying Member Numbers, Please Wait");
  console.textColor(kWhite);
}

void clearVerifying(Console& console) {
  console.textBackground(kBlue);
  console.gotoXY(22, 11);
  console.write(std::string(40, ' '));
}

void showNotFound(Console& console, const std::string& name) {
  console.textBackground(kBlack);
  console.textColor(kLightRed);
  console.gotoXY(33, 18);
  console.write("Deleting member: ");
  console.gotoXY(33, 19);
  console.write(std::string(27, ' '));
  console.textColor(kBlink + kLightCyan);
  console.gotoXY(33, 19);
  console.writeData(name);
  console.textBackground(kBlue);
}

}  // namespace vossik
