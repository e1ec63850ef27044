/*
 * Feeds scripted keys to a run, collects its printouts and error lines, and makes chosen file
 * calls fail. A call that can be made to fail goes first to FailingFiles::check, which logs it and
 * looks for a planned failure; the real files are reached only when it returns 0. Files opened
 * through the wrapper come back inside a FailingFile that reports to the same check, so one log
 * and one list of failures cover both. FakePlatform ties the fakes to a Console and a Platform for
 * one directory.
 */
#include "support/fake_platform.h"

#include <algorithm>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace vossik::testing {

void FakeKeyboard::type(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

// Takes two readKey calls to read back, and counts as two in remaining() until then.
void FakeKeyboard::typeExtended(uint8_t scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

uint8_t FakeKeyboard::readKey() {
  // Throwing instead of waiting means that a script one key too short ends the run rather than
  // hanging the test.
  if (keys_.empty()) throw BreakRequested(0);
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakePrinter::print(std::string_view bytes) {
  // Thrown before the job is kept, so `jobs` holds only what was printed. The number stays set,
  // and later prints fail too until the test clears it.
  if (failWith != 0) throw RunError(failWith, "write printer");
  jobs.emplace_back(bytes);
}

void RecordingSink::showRunError(Screen& screen, const std::string& line) {
  errorLines.push_back(line);
  screen.writeGlyphs(line);  // as the terminal shows it
  screen.write("\r\n");
}

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  // Lets an empty name in failOn or callCount stand for every file.
  if (part.empty()) return true;
  // The sum avoids an unsigned subtraction that would wrap when `part` is the longer: with 5 bytes
  // sought in 3, 0 + 5 <= 3 is false and the loop never starts.
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalsIgnoringAsciiCase(text.substr(i, part.size()), part)) return true;
  return false;
}

// An open file whose calls can be made to fail. It refers back to its FailingFiles, which must
// outlive it. The check comes before the test for an inner file, so calls made after a failed
// close are still counted, and then answer kFileNotOpen unless another failure is due.
class FailingFile : public File {
 public:
  FailingFile(FailingFiles& owner, std::string name, std::unique_ptr<File> inner)
      : owner_(owner), name_(std::move(name)), inner_(std::move(inner)) {}

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    if (int e = owner_.check(FileCall::Read, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->readAt(offset, buffer, got);
  }
  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (int e = owner_.check(FileCall::Write, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->writeAt(offset, bytes);
  }
  int overwriteAt(uint64_t offset, std::span<const uint8_t> bytes,
                  std::span<const uint8_t> previous) override {
    // Counted as a Write, so a failure planned for writes meets whichever of the two calls comes
    // first.
    if (int e = owner_.check(FileCall::Write, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->overwriteAt(offset, bytes, previous);
  }
  int size(uint64_t& bytes) override {
    if (int e = owner_.check(FileCall::Size, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->size(bytes);
  }
  int truncate(uint64_t bytes) override {
    if (int e = owner_.check(FileCall::Truncate, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->truncate(bytes);
  }
  int sync() override {
    if (int e = owner_.check(FileCall::Sync, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->sync();
  }
  int tryLock(bool& acquired) override {
    if (int e = owner_.check(FileCall::Lock, name_)) return e;
    if (!inner_) return kFileNotOpen;
    return inner_->tryLock(acquired);
  }
  int close() override {
    // A close that fails never puts a replacement in place: the inner file
    // is dropped unclosed, which abandons it.
    if (int e = owner_.check(FileCall::Close, name_)) {
      inner_.reset();
      return e;
    }
    return inner_ ? inner_->close() : kFileNotOpen;
  }

 private:
  FailingFiles& owner_;
  std::string name_;
  std::unique_ptr<File> inner_;
};

}  // namespace

FailingFiles::FailingFiles(std::unique_ptr<Files> inner) : inner_(std::move(inner)) {}

void FailingFiles::failOn(FileCall call, std::string nameContains, int error, int skip, bool sticky) {
  failures_.push_back(Failure{call, std::move(nameContains), error, skip, sticky});
}

// Failed calls are included, because check logs a call before it decides on it.
int FailingFiles::callCount(FileCall call, std::string_view nameContains) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Count& c) {
    return c.call == call && containsIgnoringCase(c.name, nameContains);
  }));
}

// Failures are tried in the order they were added, and the first one due decides the answer. Those
// passed on the way have their skip lowered; those after it do not see the call. With skip 2, the
// first two matching calls lower it to 1 and 0, and the third fails.
int FailingFiles::check(FileCall call, std::string_view name) {
  calls_.push_back(Count{call, std::string(name)});
  for (Failure& f : failures_) {
    if (f.call != call || !containsIgnoringCase(name, f.nameContains)) continue;
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    if (f.skip == 0) {
      int error = f.error;
      // At -1 neither test on skip holds again, so the failure is spent. A sticky one stays at 0
      // and fails each later match that reaches it.
      if (!f.sticky) f.skip = -1;  // used up
      return error;
    }
  }
  return 0;
}

// Neither counted nor able to fail: there is no FileCall for it.
bool FailingFiles::fileMissing(std::string_view name) {
  return inner_->fileMissing(name);
}

int FailingFiles::examine(std::string_view name, NameStatus& status) {
  if (int e = check(FileCall::Examine, name)) return e;
  return inner_->examine(name, status);
}

int FailingFiles::open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) {
  if (int e = check(FileCall::Open, name)) return e;
  // Opened into a local, so that a failure leaves the caller's `file` as it was.
  std::unique_ptr<File> inner;
  if (int e = inner_->open(name, mode, inner)) return e;
  // The file keeps the name it was opened by, and its later calls are matched on that even after a
  // rename.
  file = std::make_unique<FailingFile>(*this, std::string(name), std::move(inner));
  return 0;
}

int FailingFiles::openReplacement(std::string_view name, std::string_view model,
                                  std::unique_ptr<File>& file) {
  // Counted as an Open, under the name to be replaced; `model` is not matched.
  if (int e = check(FileCall::Open, name)) return e;
  std::unique_ptr<File> inner;
  if (int e = inner_->openReplacement(name, model, inner)) return e;
  file = std::make_unique<FailingFile>(*this, std::string(name), std::move(inner));
  return 0;
}

int FailingFiles::rename(std::string_view from, std::string_view to) {
  // Only the old name is matched, so a failure planned on the new name does not fire here.
  if (int e = check(FileCall::Rename, from)) return e;
  return inner_->rename(from, to);
}

int FailingFiles::exchange(std::string_view first, std::string_view second) {
  if (int e = check(FileCall::Exchange, first)) return e;
  return inner_->exchange(first, second);
}

int FailingFiles::syncDirectory(std::string_view name) {
  if (int e = check(FileCall::SyncDirectory, name)) return e;
  return inner_->syncDirectory(name);
}

int FailingFiles::syncFileSystem(std::string_view name) {
  if (int e = check(FileCall::SyncFileSystem, name)) return e;
  return inner_->syncFileSystem(name);
}

std::string FailingFiles::hostPath(std::string_view name) {
  return inner_->hostPath(name);
}

int FailingFiles::identify(std::string_view name, FileIdentity& identity) {
  if (int e = check(FileCall::Identify, name)) return e;
  return inner_->identify(name, identity);
}

int FailingFiles::makeDirectory(std::string_view name) {
  if (int e = check(FileCall::MakeDirectory, name)) return e;
  return inner_->makeDirectory(name);
}

int FailingFiles::listDirectory(std::string_view name, std::vector<std::string>& entries) {
  if (int e = check(FileCall::ListDirectory, name)) return e;
  return inner_->listDirectory(name, entries);
}

int FailingFiles::link(std::string_view existing, std::string_view name) {
  // One joined text lets a failure be planned on either name, or on the pair.
  if (int e = check(FileCall::Link, std::string(existing) + " -> " + std::string(name))) return e;
  return inner_->link(existing, name);
}

int FailingFiles::remove(std::string_view name) {
  if (int e = check(FileCall::Remove, name)) return e;
  return inner_->remove(name);
}

// Members are built in the order the class declares them, so sink, keyboard and clock must stay
// declared before console, and console before platform. The two lambdas hold `this`, which ties
// the platform to this object's place in memory.
FakePlatform::FakePlatform(const std::string& root)
    : files(makePosixFiles(root)),
      console(sink, keyboard, clock),
      platform{console,
               printer,
               speaker,
               clock,
               files,
               [this](std::string_view text) { standardError.append(text); },
               [this](std::string_view text) { afterTranscript.append(text); },
               ""} {}

}  // namespace vossik::testing
