/*
 * Looks at the board's directory, user file and display directory, and at who owns Vossik's own
 * files, and turns what is wrong into findings instead of ending the check. checkBoardFiles works
 * from the outside in: without the board's directory it looks no further, while a bad user file
 * still lets the display directory be checked. Paths keep the board's backslash form for the
 * messages and pass through files.hostPath before the host system is asked about them. checkOwners
 * takes nothing from checkBoardFiles, so neither needs the other to have run.
 */
#include "app/board_file_checks.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "board/activity_snapshot.h"
#include "board/change_log.h"
#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/notice_templates.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/site_config.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "util/text.h"

namespace vossik {

std::vector<HostUserRecord> checkBoardFiles(Findings& findings, Files& files, const std::string& bbsDirectory,
                                            const std::string& me) {
  std::vector<HostUserRecord> users;
  const std::string usersPath = hostUserPath(bbsDirectory);
  const std::string usersName = "users.dat";
  const std::optional<FileFacts> board = fileFacts(files.hostPath(bbsDirectory));
  if (!board || !board->directory) {
    findings.error(kSiteConfigName, 1,
                   "the board's directory " + bbsDirectory + (board ? " is no directory" : " is not there") +
                       ": runs end with run-time error 3; write the board's directory on line 1");
    // The user file's path and the display path are both built from this directory, so going on
    // would only report the same fault again under other names.
    return users;
  }
  const std::optional<FileFacts> userFile = fileFacts(files.hostPath(usersPath));
  if (!userFile || userFile->directory) {
    findings.error(usersName, 0,
                   usersPath + (userFile ? " is a directory" : " is not there") +
                       ": runs end with run-time error " + (userFile ? "5" : "2") +
                       "; check line 1 of members.cfg");
  } else {
    if (!userFile->writable)
      findings.error(usersName, 0,
                     usersPath + " may not be written by " + me +
                         ", who runs this check: the runs that change levels or counters end with run-time "
                         "error 5; run Vossik as the owner of the board's files");
    std::unique_ptr<File> file;
    uint64_t size = 0;
    if (files.open(usersPath, OpenMode::Read, file) == 0 && file->size(size) == 0) {
      // An empty file needs its own test: 0 % kHostUserRecordSize is 0, so it would otherwise pass
      // as whole records. With 256-byte records, 1000 bytes are three records and 232 bytes over,
      // which the second test catches.
      if (size == 0)
        findings.error(usersName, 0,
                       "is empty: every run that reads it ends with run-time error 100; restore the board's "
                       "user file");
      else if (size % kHostUserRecordSize != 0)
        findings.error(
            usersName, 0,
            "holds " + std::to_string(size) +
                " bytes, not a whole number of 256-byte records: runs "
                "end with run-time error 100 at its last record; restore it (users.bak holds the copy "
                "of the last run that changed it)");
    }
    // Tested on its own because the open can succeed and the size call still fail; the read below
    // opens the file afresh.
    if (file) file->close();
    // A file with a size fault has its finding already, so reading it too would report that fault
    // a second time.
    if (size > 0 && size % kHostUserRecordSize == 0)
      readAsRunsDo(findings, usersName, "the runs that read it end", [&] {
        HostUserFile host(files, bbsDirectory, OpenMode::Read);
        // Users are added one at a time, so when a run-time error stops the sweep, those read
        // before it stay in the vector and are still returned.
        sweepHostUsers(host, [&](int64_t, HostUserRecord& user) { users.push_back(user); });
        host.close();
      });
  }

  const std::string display = bbsDirectory + "\\display";
  const std::optional<FileFacts> displayFacts = fileFacts(files.hostPath(display));
  if (!displayFacts || !displayFacts->directory) {
    findings.error("display", 0,
                   display + (displayFacts ? " is no directory" : " is not there") +
                       ": the first notice ends the run with run-time error 3; make the board's display "
                       "directory");
    return users;
  }
  if (!displayFacts->writable)
    findings.error("display", 0,
                   display + " may not be written by " + me +
                       ", who runs this check: the first notice ends the run with run-time error 5");
  std::map<std::string, std::vector<std::string>> byCapitals;
  for (const std::string& name : directoryNames(files.hostPath(display))) {
    // Names are grouped by their capitals: 42.ans and 42.ANS both land under 42.ANS. Testing the
    // ending on the capitals lets 42.Ans count as well.
    const std::string capitals = upperCase(name);
    if (capitals.ends_with(".ANS") || capitals.ends_with(".BBS")) byCapitals[capitals].push_back(name);
  }
  for (auto& [capitals, names] : byCapitals) {
    if (names.size() < 2) continue;
    // Sorting frees the message from the order in which the directory lists its names, and makes
    // names.front() the first by byte value, where capitals come before small letters.
    std::sort(names.begin(), names.end());
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : " and ") + names[i];
    // A name wholly in capitals wins if there is one. For 42.ANS and 42.ans that is 42.ANS; for
    // 42.Ans and 42.ans there is none, so the first in order, 42.Ans, is named.
    const bool exact = std::find(names.begin(), names.end(), capitals) != names.end();
    findings.warning("display", 0,
                     list + " differ only in letter case: DOS sees one of them, Vossik adds notices to " +
                         (exact ? capitals : names.front()) + "; keep one");
  }
  return users;
}

void checkOwners(Findings& findings, Files& files, const std::string& me) {
  const uint32_t user = effectiveUser();
  const std::optional<FileFacts> here = fileFacts(files.hostPath("."));
  if (here && !here->writable)
    findings.error(".", 0,
                   "Vossik's directory may not be written by " + me +
                       ", who runs this check: runs cannot make members.bak, Ratios.dat or vossik.log "
                       "there (run-time error 5)");
  uint32_t owner = user;
  std::string who = me + ", who runs this check";
  if (user == 0) {
    // With the directory owned by root too, or its facts unknown, there is no ordinary user to
    // compare the files with, so no ownership finding is made.
    if (!here || here->owner == 0) return;
    owner = here->owner;
    who = userName(owner) + ", who owns Vossik's directory";
  }
  std::vector<std::string> names = {kSiteConfigName, kRatioSettingsFileName, kExcludeName,
                                    kRosterName,     kRosterBackupName,      kActivitySnapshotName,
                                    kChangeLogName,  kHostUserBackupName};
  // Each template set adds four names to the eight above, which makes sixteen files to look at.
  for (bool ratioSet : {false, true})
    for (int slot = 0; slot < 4; ++slot) names.push_back(templateFileNames(ratioSet)[slot]);
  for (const std::string& name : names) {
    // A file that is not there has no owner to compare, and its absence is no fault as far as
    // ownership goes.
    if (files.fileMissing(name)) continue;
    const std::optional<FileFacts> facts = fileFacts(files.hostPath(name));
    if (!facts || facts->owner == owner) continue;
    findings.warning(name, 0,
                     "belongs to " + userName(facts->owner) + ", not " + who + ": a run as " +
                         userName(owner) + " may not be able to change it; chown it to " + userName(owner));
  }
}

}  // namespace vossik
