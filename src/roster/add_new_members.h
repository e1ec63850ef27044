// Enrolling users who newly qualify: the "/2" command and the end of the daily event.
#pragma once

#include <vector>

#include "roster/enrolment.h"

namespace vossik {

struct RunContext;

// Appends to members.dat every host user whose level has a membership group
// and who is neither a member nor listed in exclude.txt. Returns the members
// added. The members are read from members.dat, or taken from `roster` when
// the caller holds the records members.dat holds (the daily event) and the
// file holds as many.
std::vector<EnrolledMember> addNewMembers(RunContext& run, const std::vector<MemberRecord>* roster = nullptr);

}  // namespace vossik
