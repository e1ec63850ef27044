// The board's files in the states a power cut can leave (CrashStateFiles):
// every version of a roster or host user record a run can leave, and the
// rules that hold in every state, whatever the command.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "board/member_record.h"
#include "support/crash_files.h"
#include "support/temp_board.h"

namespace vossik::testing {

class BoardCuts {
 public:
  // Takes the board's record files as the run finds them.
  explicit BoardCuts(const TempBoard& board);
  // Takes the records the run left; call once it is done.
  void runDone(const TempBoard& board);

  // Checks what every cut must leave: members.dat there (or, where names
  // cannot be exchanged, the old roster under m.dat for a moment); it and
  // members.bak made of whole records the run can leave; users.dat of its
  // size, each record as before the run or after it; users.bak missing or
  // the file as before. `cut` names the state in messages. Returns whether
  // members.dat and users.dat are there for the caller's own checks.
  bool expectWhole(const CrashStateFiles& crash, const CrashStateFiles::State& state, bool exchange,
                   const std::string& cut) const;

  const std::string& usersBefore() const { return usersBefore_; }

 private:
  std::string usersBefore_;
  std::set<std::string> rosterRecords_;
  std::set<std::string> userRecords_;
};

// Record `index` of a roster file's bytes.
MemberRecord memberRecordAt(const std::string& roster, size_t index);
// Whether a roster file's bytes hold an unmarked record of `name`.
bool holdsMember(const std::string& roster, const std::string& name);
// The security level of record `index` of a host user file's bytes.
int hostLevelAt(const std::string& users, size_t index);

}  // namespace vossik::testing
