/*
 * Returns four empty template slots, whatever arguments the call is given.
 */
#include "notice/notice_templates.h"

namespace vossik {

NoticeTemplates loadNoticeTemplates(Files&, const TemplateValues&, bool) { return {}; }

}  // namespace vossik
