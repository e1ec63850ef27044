// Fakes of the platform services for in-process tests: scripted keys, a
// fixed clock whose pauses are recorded, recorded tones and printouts, a
// sink that counts clears and keeps error lines, and a files wrapper that
// fails a chosen call on a chosen file.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/speaker.h"

namespace vossik::testing {

class FakeKeyboard : public Keyboard {
 public:
  void type(std::string_view keys);     // plain key bytes
  void typeExtended(uint8_t scanCode);  // 0, then the scan code
  uint8_t readKey() override;           // end of the script: BreakRequested(0)
  size_t remaining() const { return keys_.size(); }

 private:
  std::deque<uint8_t> keys_;
};

class FakeClock : public Clock {
 public:
  LocalTime time{2026, 12, 22, 2, 9, 30};  // Tuesday 22 December 2026, 9:30
  std::vector<int> pauses;
  std::function<void()> onPause;  // called at each pause, when set
  LocalTime now() override { return time; }
  void pause(int milliseconds) override {
    pauses.push_back(milliseconds);
    if (onPause) onPause();
  }
};

class FakeSpeaker : public Speaker {
 public:
  std::vector<std::vector<Tone>> sequences;
  void play(const std::vector<Tone>& tones) override { sequences.push_back(tones); }
};

class FakePrinter : public Printer {
 public:
  std::vector<std::string> jobs;
  int failWith = 0;  // when set, print throws RunError with this number
  void print(std::string_view bytes) override;
};

// Keeps what a person would have seen: a snapshot of the screen before each
// whole-screen clear, the error lines, and how often it was flushed.
class RecordingSink : public ScreenSink {
 public:
  std::vector<Screen> beforeClears;
  std::vector<std::string> errorLines;
  int flushes = 0;
  int readsAnnounced = 0;  // key and line reads begun
  bool finished = false;
  void flush(Screen&) override { ++flushes; }
  void beforeRead(Screen&) override {
    ++readsAnnounced;
    ++flushes;
  }
  void beforeWholeClear(Screen& screen) override { beforeClears.push_back(screen); }
  void showRunError(Screen& screen, const std::string& line) override;
  void finish(Screen&) override { finished = true; }
};

enum class FileCall {
  Open,
  Read,
  Write,
  Size,
  Sync,
  Lock,
  Close,
  Rename,
  Exchange,
  SyncDirectory,
  Truncate,
  SyncFileSystem,
  Examine,
  Identify,
  MakeDirectory,
  ListDirectory,
  Link,
  Remove,
};

// Passes every call to the real files, except the chosen ones.
class FailingFiles : public Files {
 public:
  explicit FailingFiles(std::unique_ptr<Files> inner);

  // The (skip + 1)-th `call` on a file whose name contains `nameContains`
  // (ignoring letter case) fails with `error`, and so does every later one
  // when `sticky`.
  void failOn(FileCall call, std::string nameContains, int error, int skip = 0, bool sticky = false);
  // How many calls of a kind were made on files whose name contains the text.
  int callCount(FileCall call, std::string_view nameContains) const;

  bool fileMissing(std::string_view name) override;
  int examine(std::string_view name, NameStatus& status) override;
  int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) override;
  int openReplacement(std::string_view name, std::string_view model, std::unique_ptr<File>& file) override;
  int rename(std::string_view from, std::string_view to) override;
  int exchange(std::string_view first, std::string_view second) override;
  int syncDirectory(std::string_view name) override;
  int syncFileSystem(std::string_view name) override;
  std::string hostPath(std::string_view name) override;
  int identify(std::string_view name, FileIdentity& identity) override;
  int makeDirectory(std::string_view name) override;
  int listDirectory(std::string_view name, std::vector<std::string>& entries) override;
  // Counted, and failed, as one call on "EXISTING -> NAME".
  int link(std::string_view existing, std::string_view name) override;
  int remove(std::string_view name) override;

  // Used by the files this wrapper opens.
  int check(FileCall call, std::string_view name);

 private:
  struct Failure {
    FileCall call;
    std::string nameContains;
    int error;
    int skip;
    bool sticky;
  };
  struct Count {
    FileCall call;
    std::string name;
  };
  std::unique_ptr<Files> inner_;
  std::vector<Failure> failures_;
  std::vector<Count> calls_;
};

// A whole fake platform over a directory.
class FakePlatform {
 public:
  explicit FakePlatform(const std::string& root);

  FakeKeyboard keyboard;
  FakeClock clock;
  FakeSpeaker speaker;
  FakePrinter printer;
  RecordingSink sink;
  FailingFiles files;
  Console console;
  std::string standardError;    // what the run wrote there
  std::string afterTranscript;  // what it wrote after the transcript
  Platform platform;

  Screen& screen() { return console.screen(); }
};

}  // namespace vossik::testing
