// The "/1" command: a new roster from the host user file.
#pragma once

#include <vector>

#include "roster/enrolment.h"

namespace vossik {

struct RunContext;

// Replaces members.dat with every host user who is not excluded, whose level
// lies in members.cfg lines 6 and 7, and whose level has a membership group.
// Returns the members of the new roster.
std::vector<EnrolledMember> createRoster(RunContext& run);

}  // namespace vossik
