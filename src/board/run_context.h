// What the whole of one run shares between start-up and its command: the
// platform services, the parameter, the date and time texts, the site
// values, the notice templates start-up loaded, the log and the run's copy
// of the host user file. What a command works on (its tables, its files) is
// its own, made and dropped inside it and passed on explicitly.
#pragma once

#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/notice_templates.h"
#include "board/site_config.h"
#include "board/undo_journal.h"
#include "platform/platform.h"

namespace vossik {

// What the command has done so far, kept up to date step by step: what the
// summary of a run ended by a run-time error says was done before it. Each
// command keeps the counts of its own summary.
struct RunDone {
  DailySummary daily;
  RatioSummary ratio;
  int64_t enrolled = 0;
  int64_t renumbered = 0;
  int64_t removed = 0;
  int64_t daysLeftChanged = 0;
  int64_t deleted = 0;
  int64_t levelChanges = 0;
  int64_t usersChanged = 0;
  // "/5": users whose level changed and whose notice files were not written.
  std::vector<LoggedUser> noticesNotWritten;
};

struct RunContext {
  explicit RunContext(Platform& p)
      : platform(p),
        console(p.console),
        printer(p.printer),
        speaker(p.speaker),
        clock(p.clock),
        files(p.files),
        log(p.files),
        journal(p.files, log),
        hostBackup(p.files, log) {}

  Platform& platform;
  Console& console;
  Printer& printer;
  Speaker& speaker;
  Clock& clock;
  Files& files;

  std::string firstParameter;
  std::string runDateText;
  std::string runTimeText;
  // Read at the start of every run.
  SiteConfig site;
  // Read once the run is prepared for a command (not for "/6" and "/7").
  WarningDays warningDays;
  // Loaded by start-up for the commands that write notices (and those that
  // load them all the same, as the board expects).
  NoticeTemplates templates;

  // False in a dry run, which keeps no undo record.
  bool keepsUndoRecord = true;
  RunDone done;

  // Every change of the run, one line each, in vossik.log.
  ChangeLog log;
  // The run's undo record: each step says what it is about to change and
  // commits that before it changes it (see undo_journal.h). Started only in
  // a real run; a dry run keeps none.
  UndoJournal journal;
  // users.bak, taken before the run first changes the host user file; pass
  // it to every HostUserFile or bulk rewrite that may write the host user
  // file.
  HostUserBackup hostBackup;

  TemplateValues templateValues() const {
    return TemplateValues{runDateText, runTimeText, site.firstWarningDaysText, site.secondWarningDaysText};
  }
};

}  // namespace vossik
