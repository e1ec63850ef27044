// The "/4" command: re-finding every member in the host user file by name,
// and removing the members whose names are gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/member_record.h"

namespace vossik {

class Console;
struct RunContext;

// One change the verification made to the roster, in the order made.
struct VerifyChange {
  enum class Kind {
    Renumbered,  // the member's user number now says where his name stands
    NotFound,    // the member's name is not in the user file: removed
    SameName,    // removed with a member not found, whose name it has in some letter case
  };
  Kind kind;
  // The member's index in the roster as it stood at the change: members
  // removed before him no longer count.
  int64_t index;
  // Renumbered: the record as written; otherwise the record as it left.
  MemberRecord record;
  // Renumbered: the user number before the change.
  int16_t oldUserNumber = 0;
  // SameName: the index of the member not found, as the roster then stood.
  int64_t notFoundIndex = 0;
};

struct VerifyResult {
  std::vector<VerifyChange> changes;
  // No member is left on the roster, or none was there to begin with.
  bool rosterEmpty = false;
};

// Looks every member up in the host user file by his exact name. A member
// found gets the lowest index his name stands at (when it fits his 16-bit
// field). The first member not found is removed, with every member of his
// name in any letter case; the members after him are then numbered as the
// shorter roster numbers them, and the next member not found goes the same
// way, to the end of the roster. The roster left, and members.bak, are what
// a pass per removal would leave: members.bak holds the roster as it stood
// before the last removal. Marks and every other byte stay as they were.
// Each change goes to the log once it is on the disk.
//
// Draws what a pass per removal draws on the start-up box: the first
// message, each member not found below the box while the write that removes
// him is made, and the end the last pass leaves, which the caller clears. A
// failed file operation ends the run with its run-time error, the member
// being removed on the screen; members.dat is at every moment one whole
// roster: the old one, the one before the last removal, or the new one.
VerifyResult verifyMembers(RunContext& run);

// The messages of the verification: the first one, in yellow, leaving the
// text colour white; the same place blanked on blue; and a member not found,
// below the start-up box, leaving the background blue.
void showVerifying(Console& console);
void clearVerifying(Console& console);
void showNotFound(Console& console, const std::string& name);

}  // namespace vossik
