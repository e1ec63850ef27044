#include "platform/dry_run_files.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

// One file as the dry run sees it. Until the run changes it, its bytes are
// those of the real file `realName`; from the first change on, a copy in
// memory. Names refer to nodes, and open files hold them, so a rename moves
// the name and leaves the open file alone, as on the disk.
struct Node {
  std::string realName;  // empty for a file the run created
  bool copied = false;
  std::vector<uint8_t> bytes;  // once copied

  // The real file of that name, not yet copied.
  static std::shared_ptr<Node> ofRealFile(std::string_view name) {
    auto node = std::make_shared<Node>();
    node->realName = std::string(name);
    return node;
  }
  // A file the run makes, empty.
  static std::shared_ptr<Node> made() {
    auto node = std::make_shared<Node>();
    node->copied = true;
    return node;
  }
};

class DryRunFile : public File {
 public:
  // `onClose` is what closing does besides: a replacement takes its name.
  DryRunFile(Files& real, std::shared_ptr<Node> node, std::unique_ptr<File> realFile, OpenMode mode,
             std::function<void()> onClose = nullptr)
      : real_(real),
        node_(std::move(node)),
        realFile_(std::move(realFile)),
        mode_(mode),
        onClose_(std::move(onClose)) {}

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    got = 0;
    if (closed_) return kFileNotOpen;
    if (mode_ == OpenMode::Append) return kAccessDenied;
    if (!node_->copied) return realFile_ ? realFile_->readAt(offset, buffer, got) : 0;
    const std::vector<uint8_t>& bytes = node_->bytes;
    if (offset >= bytes.size()) return 0;
    got = std::min<size_t>(buffer.size(), bytes.size() - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer.begin());
    return 0;
  }

  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (closed_) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (int error = copy()) return error;
    std::vector<uint8_t>& stored = node_->bytes;
    if (mode_ == OpenMode::Append) offset = stored.size();
    if (stored.size() < offset + bytes.size()) stored.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), stored.begin() + static_cast<std::ptrdiff_t>(offset));
    return 0;
  }

  int size(uint64_t& bytes) override {
    bytes = 0;
    if (closed_) return kFileNotOpen;
    if (!node_->copied) return realFile_ ? realFile_->size(bytes) : 0;
    bytes = node_->bytes.size();
    return 0;
  }

  int truncate(uint64_t bytes) override {
    if (closed_) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (int error = copy()) return error;
    if (bytes < node_->bytes.size()) node_->bytes.resize(bytes);
    return 0;
  }

  int sync() override { return closed_ ? kFileNotOpen : 0; }

  int tryLock(bool& acquired) override {
    acquired = false;
    if (closed_) return kFileNotOpen;
    if (realFile_) return realFile_->tryLock(acquired);
    acquired = true;
    return 0;
  }

  int close() override {
    if (closed_) return kFileNotOpen;
    closed_ = true;
    if (realFile_) realFile_->close();
    realFile_.reset();
    if (onClose_) onClose_();
    return 0;
  }

 private:
  // Takes the copy of the real file that every change works on.
  int copy() {
    Node& node = *node_;
    if (node.copied) return 0;
    node.bytes.clear();
    if (!node.realName.empty()) {
      std::unique_ptr<File> source;
      if (int error = real_.open(node.realName, OpenMode::Read, source)) return error;
      std::vector<uint8_t> chunk(1 << 16);
      for (uint64_t offset = 0;;) {
        size_t got = 0;
        if (int error = source->readAt(offset, chunk, got)) return error;
        if (got == 0) break;
        node.bytes.insert(node.bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        offset += got;
      }
      source->close();
    }
    node.copied = true;
    return 0;
  }

  Files& real_;
  std::shared_ptr<Node> node_;
  std::unique_ptr<File> realFile_;  // for reads before the copy, and locks
  OpenMode mode_;
  std::function<void()> onClose_;
  bool closed_ = false;
};

class DryRunFiles : public Files {
 public:
  explicit DryRunFiles(Files& real) : real_(real) {}

  bool fileMissing(std::string_view name) override {
    auto named = names_.find(key(name));
    if (named == names_.end()) return real_.fileMissing(name);
    return named->second == nullptr;
  }

  // The real name's status, except that a name the run made, renamed or
  // removed is a file it may write, or missing.
  int examine(std::string_view name, NameStatus& status) override {
    if (int error = real_.examine(name, status)) return error;
    auto named = names_.find(key(name));
    if (named != names_.end()) {
      status.kind = named->second ? NameKind::File : NameKind::Missing;
      status.writable = named->second != nullptr;
    }
    return 0;
  }

  int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    if (mode == OpenMode::Replace) return openReplacement(name, file);
    std::shared_ptr<Node> node;
    std::unique_ptr<File> realFile;
    auto named = names_.find(key(name));
    const bool known = named != names_.end();
    if (known) {
      node = named->second;
      if (!node && mode != OpenMode::Create) return missing(name);
    } else {
      // Opened for reading, the real file says what the real run would
      // meet: a missing file or directory, a directory, a file it may not
      // read.
      int error = real_.open(name, OpenMode::Read, realFile);
      if (error != 0 && !(mode == OpenMode::Create && error == kFileNotFound)) return error;
      if (error == 0) node = bind(name, Node::ofRealFile(name));
    }
    if (!node) {
      // A new file: its directory must exist and take it, and nothing may
      // stand under the name (a link left dangling is never followed).
      NameStatus status;
      if (int error = real_.examine(name, status)) return error;
      if (!known && status.kind != NameKind::Missing) return kAccessDenied;
      if (status.directoryError != 0) return status.directoryError;
      node = bind(name, Node::made());
      file = std::make_unique<DryRunFile>(real_, node, nullptr, mode);
      return 0;
    }
    if (!node->copied) {
      if (!realFile)
        if (int error = real_.open(node->realName, OpenMode::Read, realFile)) return error;
      // Writing it must be allowed too: a file, not a link, that the run
      // may write.
      if (mode != OpenMode::Read) {
        NameStatus status;
        if (int error = real_.examine(node->realName, status)) return error;
        if (status.kind != NameKind::File || !status.writable) return kAccessDenied;
      }
    }
    if (mode == OpenMode::Create) {
      node->bytes.clear();
      node->copied = true;
    }
    file = std::make_unique<DryRunFile>(real_, node, std::move(realFile), mode);
    return 0;
  }

  // The dry run keeps no owners: a replacement is a replacement.
  int openReplacement(std::string_view name, std::string_view, std::unique_ptr<File>& file) override {
    return openReplacement(name, file);
  }

  int rename(std::string_view from, std::string_view to) override {
    std::shared_ptr<Node> node = find(from);
    if (!node) return missing(from);
    if (find(to)) return kAccessDenied;
    if (int error = creationError(to)) return error;
    bind(to, node);
    bind(from, nullptr);
    return 0;
  }

  int exchange(std::string_view first, std::string_view second) override {
    std::shared_ptr<Node> one = find(first);
    std::shared_ptr<Node> other = find(second);
    if (!one) return missing(first);
    if (!other) return missing(second);
    bind(first, other);
    bind(second, one);
    return 0;
  }

  int syncDirectory(std::string_view name) override {
    NameStatus status;
    if (int error = real_.examine(name, status)) return error;
    return status.directoryError == kPathNotFound ? kPathNotFound : 0;
  }

  // Nothing the dry run writes reaches a disk.
  int syncFileSystem(std::string_view) override { return 0; }

  std::string hostPath(std::string_view name) override { return real_.hostPath(name); }

  // A file the run made has an identity of its own; one it changed keeps
  // the real file's, as a file changed in place does.
  int identify(std::string_view name, FileIdentity& identity) override {
    identity = FileIdentity{};
    auto named = names_.find(key(name));
    if (named == names_.end()) return real_.identify(name, identity);
    if (!named->second) return missing(name);
    const Node& node = *named->second;
    if (!node.realName.empty()) return real_.identify(node.realName, identity);
    identity = FileIdentity{0, reinterpret_cast<uintptr_t>(&node)};
    return 0;
  }

  // Only a directory that is there already: nothing the dry run does makes
  // one, so files inside a new one are not modelled.
  int makeDirectory(std::string_view name) override {
    NameStatus status;
    if (int error = real_.examine(name, status)) return error;
    if (status.kind == NameKind::Directory) return 0;
    if (status.kind != NameKind::Missing) return kAccessDenied;
    return status.directoryError;
  }

  int listDirectory(std::string_view name, std::vector<std::string>& entries) override {
    if (int error = real_.listDirectory(name, entries)) return error;
    const std::string directory = foldAsciiCase(real_.hostPath(name));
    for (const auto& [named, node] : names_) {
      const std::string& path = spelled_.at(named);
      if (foldAsciiCase(parentDirectory(path)) != directory) continue;
      const std::string entry = path.substr(path.rfind('/') + 1);
      std::erase_if(entries, [&](const std::string& e) { return equalsIgnoringAsciiCase(e, entry); });
      if (node) entries.push_back(entry);
    }
    return 0;
  }

  int link(std::string_view existing, std::string_view name) override {
    std::shared_ptr<Node> node = find(existing);
    if (!node) return missing(existing);
    if (find(name)) return kAccessDenied;
    if (int error = creationError(name)) return error;
    bind(name, node);
    return 0;
  }

  int remove(std::string_view name) override {
    if (!find(name)) return missing(name);
    bind(name, nullptr);
    return 0;
  }

 private:
  // Names are compared as DOS compares them, whatever their letter case.
  std::string key(std::string_view name) { return foldAsciiCase(real_.hostPath(name)); }

  // Makes `name` stand for `node` (nothing: no file of that name).
  std::shared_ptr<Node> bind(std::string_view name, std::shared_ptr<Node> node) {
    const std::string path = real_.hostPath(name);
    const std::string named = foldAsciiCase(path);
    spelled_[named] = path;
    return names_[named] = std::move(node);
  }

  // The file now under `name`: one the run created, renamed or changed, or
  // else the real file; null when there is none.
  std::shared_ptr<Node> find(std::string_view name) {
    const std::string named = key(name);
    auto found = names_.find(named);
    if (found != names_.end()) return found->second;
    if (real_.fileMissing(name)) return nullptr;
    return bind(name, Node::ofRealFile(name));
  }

  // The error of a name that is not there.
  int missing(std::string_view name) {
    NameStatus status;
    if (int error = real_.examine(name, status)) return error;
    return missingError(status);
  }

  // Why the run could not make a new entry of the name in its directory, or
  // 0.
  int creationError(std::string_view name) {
    NameStatus status;
    if (int error = real_.examine(name, status)) return error;
    return status.directoryError;
  }

  // A new version of the file under the name, which takes the name when it
  // is closed; one dropped before that leaves the old file as it was.
  int openReplacement(std::string_view name, std::unique_ptr<File>& file) {
    file.reset();
    const std::string named = key(name);
    NameStatus status;
    if (int error = real_.examine(name, status)) return error;
    if (names_.find(named) == names_.end() && status.kind == NameKind::Directory) return kAccessDenied;
    if (status.directoryError != 0) return status.directoryError;
    std::shared_ptr<Node> node = Node::made();
    file = std::make_unique<DryRunFile>(real_, node, nullptr, OpenMode::Replace,
                                        [this, spelled = std::string(name), node] { bind(spelled, node); });
    return 0;
  }

  Files& real_;
  std::unordered_map<std::string, std::shared_ptr<Node>> names_;
  std::unordered_map<std::string, std::string> spelled_;  // the host path of each name, as last given
};

}  // namespace

std::unique_ptr<Files> makeDryRunFiles(Files& real) {
  return std::make_unique<DryRunFiles>(real);
}

}  // namespace vossik
