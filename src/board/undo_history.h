// The undo records in the undo folder, as `vossik --history` lists them, and
// the one `vossik --undo` takes: the newest run not undone yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/undo_record.h"

namespace vossik {

class Files;

// One record as read, with its number.
struct UndoHistoryEntry {
  uint32_t sequence;
  UndoRecordRead read;
};

// Every record in the undo folder, newest first. Throws RunError when the
// folder cannot be listed.
std::vector<UndoHistoryEntry> readUndoHistory(Files& files);

// The record an undo takes: the newest that is neither undone nor empty (a
// run cut before it changed anything). A damaged one is not passed over:
// the runs before it are undone only once it is, and so it refuses the
// undo. `refusal` is set then; neither is set when there is nothing to undo.
struct NextUndo {
  std::optional<UndoRecord> record;
  std::optional<std::string> refusal;
};
NextUndo findNextUndo(const std::vector<UndoHistoryEntry>& history);

// The listing: for each record its number, stamp, command and state (the
// next to undo, undone and when, cut short, damaged), then its summary
// line; or a line saying there is none.
std::vector<std::string> undoHistoryLines(const std::vector<UndoHistoryEntry>& history);

}  // namespace vossik
