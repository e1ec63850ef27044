// Enrolling users who newly qualify: the "/2" command and the end of the daily event.
#pragma once

#include <vector>

#include "roster/enrolment.h"

namespace vossik {

struct RunContext;

// Appends to members.dat every host user whose level has a membership group
// and who is neither a member nor listed in exclude.txt. Returns the members
// added.
std::vector<EnrolledMember> addNewMembers(RunContext& run);

}  // namespace vossik
