// The "/4" command: re-finding every member in the host user file by name.
#pragma once

namespace vossik {

struct RunContext;

// One pass over the roster: each member found by exact name gets the index
// where his name now stands; the first member not found is removed (with
// every member of his name) and the pass ends. Sets run.verifyComplete when
// every member was found.
void verifyMembers(RunContext& run);

}  // namespace vossik
