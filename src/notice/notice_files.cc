/*
 * Keeps notice slots in a vector that grows when a slot past its end is set.
 */
#include "notice/notice_files.h"

namespace vossik {

const NoticeSlot& NoticeSlotTable::at(size_t slot) const {
  static const NoticeSlot kUnused;
  return slot < slots_.size() ? slots_[slot] : kUnused;
}

void NoticeSlotTable::set(size_t slot, NoticeSlot entry) {
  // Setting slot 5 of an empty table makes six entries.
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  slots_[slot] = std::move(entry);
}

void writeNoticeFiles(Console&, Files&, const std::string&, const NoticeSlotTable&, const NoticeTemplates&) {}

}  // namespace vossik
