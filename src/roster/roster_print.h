// Printouts of the roster on the printer: one member, or every member with
// six to a page. Each print command is one printer job.
#pragma once

#include <cstdint>
#include <string>

namespace vossik {

class Console;
class Files;
class MemberRecord;
class Printer;

// The nine printed lines of a record, each ended by CR LF: eight lines of a
// label padded with full stops to 50 characters and the value right after
// it, then an empty line.
std::string memberPrintout(const MemberRecord& record, int64_t memberNumber);

// Prints `record` as member number `memberNumber` (no form feed), then puts
// the cursor at the top left. A printer failure ends the run (RunError).
void printMember(Printer& printer, Console& console, const MemberRecord& record, int64_t memberNumber);

// Prints every record of members.dat, opened anew, in order, with a form
// feed after every sixth. A file or printer failure ends the run (RunError).
void printAllMembers(Printer& printer, Files& files);

}  // namespace vossik
