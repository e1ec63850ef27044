// The daily membership event: the run with no parameter.
#pragma once

#include <vector>

#include "board/notice_files.h"
#include "roster/days_left.h"
#include "roster/enrolment.h"

namespace vossik {

struct RunContext;

// What the event did, step by step.
struct DailyEventResult {
  CountdownResult countdown;
  std::vector<WrittenNotice> notices;
  std::vector<EnrolledMember> enrolled;
};

// Counts the members' days down, warns, expires and removes members, writes
// their notice files and enrols users who newly qualify.
DailyEventResult runDailyEvent(RunContext& run);

}  // namespace vossik
