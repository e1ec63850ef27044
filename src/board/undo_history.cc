/*
 * Reads the undo records newest first and derives from that one list both the record to undo and
 * the printed history. The listing takes its "next to undo" mark from findNextUndo, so the two
 * agree on the run. Both rely on the order readUndoHistory gives: the search stops at the first
 * entry that decides it.
 */
#include "board/undo_history.h"

#include <algorithm>

namespace vossik {

std::vector<UndoHistoryEntry> readUndoHistory(Files& files) {
  std::vector<UndoHistoryEntry> history;
  std::vector<uint32_t> sequences = listUndoRecords(files);
  for (auto sequence = sequences.rbegin(); sequence != sequences.rend(); ++sequence)
    history.push_back(UndoHistoryEntry{*sequence, readUndoRecord(files, *sequence)});
  return history;
}

NextUndo findNextUndo(const std::vector<UndoHistoryEntry>& history) {
  NextUndo next;
  for (const UndoHistoryEntry& entry : history) {
    if (!entry.read.damage.empty()) {
      next.refusal = entry.read.damage;
      return next;
    }
    // Reached only with no damage, and `record` is dereferenced only after the empty test.
    if (entry.read.empty || entry.read.record->undone) continue;
    next.record = *entry.read.record;
    return next;
  }
  return next;
}

std::vector<std::string> undoHistoryLines(const std::vector<UndoHistoryEntry>& history) {
  std::vector<std::string> lines;
  std::optional<uint32_t> next;
  // If damage stops the search, `next` stays unset and older runs not undone read "can be undone
  // after the runs above".
  if (NextUndo found = findNextUndo(history); found.record) next = found.record->header.sequence;
  for (const UndoHistoryEntry& entry : history) {
    const std::string number = std::to_string(entry.sequence);
    // Number 42 gets four spaces before and two after, eight columns in all. Taking the max first
    // keeps the unsigned subtraction from wrapping past six digits.
    const std::string lead =
        std::string(std::max<size_t>(6, number.size()) - number.size(), ' ') + number + "  ";
    const std::string indent(lead.size(), ' ');
    if (!entry.read.damage.empty()) {
      lines.push_back(lead + "damaged, cannot be undone");
      lines.push_back(indent + entry.read.damage);
      continue;
    }
    if (entry.read.empty) {
      lines.push_back(lead + "cut before it changed anything: nothing to undo");
      continue;
    }
    const UndoRecord& record = *entry.read.record;
    std::string state;
    if (record.undone) {
      state = "undone " + record.undone->stamp;
    } else if (next == entry.sequence) {
      state = "next to undo";
    } else {
      state = "can be undone after the runs above";
    }
    std::string command = record.header.command;
    // The max makes resize pad short commands without cutting longer ones.
    command.resize(std::max<size_t>(command.size(), 5), ' ');
    lines.push_back(lead + record.header.stamp + "  " + command + "  " + state);
    if (!record.end) {
      lines.push_back(indent + "cut short, no summary: the undo puts back what it had changed");
    } else {
      lines.push_back(indent + record.end->summary);
    }
    if (record.undone) lines.push_back(indent + record.undone->summary);
  }
  if (lines.empty())
    lines.push_back("No undo records: no run has changed a file here since Vossik began keeping them.");
  return lines;
}

}  // namespace vossik
