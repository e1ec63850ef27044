/*
 * Draws the closing message, then throws RunEnded with code 0, so control never returns.
 */
#include "screens/member_list_empty.h"

#include "platform/console.h"
#include "platform/run_error.h"

namespace vossik {

void showMemberListEmpty(Console& console) {
  console.clrScr();
  console.gotoXY(25, 10);
  console.write("Member List Empty");
  throw RunEnded(0);
}

}  // namespace vossik
