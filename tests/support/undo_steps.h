// For tests of undo records: the steps a changing run makes, each said to
// the journal, committed, then made, as the commands make them; and the
// board's files as bytes, to compare a board with itself before a run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/host_user_record.h"
#include "board/member_record.h"
#include "board/undo_journal.h"
#include "platform/files.h"

namespace vossik::testing {

// Every file below `root` by its relative path, with its bytes; vossik.log
// and the undo folder left out (what an undo never puts back).
std::map<std::string, std::string> boardFiles(const std::string& root);
// The same with the undo folder.
std::map<std::string, std::string> allFiles(const std::string& root);
// Puts a state the files could be in below `root`: `base` (every other file
// removed, vossik.log aside), then `state` over it (a crash state's files, a
// file or its absence). Files are written over in place, so that users.dat
// keeps its identity, as under the board.
void putInPlace(const std::string& root, const std::map<std::string, std::string>& base,
                const std::map<std::string, std::optional<std::string>>& state = {});

// users.dat of the scratch board ("bbs\mwork\users.dat").
extern const char kBoardUsers[];

// Changes host user records in place: each edit's record is read, edited,
// and its changed fields said to the journal; users.bak is kept and made;
// then the records are written.
void changeUsers(Files& files, UndoJournal& journal,
                 const std::map<int64_t, std::function<void(HostUserRecord&)>>& edits);
// Sets one field of roster records in place.
void changeRoster(Files& files, UndoJournal& journal, RosterField field,
                  const std::map<int64_t, int16_t>& values);
// Appends records to members.dat.
void appendMembers(Files& files, UndoJournal& journal, const std::vector<MemberRecord>& members);
// Packs the marked records out (members.bak keeps the roster).
void packMarked(Files& files, UndoJournal& journal);
// Writes `text` to a notice file: created when missing (or, with
// `createOver`, made afresh over the file there), else appended to as DOS
// appends, over a Ctrl-Z near the end.
void writeNotice(Files& files, UndoJournal& journal, const std::string& path, const std::string& text,
                 bool createOver = false);
// Replaces a file of Vossik's directory whole.
void replaceFile(Files& files, UndoJournal& journal, const std::string& name, const std::string& content);

}  // namespace vossik::testing
