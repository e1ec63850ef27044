// What one run shares between start-up and its command: the platform
// services, the parameter, the date and time texts, the site values, the
// working tables and the notice templates.
#pragma once

#include <memory>
#include <string>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/notice_files.h"
#include "board/notice_templates.h"
#include "board/site_config.h"
#include "board/working_tables.h"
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
  SiteConfig site;

  std::unique_ptr<NoticeSlotTable> noticeSlots;
  std::unique_ptr<MemberTable> memberTable;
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
