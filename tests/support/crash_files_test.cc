/*
 * Runs short scripts of file changes through a CrashStateFiles laid over a real temporary
 * directory, and compares the states it lists with states worked out by hand. The first test looks
 * at a cut after the last change of each script. The second puts one state into another directory,
 * reads it back and checks the wording of the journal. Files are set up before the wrapper is
 * built, so they count as old content and not as changes of the run.
 */
#include "support/crash_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/temp_dir.h"

namespace vossik::testing {
namespace {

using Files = std::map<std::string, std::optional<std::string>>;

// The interface is written vossik::Files because the plain name means the map of a state here. A
// failed ASSERT returns from this helper only; the calling script goes on.
void write(vossik::Files& files, const char* name, OpenMode mode, const std::string& bytes, uint64_t at,
           bool flush) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files.open(name, mode, file), 0) << name;
  std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(file->writeAt(at, data), 0);
  // Closing alone does not flush, so with `flush` false the write stays one that a cut may lose.
  if (flush) {
    ASSERT_EQ(file->sync(), 0);
  }
  ASSERT_EQ(file->close(), 0);
}

// The states a cut after the last change can leave, for small scripts of
// changes on a directory holding a.txt = "old".
TEST(CrashStateFiles, StatesAfterTheLastChange) {
  // A name that is not on the disk, as distinct from "", which is a file with no bytes.
  const std::optional<std::string> none;
  struct Case {
    const char* label;
    std::function<void(vossik::Files&)> run;
    std::set<Files> expected;
  } cases[] = {
      {"an unflushed write may be lost",
       [](vossik::Files& f) { write(f, "a.txt", OpenMode::Update, "n", 1, false); },
       {{{"a.txt", "old"}}, {{"a.txt", "ond"}}}},
      {"a flushed write stays",
       [](vossik::Files& f) { write(f, "a.txt", OpenMode::Update, "n", 1, true); },
       {{{"a.txt", "ond"}}}},
      {"unflushed writes each stay or go, beyond the end too",
       [](vossik::Files& f) {
         write(f, "a.txt", OpenMode::Update, "N", 0, false);
         // The file holds three bytes, so a write at 4 leaves a gap at 3 that reads as zero. The
         // expected strings pass their length, 5, because of that zero. Two independent writes
         // give four states.
         write(f, "a.txt", OpenMode::Update, "W", 4, false);
       },
       {{{"a.txt", "old"}},
        {{"a.txt", "Nld"}},
        {{"a.txt", std::string("old\0W", 5)}},
        {{"a.txt", std::string("Nld\0W", 5)}}}},
      {"a truncation is a change like a write",
       [](vossik::Files& f) { write(f, "a.txt", OpenMode::Create, "x", 0, false); },
       {{{"a.txt", "old"}}, {{"a.txt", ""}}, {{"a.txt", "x"}}, {{"a.txt", "xld"}}}},
      {"a new file and its rename wait for the directory, in order",
       [](vossik::Files& f) {
         write(f, "b.tmp", OpenMode::Create, "x", 0, true);
         // The creation and the rename are two changes of names, kept in order: neither, the
         // first, or both. So b.txt is never there with b.tmp still beside it.
         ASSERT_EQ(f.rename("b.tmp", "b.txt"), 0);
       },
       {{{"b.tmp", none}, {"b.txt", none}},
        {{"b.tmp", "x"}, {"b.txt", none}},
        {{"b.tmp", none}, {"b.txt", "x"}}}},
      {"a flushed directory keeps its names",
       [](vossik::Files& f) {
         write(f, "b.tmp", OpenMode::Create, "x", 0, true);
         ASSERT_EQ(f.exchange("b.tmp", "a.txt"), 0);
         // Both names lie in the root, so this one flush settles the creation and the exchange
         // together, and a single state is left.
         ASSERT_EQ(f.syncDirectory("a.txt"), 0);
       },
       {{{"a.txt", "x"}, {"b.tmp", "old"}}}},
      {"a second name shows the same content, and waits for its directory",
       [](vossik::Files& f) {
         ASSERT_EQ(f.link("a.txt", "c.txt"), 0);
         // The flush covers the content, whichever name it is reached by; only the name c.txt is
         // still open to loss.
         write(f, "a.txt", OpenMode::Update, "n", 1, true);
       },
       {{{"a.txt", "ond"}, {"c.txt", none}}, {{"a.txt", "ond"}, {"c.txt", "ond"}}}},
      {"a removal waits for its directory",
       [](vossik::Files& f) {
         ASSERT_EQ(f.remove("a.txt"), 0);
         ASSERT_EQ(f.syncDirectory("a.txt"), 0);
       },
       {{{"a.txt", none}}}},
      {"a flushed file system keeps every name and write before it, and only those",
       [](vossik::Files& f) {
         write(f, "b.txt", OpenMode::Create, "x", 0, false);
         write(f, "a.txt", OpenMode::Update, "n", 1, false);
         ASSERT_EQ(f.syncFileSystem("b.txt"), 0);
         // The one change after the flush, and so the only one the two expected states differ in.
         write(f, "a.txt", OpenMode::Update, "N", 0, false);
       },
       {{{"a.txt", "ond"}, {"b.txt", "x"}}, {{"a.txt", "Nnd"}, {"b.txt", "x"}}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("a.txt", "old");
    std::unique_ptr<vossik::Files> posix = makePosixFiles(dir.path());
    CrashStateFiles crash(*posix, dir.path());
    c.run(crash);
    std::set<Files> last;
    // The journal has one line for each change, so its size is the operation count of the last
    // cut. The 16 random choices are there to reach the mixed states between all lost and all
    // kept.
    for (const CrashStateFiles::State& state : crash.crashStates(16))
      if (state.operations == crash.journal().size()) last.insert(state.files);
    // A state listed for an earlier cut is not listed again.
    std::set<Files> expected;
    for (const Files& files : c.expected) expected.insert(files);
    // In the truncation case, "old" and "" are already listed for the cut after the truncation,
    // which leaves "x" and "xld" for the last one.
    for (const CrashStateFiles::State& state : crash.crashStates(16))
      if (state.operations < crash.journal().size()) expected.erase(state.files);
    EXPECT_EQ(last, expected) << c.label;
  }
}

TEST(CrashStateFiles, MaterializedStateIsTheRootWithTheStatesFiles) {
  TempDir dir, copy;
  dir.write("a.txt", "old");
  dir.write("sub/keep.txt", "kept");
  std::unique_ptr<vossik::Files> posix = makePosixFiles(dir.path());
  CrashStateFiles crash(*posix, dir.path());
  write(crash, "sub/new.txt", OpenMode::Create, "new", 0, true);
  ASSERT_EQ(crash.rename("a.txt", "b.txt"), 0);
  for (const CrashStateFiles::State& state : crash.crashStates(0)) {
    // Only this state has b.txt, since the rename is the last change, so no earlier cut can have
    // listed it already.
    if (state.variant != "all kept" || state.operations != crash.journal().size()) continue;
    crash.materialize(state, copy.path());
    // The run never touched this file; it arrives with the copy of the root, not from the state.
    EXPECT_EQ(copy.read("sub/keep.txt"), "kept");
    EXPECT_EQ(copy.read("sub/new.txt"), "new");
    EXPECT_EQ(copy.read("b.txt"), "old");
    EXPECT_FALSE(copy.exists("a.txt"));
  }
  EXPECT_EQ(crash.journal(),
            (std::vector<std::string>{"create sub/new.txt", "write sub/new.txt at 0, 3 bytes",
                                      "flush sub/new.txt", "rename a.txt to b.txt"}));
}

}  // namespace
}  // namespace vossik::testing
