/*
 * Wraps a Files object, passes calls on to it and keeps a journal of the changes that succeeded,
 * from which it builds the states a power cut can leave. Contents are numbered apart from the
 * names that point to them, because data and directory entries are flushed separately. Writes,
 * truncations and file flushes are recorded by content, renames and removals by name.
 * crashStates() replays the journal up to each cut with some unflushed changes dropped, and
 * materialize() lays one such state out as a directory.
 */
#include "support/crash_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vossik::testing {

namespace {

// A file that can't be opened gives an empty string, so callers test for a regular file first;
// otherwise a missing file would look like an empty one.
std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Hands each operation to the inner file and records a change only when that returned 0, so a
// failed call adds nothing to the journal. It holds a content number, so writes after a rename
// still reach the right bytes. The owner is held by reference and must outlive the file.
class CrashFile : public File {
 public:
  // A replacement (`replacing`) takes the path's name when it is closed.
  CrashFile(CrashStateFiles& owner, int content, std::string path, bool append, bool replacing,
            std::unique_ptr<File> inner)
      : owner_(owner),
        content_(content),
        path_(std::move(path)),
        append_(append),
        replacing_(replacing),
        inner_(std::move(inner)) {}

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    return inner_->readAt(offset, buffer, got);
  }
  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    int error = inner_->writeAt(offset, bytes);
    if (error == 0) owner_.recordWrite(content_, path_, offset, bytes, append_);
    return error;
  }
  int overwriteAt(uint64_t offset, std::span<const uint8_t> bytes,
                  std::span<const uint8_t> previous) override {
    int error = inner_->overwriteAt(offset, bytes, previous);
    if (error == 0) owner_.recordWrite(content_, path_, offset, bytes, append_);
    return error;
  }
  int size(uint64_t& bytes) override { return inner_->size(bytes); }
  int truncate(uint64_t bytes) override {
    int error = inner_->truncate(bytes);
    if (error == 0) owner_.recordTruncate(content_, path_, bytes);
    return error;
  }
  int sync() override {
    int error = inner_->sync();
    if (error == 0) owner_.recordSync(content_, path_);
    return error;
  }
  int tryLock(bool& acquired) override { return inner_->tryLock(acquired); }
  // A replacement that is never closed, or whose close fails, gets no name and so shows up in no
  // state.
  int close() override {
    int error = inner_->close();
    if (error == 0 && replacing_) owner_.recordReplacement(content_, path_);
    return error;
  }

 private:
  CrashStateFiles& owner_;
  int content_;
  std::string path_;
  bool append_;
  bool replacing_;
  std::unique_ptr<File> inner_;
};

}  // namespace

CrashStateFiles::CrashStateFiles(Files& inner, std::string root) : inner_(inner), root_(std::move(root)) {}

CrashStateFiles::~CrashStateFiles() = default;

// Gives the path that keys the maps here: with root /r, /r/bbs/users.dat becomes bbs/users.dat. A
// path outside the root stays absolute, which contentAt() and materialize() tell by the leading
// slash.
std::string CrashStateFiles::relative(std::string_view name) {
  std::string path = inner_.hostPath(name);
  const std::string prefix = root_ + "/";
  if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
  return path;
}

// bbs/mwork/users.dat gives bbs/mwork. A file right in the root gives an empty string, which
// journal lines print as a dot.
std::string CrashStateFiles::directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Returns the number of the content a path has now, or -1 if no file is there. The first call for
// a path also reads the file from disk as its state before the run, so an operation must call this
// before it changes anything.
int CrashStateFiles::contentAt(const std::string& path) {
  if (initialNames_.find(path) == initialNames_.end()) {
    std::string host = path.starts_with('/') ? path : root_ + "/" + path;
    int content = -1;
    if (std::filesystem::is_regular_file(host)) {
      content = static_cast<int>(initialContent_.size());
      initialContent_.push_back(readHostFile(host));
      liveContent_.push_back(initialContent_.back());
    }
    initialNames_[path] = content;
    liveNames_[path] = content;
  }
  return liveNames_[path];
}

// Keeps the two lists in step: line i of the journal describes change i.
void CrashStateFiles::add(Change change, std::string line) {
  changes_.push_back(std::move(change));
  journalLines_.push_back(std::move(line));
}

bool CrashStateFiles::fileMissing(std::string_view name) {
  return inner_.fileMissing(name);
}

int CrashStateFiles::examine(std::string_view name, NameStatus& status) {
  return inner_.examine(name, status);
}

int CrashStateFiles::open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) {
  return record(name, mode, file,
                [&](std::unique_ptr<File>& opened) { return inner_.open(name, mode, opened); });
}

int CrashStateFiles::openReplacement(std::string_view name, std::string_view model,
                                     std::unique_ptr<File>& file) {
  return record(name, OpenMode::Replace, file,
                [&](std::unique_ptr<File>& opened) { return inner_.openReplacement(name, model, opened); });
}

// Serves both ways of opening. The old content is captured first, then the inner open runs, and
// only its success is journalled.
int CrashStateFiles::record(std::string_view name, OpenMode mode, std::unique_ptr<File>& file,
                            const std::function<int(std::unique_ptr<File>&)>& openInner) {
  const std::string path = relative(name);
  int content = contentAt(path);  // before a truncation
  std::unique_ptr<File> opened;
  if (int error = openInner(opened)) return error;
  // Paths that are only read stay out of the states; contentIn() takes them from the disk.
  if (mode != OpenMode::Read) changed_.insert(path);
  if (mode == OpenMode::Replace) {
    // A new content, which takes the name only when the file is closed.
    content = static_cast<int>(initialContent_.size());
    initialContent_.emplace_back();
    liveContent_.emplace_back();
    // The path with the tilde is only a label here: build() finds data changes by content number,
    // so the old file keeps its name and bytes until the close.
    add(Change{Kind::Truncate, content, 0, {}, path + "~", {}}, "begin a replacement of " + path);
  } else if (mode == OpenMode::Create && content < 0) {
    // A new file is a change of name, which a cut can lose until the directory is flushed.
    // Creating over an existing file is a change of data, settled by a flush of the content.
    content = static_cast<int>(initialContent_.size());
    initialContent_.emplace_back();
    liveContent_.emplace_back();
    liveNames_[path] = content;
    add(Change{Kind::Link, content, 0, {}, path, {}}, "create " + path);
  } else if (mode == OpenMode::Create) {
    liveContent_[static_cast<size_t>(content)].clear();
    add(Change{Kind::Truncate, content, 0, {}, path, {}}, "truncate " + path);
  }
  if (content < 0) throw std::logic_error("opened " + path + ", which was not there before");
  file = std::make_unique<CrashFile>(*this, content, path, mode == OpenMode::Append,
                                     mode == OpenMode::Replace, std::move(opened));
  return 0;
}

// Keeps the live bytes up to date, as their length gives the place of an append: with 10 bytes
// there, the journal gets offset 10 whatever was passed. A write past the end fills the gap with
// zeros, as in build().
void CrashStateFiles::recordWrite(int content, const std::string& path, uint64_t offset,
                                  std::span<const uint8_t> bytes, bool append) {
  std::string& live = liveContent_[static_cast<size_t>(content)];
  if (append) offset = live.size();
  std::string data(bytes.begin(), bytes.end());
  if (live.size() < offset + data.size()) live.resize(offset + data.size(), '\0');
  live.replace(offset, data.size(), data);
  add(Change{Kind::Write, content, offset, std::move(data), path, {}},
      "write " + path + " at " + std::to_string(offset) + ", " + std::to_string(bytes.size()) + " bytes");
}

void CrashStateFiles::recordSync(int content, const std::string& path) {
  add(Change{Kind::Sync, content, 0, {}, path, {}}, "flush " + path);
}

void CrashStateFiles::recordTruncate(int content, const std::string& path, uint64_t size) {
  std::string& live = liveContent_[static_cast<size_t>(content)];
  if (live.size() > size) live.resize(size);
  // The new size travels in the offset field, where build() reads it.
  add(Change{Kind::Truncate, content, size, {}, path, {}}, "cut " + path + " to " + std::to_string(size));
}

void CrashStateFiles::recordReplacement(int content, const std::string& path) {
  // The file system flushes the new content, renames it over the old name
  // and flushes the directory: one step each.
  add(Change{Kind::Sync, content, 0, {}, path, {}}, "flush the replacement of " + path);
  liveNames_[path] = content;
  add(Change{Kind::Link, content, 0, {}, path, {}}, "rename the replacement over " + path);
  add(Change{Kind::SyncDirectory, -1, 0, {}, directoryOf(path), {}},
      "flush the directory " + (directoryOf(path).empty() ? std::string(".") : directoryOf(path)));
}

// Both paths are looked up while the disk still shows the old state. They must share a directory,
// since crashStates() files the change under the directory of the first path only.
int CrashStateFiles::rename(std::string_view from, std::string_view to) {
  const std::string source = relative(from), target = relative(to);
  if (directoryOf(source) != directoryOf(target)) throw std::logic_error("rename across directories");
  contentAt(source);
  contentAt(target);
  if (int error = inner_.rename(from, to)) return error;
  changed_.insert(source);
  changed_.insert(target);
  // The target's old content loses its name but keeps its number, so a state in which the rename
  // was lost can still show it.
  liveNames_[target] = liveNames_[source];
  liveNames_[source] = -1;
  add(Change{Kind::Rename, -1, 0, {}, source, target}, "rename " + source + " to " + target);
  return 0;
}

// The refusal comes before any lookup or record, so the journal shows only what the caller does
// instead.
int CrashStateFiles::exchange(std::string_view first, std::string_view second) {
  if (refuseExchange_) return kExchangeUnsupported;
  const std::string one = relative(first), other = relative(second);
  if (directoryOf(one) != directoryOf(other)) throw std::logic_error("exchange across directories");
  contentAt(one);
  contentAt(other);
  if (int error = inner_.exchange(first, second)) return error;
  changed_.insert(one);
  changed_.insert(other);
  std::swap(liveNames_[one], liveNames_[other]);
  add(Change{Kind::Exchange, -1, 0, {}, one, other}, "exchange " + one + " and " + other);
  return 0;
}

// Takes a name inside the directory, not the directory's own: bbs/users.dat flushes bbs.
int CrashStateFiles::syncDirectory(std::string_view name) {
  if (int error = inner_.syncDirectory(name)) return error;
  const std::string directory = directoryOf(relative(name));
  add(Change{Kind::SyncDirectory, -1, 0, {}, directory, {}},
      "flush the directory " + (directory.empty() ? std::string(".") : directory));
  return 0;
}

int CrashStateFiles::syncFileSystem(std::string_view name) {
  if (int error = inner_.syncFileSystem(name)) return error;
  add(Change{Kind::SyncFileSystem, -1, 0, {}, {}, {}}, "flush the file system");
  return 0;
}

std::string CrashStateFiles::hostPath(std::string_view name) {
  return inner_.hostPath(name);
}

int CrashStateFiles::identify(std::string_view name, FileIdentity& identity) {
  return inner_.identify(name, identity);
}

// Not journalled; materialize() makes the directories its files need.
int CrashStateFiles::makeDirectory(std::string_view name) {
  return inner_.makeDirectory(name);
}

int CrashStateFiles::listDirectory(std::string_view name, std::vector<std::string>& entries) {
  return inner_.listDirectory(name, entries);
}

// Both names now share one content number, so bytes written through one show under the other.
int CrashStateFiles::link(std::string_view existing, std::string_view name) {
  const std::string source = relative(existing), target = relative(name);
  const int content = contentAt(source);
  contentAt(target);
  if (int error = inner_.link(existing, name)) return error;
  changed_.insert(target);
  liveNames_[target] = content;
  add(Change{Kind::Link, content, 0, {}, target, {}}, "link " + source + " as " + target);
  return 0;
}

int CrashStateFiles::remove(std::string_view name) {
  const std::string path = relative(name);
  contentAt(path);
  if (int error = inner_.remove(name)) return error;
  changed_.insert(path);
  // Only the name goes. The bytes stay, so a state that lost the removal can bring the file back.
  liveNames_[path] = -1;
  add(Change{Kind::Remove, -1, 0, {}, path, {}}, "remove " + path);
  return 0;
}

// Replays the first `operations` changes on the files as they were before the run, skipping those
// whose `kept` entry is false; `kept` needs an entry for each. Names are settled first, then each
// path gets the bytes of the content it ended up with.
CrashStateFiles::State CrashStateFiles::build(size_t operations, const std::vector<bool>& kept) const {
  std::map<std::string, int> names = initialNames_;
  for (size_t j = 0; j < operations; ++j) {
    const Change& change = changes_[j];
    if (!kept[j]) continue;
    if (change.kind == Kind::Link) names[change.path] = change.content;
    if (change.kind == Kind::Rename) {
      names[change.other] = names[change.path];
      names[change.path] = -1;
    }
    if (change.kind == Kind::Exchange) std::swap(names[change.path], names[change.other]);
    if (change.kind == Kind::Remove) names[change.path] = -1;
  }
  State state{operations, {}, {}};
  // Covers the whole run, so a path first changed after the cut is listed too, as it was before
  // the run.
  for (const std::string& path : changed_) {
    const int content = names[path];
    if (content < 0) {
      state.files[path] = std::nullopt;
      continue;
    }
    std::string bytes = initialContent_[static_cast<size_t>(content)];
    for (size_t j = 0; j < operations; ++j) {
      const Change& change = changes_[j];
      if (!kept[j] || change.content != content) continue;
      if (change.kind == Kind::Truncate && bytes.size() > change.offset) bytes.resize(change.offset);
      if (change.kind != Kind::Write) continue;
      // A kept write may follow a lost one: 4 bytes at offset 4 of an empty file give 4 zeros,
      // then those 4 bytes.
      if (bytes.size() < change.offset + change.bytes.size())
        bytes.resize(change.offset + change.bytes.size(), '\0');
      bytes.replace(change.offset, change.bytes.size(), change.bytes);
    }
    state.files[path] = std::move(bytes);
  }
  return state;
}

// Cuts the run after each change in turn and offers the flushed changes alone, all changes, and
// `randomChoices` mixes in between. The same journal and seed give the same states.
std::vector<CrashStateFiles::State> CrashStateFiles::crashStates(int randomChoices, uint32_t seed) const {
  std::vector<State> states;
  std::set<std::map<std::string, std::optional<std::string>>> seen;
  std::mt19937 random(seed);
  for (size_t operations = 1; operations <= changes_.size(); ++operations) {
    // For each content and directory, one past its last flush before the cut.
    // A flush of the file system counts as a flush of every content and
    // directory.
    std::map<int, size_t> flushed;
    std::map<std::string, size_t> directoryFlushed;
    size_t allFlushed = 0;
    for (size_t j = 0; j < operations; ++j) {
      if (changes_[j].kind == Kind::Sync) flushed[changes_[j].content] = j + 1;
      if (changes_[j].kind == Kind::SyncDirectory) directoryFlushed[changes_[j].path] = j + 1;
      if (changes_[j].kind == Kind::SyncFileSystem) allFlushed = j + 1;
    }
    // Starts with every change certain; the loop below clears those a cut can lose. Flushes stay
    // set, which build() ignores.
    std::vector<bool> certain(operations, true);
    std::vector<size_t> unflushedData;
    std::map<std::string, std::vector<size_t>> unflushedNames;  // by directory, in order
    for (size_t j = 0; j < operations; ++j) {
      const Change& change = changes_[j];
      switch (change.kind) {
        case Kind::Write:
        case Kind::Truncate:
          // With a write at 0, its flush at 1 and a write at 2, the flushed mark is 2. The first
          // write gives 1 and is certain; the second gives 3 and can be lost.
          if (j + 1 >= std::max(flushed[change.content], allFlushed)) {
            certain[j] = false;
            unflushedData.push_back(j);
          }
          break;
        case Kind::Link:
        case Kind::Rename:
        case Kind::Exchange:
        case Kind::Remove:
          // Only a flush of the directory or the file system settles a name; flushing the file's
          // data does not.
          if (j + 1 >= std::max(directoryFlushed[directoryOf(change.path)], allFlushed)) {
            certain[j] = false;
            unflushedNames[directoryOf(change.path)].push_back(j);
          }
          break;
        case Kind::Sync:
        case Kind::SyncDirectory:
        case Kind::SyncFileSystem:
          break;
      }
    }
    // Drops a state whose files equal an earlier one's, even from another cut; the first to reach
    // it gives the label.
    auto offer = [&](const std::vector<bool>& kept, std::string variant) {
      State state = build(operations, kept);
      if (!seen.insert(state.files).second) return;
      state.variant = std::move(variant);
      states.push_back(std::move(state));
    };
    offer(certain, "flushed only");
    offer(std::vector<bool>(operations, true), "all kept");
    for (int choice = 1; choice <= randomChoices; ++choice) {
      std::vector<bool> kept = certain;
      // Each data change is kept or lost by itself, so a later write can survive an earlier one.
      for (size_t j : unflushedData) kept[j] = (random() & 1) != 0;
      for (const auto& [directory, pending] : unflushedNames) {
        // Names in a directory survive in order up to a random point. With 3 pending changes
        // `first` is 0 to 3, and 2 keeps the first two. A later rename kept without the earlier
        // creation of its source would move a file that isn't there.
        size_t first = random() % (pending.size() + 1);
        for (size_t i = 0; i < first; ++i) kept[pending[i]] = true;
      }
      offer(kept, "random " + std::to_string(choice));
    }
  }
  return states;
}

// Copies the root as it is now, then gives each changed path the state's version. Files the run
// did not change come from that copy.
void CrashStateFiles::materialize(const State& state, const std::string& directory) const {
  namespace fs = std::filesystem;
  fs::copy(root_, directory, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& [path, content] : state.files) {
    // Only below the copy: a state never writes where the run's files are.
    if (path.starts_with('/')) throw std::logic_error(path + " is outside the root");
    const fs::path host = fs::path(directory) / path;
    if (!content) {
      fs::remove(host);
      continue;
    }
    fs::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(content->data(), static_cast<std::streamsize>(content->size()));
    if (!out) throw std::runtime_error("cannot write " + host.string());
  }
}

// No value means there is no file, an empty string an empty one. A path missing from the state was
// not changed by the run, so the file in the root answers for it.
std::optional<std::string> CrashStateFiles::contentIn(const State& state, const std::string& path) const {
  auto found = state.files.find(path);
  if (found != state.files.end()) return found->second;
  const std::string host = root_ + "/" + path;
  if (!std::filesystem::is_regular_file(host)) return std::nullopt;
  return readHostFile(host);
}

}  // namespace vossik::testing
