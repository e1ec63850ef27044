// A files wrapper that keeps a journal of every change a run makes to the
// disk, and builds from it each state a power cut after any one change could
// leave, for tests to check rules on (every file whole, the roster present).
//
// The disk it stands for:
// - what a file's last flush (File::sync) covered is on the disk;
// - a replacement (OpenMode::Replace) is written as a new file, flushed when
//   closed, then renamed over the old name and its directory flushed;
// - each write and truncation of a file since its last flush may be there
//   or not, independently of the others; a write of one call is whole or
//   absent, the way a record written in one call lands in one sector run;
// - a change of names (a new file, a second name, a rename, an exchange, a
//   removal) is on the disk once its directory was flushed (Files::syncDirectory); of those since,
//   the disk holds the first few, in the order made, as a journalling file
//   system commits them;
// - a flush of the file system (Files::syncFileSystem) puts every change
//   made before it on the disk, names and data alike.
// An open file follows its content across renames, as a descriptor does, and
// two names of one file (a hard link) show the same content. A directory
// made is there at once, in every state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vossik::testing {

class CrashStateFiles : public Files {
 public:
  // `inner` does the work; `root` is the directory the run works in (the
  // root `inner` resolves names from), and states name files below it.
  CrashStateFiles(Files& inner, std::string root);
  ~CrashStateFiles() override;

  // From now on exchange answers kExchangeUnsupported, as a file system
  // without it does, and the run falls back to renames.
  void refuseExchange() { refuseExchange_ = true; }

  // One state the disk could hold after a cut.
  struct State {
    size_t operations;    // how many changes were made before the cut
    std::string variant;  // "flushed only", "all kept", or "random N"
    // Every file the run opened for writing, created, renamed or exchanged,
    // by its path below the root, with its content, or nothing when the
    // name is not there; every other file is as it was.
    std::map<std::string, std::optional<std::string>> files;
  };
  // For a cut after each change: the state with everything unflushed lost,
  // the one with all of it kept, and `randomChoices` states with a random
  // choice of it; a state already listed is not listed again.
  std::vector<State> crashStates(int randomChoices = 3, uint32_t seed = 1) const;
  // The changes made, one line each ("write members.bak at 139, 139
  // bytes"), to name a cut in a message.
  const std::vector<std::string>& journal() const { return journalLines_; }
  // Puts the state in `directory`: a copy of the root as it is now, with
  // the state's files written in or removed.
  void materialize(const State& state, const std::string& directory) const;
  // The content of `path` (below the root) in the state, or nothing when the
  // name is not there: the state's own, else the file as it is now, which
  // the run did not change.
  std::optional<std::string> contentIn(const State& state, const std::string& path) const;

  bool fileMissing(std::string_view name) override;
  int examine(std::string_view name, NameStatus& status) override;
  int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) override;
  // A replacement as open() records one; owners are not part of a state.
  int openReplacement(std::string_view name, std::string_view model, std::unique_ptr<File>& file) override;
  int rename(std::string_view from, std::string_view to) override;
  int exchange(std::string_view first, std::string_view second) override;
  int syncDirectory(std::string_view name) override;
  int syncFileSystem(std::string_view name) override;
  std::string hostPath(std::string_view name) override;
  int identify(std::string_view name, FileIdentity& identity) override;
  int makeDirectory(std::string_view name) override;
  int listDirectory(std::string_view name, std::vector<std::string>& entries) override;
  int link(std::string_view existing, std::string_view name) override;
  int remove(std::string_view name) override;

  // Called by the files this wrapper opens.
  void recordWrite(int content, const std::string& path, uint64_t offset, std::span<const uint8_t> bytes,
                   bool append);
  void recordSync(int content, const std::string& path);
  void recordTruncate(int content, const std::string& path, uint64_t size);
  // A replacement closed: its content takes the name, durably.
  void recordReplacement(int content, const std::string& path);

 private:
  enum class Kind { Write, Truncate, Sync, Link, Rename, Exchange, Remove, SyncDirectory, SyncFileSystem };
  struct Change {
    Kind kind;
    int content = -1;  // Write, Truncate, Sync, Link: which content
    uint64_t offset = 0;
    std::string bytes;
    std::string path, other;  // Link, Remove, Rename (from, to), Exchange; SyncDirectory: the directory
  };
  std::string relative(std::string_view name);
  // Opens `name` in `mode` by `openInner` and journals what the open does.
  int record(std::string_view name, OpenMode mode, std::unique_ptr<File>& file,
             const std::function<int(std::unique_ptr<File>&)>& openInner);
  static std::string directoryOf(const std::string& path);
  // The content under `path` now, taking it from the disk the first time.
  int contentAt(const std::string& path);
  void add(Change change, std::string line);
  // The state after the first `operations` changes, of which those in
  // `kept` reached the disk.
  State build(size_t operations, const std::vector<bool>& kept) const;

  Files& inner_;
  std::string root_;
  bool refuseExchange_ = false;
  std::vector<std::string> initialContent_;  // by content number
  std::vector<std::string> liveContent_;
  std::map<std::string, int> initialNames_;  // path -> content, -1 when absent
  std::map<std::string, int> liveNames_;
  std::set<std::string> changed_;  // the paths a State lists
  std::vector<Change> changes_;
  std::vector<std::string> journalLines_;
};

}  // namespace vossik::testing
