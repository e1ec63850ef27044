#include "roster/add_new_members.h"

#include "app/run_context.h"

namespace vossik {

void addNewMembers(RunContext&) {}

}  // namespace vossik
