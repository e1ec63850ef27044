// What the whole of one run shares between start-up and its command: the
// platform services, the parameter, the date and time texts, the site
// values, the notice templates start-up loaded, the log and the run's copy
// of the host user file. What a command works on (its tables, its files) is
// its own, made and dropped inside it and passed on explicitly.
#pragma once

#include <string>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/notice_templates.h"
#include "board/site_config.h"
#include "platform/platform.h"

namespace vossik {

struct RunContext {
  explicit RunContext(Platform& p)
      : platform(p),
        console(p.console),
        printer(p.printer),
        speaker(p.speaker),
        clock(p.clock),
        files(p.files),
        log(p.files),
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

  // Every change of the run, one line each, in vossik.log.
  ChangeLog log;
  // users.bak, taken before the run first changes the host user file; pass
  // it to every HostUserFile or bulk rewrite that may write the host user
  // file.
  HostUserBackup hostBackup;

  TemplateValues templateValues() const {
    return TemplateValues{runDateText, runTimeText, site.firstWarningDaysText, site.secondWarningDaysText};
  }
};

}  // namespace vossik
