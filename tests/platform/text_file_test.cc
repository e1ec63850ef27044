/*
 * Drives TextReader and TextWriter over real files in a temporary directory, through a file layer
 * that can be told to fail at a chosen call. Reader tests write raw bytes, read them back through
 * the class and compare one string that traces the results. Writer tests go the other way and
 * compare the file's bytes after the writer is closed or destroyed. Failures are checked by
 * run-time error code and by place, the text that says which operation on which file went wrong.
 * Call counts in the file layer show what the bytes alone can't, such as how often a file was
 * flushed or cut.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempDir;

// The action must hold everything that may throw, constructors included, since many of these
// errors come from opening. An exception of another type is not caught here and fails the whole
// test.
template <typename Action>
void expectRunError(Action action, int code, const std::string& place) {
  try {
    action();
    ADD_FAILURE() << "no run-time error; expected " << code << " at " << place;
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), code) << error.what();
    EXPECT_EQ(error.place(), place);
  }
}

// Lines until the end, each followed by "|".
std::string allLines(TextReader& reader) {
  // The end is tested before each read, so a file that finishes with CR LF gives no extra empty
  // line: "ab\r\ncd\r\n" becomes "ab|cd|", and an empty file gives "".
  std::string trace;
  while (!reader.atEnd()) trace += reader.readLine() + "|";
  return trace;
}

class TextFileTest : public ::testing::Test {
 protected:
  // Must stay declared before files: members are initialised in declaration order, and files is
  // built from this directory's path.
  TempDir dir;
  FailingFiles files{makePosixFiles(dir.path())};
};

TEST_F(TextFileTest, ReadsAsACharacterStream) {
  struct Case {
    const char* label;
    // A std::string with an explicit length where needed, as one case holds a NUL that would end a
    // plain literal early. Literals are split after \x1a when a hex digit follows, because the
    // escape would otherwise swallow it.
    std::string bytes;
    std::function<std::string(TextReader&)> read;
    std::string expected;
  };
  auto number = [](TextReader& r) { return std::to_string(r.readNumber()); };
  const Case cases[] = {
      {"CR LF ends lines", "ab\r\ncd\r\n", allLines, "ab|cd|"},
      {"a lone LF is an ordinary character", "ab\ncd\r\nef", allLines, "ab\ncd|ef|"},
      {"a lone CR ends a line", "ab\rcd\r\r\nef", allLines, "ab|cd||ef|"},
      {"LF before CR stays in the line", "ab\n\r\ncd", allLines, "ab\n|cd|"},
      {"Ctrl-Z ends the file",
       "ab\r\ncd\x1a"
       "ef\r\ngh",
       allLines, "ab|cd|"},
      {"empty file", "", allLines, ""},
      {"lines are cut to 255", std::string(300, 'x') + "\r\nnext", allLines,
       std::string(255, 'x') + "|next|"},
      {"label of a short line stops at its end", "abc\r\nlabel12\r\n",
       [](TextReader& r) {
         // Asks for 5 characters but gets "abc", as the read stops at the CR. Only skipLine moves
         // past the line end, so the next 5 are "label" and 12 is left for the number.
         std::string label = r.readChars(5);
         r.skipLine();
         std::string next = r.readChars(5);
         return label + "/" + next + "/" + std::to_string(r.readNumber());
       },
       "abc/label/12"},
      {"a short label line leaves the number to the next line", "abc\r\n 12\r\n",
       [](TextReader& r) {
         // Without a skipLine the reader still stands at the first line's end. readNumber passes
         // over that CR LF and the blank, then finds 12.
         std::string label = r.readChars(5);
         return label + "/" + std::to_string(r.readNumber());
       },
       "abc/12"},
      {"numbers are sought across line ends", "\r\n\r\n \t-5 rest\r\n+7\r\n",
       [&](TextReader& r) {
         std::string first = number(r);
         r.skipLine();
         std::string second = number(r);
         return first + " " + second + " line " + std::to_string(r.lineNumber());
       },
       "-5 7 line 4"},
      {"a number stops before its line end", "12\r\n34",
       [&](TextReader& r) {
         std::string first = number(r);
         bool lineEnd = r.atLineEnd();
         // Empty, because the reader stands at the CR and readChars doesn't cross it. The number
         // read after it does cross, and gives 34.
         std::string rest = r.readChars(5);
         return first + (lineEnd ? " at line end " : " not at line end ") + "[" + rest + "] " + number(r);
       },
       "12 at line end [] 34"},
      {"range limits", "-32768 32767 +0 -0 007",
       [&](TextReader& r) {
         std::string trace;
         for (int i = 0; i < 5; ++i) trace += number(r) + " ";
         return trace;
       },
       "-32768 32767 0 0 7 "},
      {"at the end a number is 0", "  \r\n\t", number, "0"},
      {"at a Ctrl-Z a number is 0",
       " \x1a"
       "12",
       number, "0"},
      {"a number ends at Ctrl-Z",
       "12\x1a"
       "34",
       number, "12"},
      {"take stays at the end", "a",
       [](TextReader& r) {
         std::string trace;
         // Past the one byte 97, take returns 26 each time, the same value as a real Ctrl-Z;
         // atPhysicalEnd is what tells the two apart.
         for (int i = 0; i < 3; ++i) trace += std::to_string(r.take()) + " ";
         return trace + std::to_string(r.peek()) + (r.atPhysicalEnd() ? " physical" : "");
       },
       "97 26 26 26 physical"},
      {"take stays at Ctrl-Z",
       "\r\x1a"
       "a",
       [](TextReader& r) {
         std::string trace;
         for (int i = 0; i < 3; ++i) trace += std::to_string(r.take()) + " ";
         return trace + " line " + std::to_string(r.lineNumber()) + (r.atPhysicalEnd() ? " physical" : "");
       },
       "13 26 26  line 2"},
      {"skipLine stops before Ctrl-Z", "ab\x1a\r\ncd",
       [](TextReader& r) {
         r.skipLine();
         return std::to_string(r.peek()) + (r.atEnd() ? " end" : "");
       },
       "26 end"},
      {"high bytes and NUL are characters", std::string("\x81\0\xFF\r\n", 5), allLines,
       std::string("\x81\0\xFF|", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("text.cfg", c.bytes);
    // The file is written in lower case and opened in capitals, so each case also needs a name
    // lookup that ignores case.
    TextReader reader(files, "TEXT.CFG", "text.cfg");
    // Caught inside the loop so that an error in one case doesn't keep the later ones from
    // running.
    try {
      EXPECT_EQ(c.read(reader), c.expected);
    } catch (const RunError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST_F(TextFileTest, InvalidNumbersAreError106AtTheirLine) {
  struct Case {
    std::string bytes;
    int line;
  };
  // Two kinds of failure share the code: values outside -32768 to 32767, and text that is no whole
  // number up to the next blank or end, such as "12abc" or "1-2".
  const Case cases[] = {
      {"12abc", 1}, {"40000", 1}, {"-32769", 1}, {"\r\n\r\n  x1", 3}, {"1-2", 1},
      {"-", 1},     {"--5", 1},   {"+", 1},      {"1,000", 1},        {"\r\n7.5\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    dir.write("members.cfg", c.bytes);
    TextReader reader(files, "members.cfg", "members.cfg");
    expectRunError([&] { reader.readNumber(); }, kInvalidNumericFormat,
                   "read members.cfg line " + std::to_string(c.line));
  }
}

TEST_F(TextFileTest, LinesEndedByALineFeedAloneAreNamedAndHintedAt) {
  struct Case {
    std::string bytes;
    std::vector<int> lines;  // counted as an editor counts them
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {}},       {"a\nb\r\n", {1}},
      {"a\r\nb\nc\nd", {2, 3}}, {"a\rb\n\n", {2, 3}},  // a CR alone ends a line too
      {"a\r\n\x1a\nb\n", {}},                          // nothing after a Ctrl-Z counts
      {"\r\n\r\n\n", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    dir.write("ratios.cfg", c.bytes);
    EXPECT_EQ(loneLineFeedLines(TextReader(files, "ratios.cfg", "ratios.cfg").bytes()), c.lines);
  }
  // The error of a number that does not convert says why when the file has
  // Linux line ends; the error line itself stays as it was.
  dir.write("members.cfg", "bbs\nline 2\r\nline 3\r\n7\r\n2\r\nLow: 10\r\n");
  TextReader reader(files, "members.cfg", "members.cfg");
  reader.skipLine();
  reader.skipLine();
  reader.skipLine();
  EXPECT_EQ(reader.readNumber(), 2);
  try {
    reader.readNumber();
    ADD_FAILURE() << "no run-time error";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()), "Runtime error 106 at read members.cfg line 5.");
    EXPECT_EQ(
        error.hint(),
        "members.cfg line 1 ends with a line feed alone; Vossik reads DOS line ends (CR LF): convert the "
        "file with unix2dos");
  }
  dir.write("members.cfg", "7x\r\n");
  // The same error in a file with proper line ends carries no hint.
  try {
    TextReader(files, "members.cfg", "members.cfg").readNumber();
    ADD_FAILURE() << "no run-time error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.hint(), "");
  }
}

TEST_F(TextFileTest, ReaderFailures) {
  dir.write("members.cfg", std::string(100000, 'x'));
  expectRunError([&] { TextReader reader(files, "absent.cfg", "absent.cfg"); }, kFileNotFound,
                 "open absent.cfg");
  // A missing directory is told apart from a missing file. The error names the third argument,
  // "a.cfg", not the path that was opened.
  expectRunError([&] { TextReader reader(files, "nodir\\a.cfg", "a.cfg"); }, kPathNotFound, "open a.cfg");
  // An armed failure is used up by the one call it hits: the next reader gets past its open, and
  // the last one reads the file whole.
  files.failOn(FileCall::Open, "members", kAccessDenied);
  expectRunError([&] { TextReader reader(files, "members.cfg", "members.cfg"); }, kAccessDenied,
                 "open members.cfg");
  files.failOn(FileCall::Read, "members", kDiskReadError, 1);  // the second chunk
  // Constructing the reader is enough to meet the failing second read, so the contents are loaded
  // before any line is asked for.
  expectRunError([&] { TextReader reader(files, "members.cfg", "members.cfg"); }, kDiskReadError,
                 "read members.cfg");
  TextReader whole(files, "members.cfg", "members.cfg");
  // A limit passed to readLine replaces the usual cut at 255.
  EXPECT_EQ(whole.readLine(100000).size(), 100000u);
}

TEST_F(TextFileTest, WriterEndsLinesWithCrLfAndAppends) {
  {
    TextWriter writer(files, "notes.txt", "notes.txt", TextWriter::Mode::Create);
    writer.writeLine("first");
    writer.write("sec");
    writer.writeLine("ond");
    writer.close();
  }
  EXPECT_EQ(dir.read("notes.txt"), "first\r\nsecond\r\n");
  {
    TextWriter writer(files, "NOTES.TXT", "notes.txt", TextWriter::Mode::Append);
    writer.writeLine(std::string(40000, 'y'));  // more than one buffer
    writer.writeLine("");
    writer.close();
  }
  EXPECT_EQ(dir.read("notes.txt"), "first\r\nsecond\r\n" + std::string(40000, 'y') + "\r\n\r\n");
  // One flush for each close so far. The Create below adds the third, and closeUnflushed must
  // leave the count there.
  EXPECT_EQ(files.callCount(FileCall::Sync, "notes"), 2);
  {
    TextWriter writer(files, "notes.txt", "notes.txt", TextWriter::Mode::Create);
    writer.close();
  }
  EXPECT_EQ(dir.read("notes.txt"), "");
  // One of a batch: written whole and closed, its flush left to the caller.
  {
    TextWriter writer(files, "notes.txt", "notes.txt", TextWriter::Mode::Append);
    writer.writeLine("batch");
    writer.closeUnflushed();
  }
  EXPECT_EQ(dir.read("notes.txt"), "batch\r\n");
  EXPECT_EQ(files.callCount(FileCall::Sync, "notes"), 3);
}

TEST_F(TextFileTest, WriterFailures) {
  dir.makeDirectory("display");
  expectRunError([&] { TextWriter w(files, "absent.txt", "absent.txt", TextWriter::Mode::Append); },
                 kFileNotFound, "open absent.txt");
  // Append needs an existing file, and a failed open must not leave an empty one behind.
  EXPECT_FALSE(dir.exists("absent.txt"));
  expectRunError([&] { TextWriter w(files, "nodir\\1.ans", "1.ans", TextWriter::Mode::Create); },
                 kPathNotFound, "open 1.ans");
  expectRunError([&] { TextWriter w(files, "display", "display", TextWriter::Mode::Create); }, kAccessDenied,
                 "open display");

  files.failOn(FileCall::Write, "1.ans", kDiskWriteError);
  // Writes are buffered, so the action runs through close to be sure the failing write is reached.
  expectRunError(
      [&] {
        TextWriter w(files, "display\\1.ans", "1.ans", TextWriter::Mode::Create);
        w.writeLine("lost");
        w.close();
      },
      kDiskWriteError, "write 1.ans");

  files.failOn(FileCall::Sync, "2.ans", kDiskWriteError);
  expectRunError(
      [&] {
        TextWriter w(files, "display\\2.ans", "2.ans", TextWriter::Mode::Create);
        w.writeLine("kept");
        w.close();
      },
      kDiskWriteError, "close 2.ans");
  // The flush comes after the write, so the bytes are in the file even though close reports an
  // error.
  EXPECT_EQ(dir.read("display/2.ans"), "kept\r\n");

  files.failOn(FileCall::Close, "3.ans", kDiskWriteError);
  expectRunError(
      [&] {
        TextWriter w(files, "display\\3.ans", "3.ans", TextWriter::Mode::Create);
        w.close();
      },
      kDiskWriteError, "close 3.ans");
  // The writer's destructor runs after the failed close and must not close again; a descriptor
  // number may by then belong to another file.
  EXPECT_EQ(files.callCount(FileCall::Close, "3.ans"), 1);
}

TEST_F(TextFileTest, AppendingWritesOverACtrlZNearTheEnd) {
  struct Case {
    const char* label;
    std::string before;
    std::string after;  // once "new" and "lines" are appended
  };
  // With the Ctrl-Z before them these make 128 bytes, just inside the part of the file that is
  // searched. One more byte, the "d" below, puts it out of reach.
  const std::string tail127(127, 'c');
  const std::string added = "new\r\nlines\r\n";
  const Case cases[] = {
      {"no Ctrl-Z", "old\r\n", "old\r\n" + added},
      {"an empty file", "", added},
      {"a final Ctrl-Z", "old\r\n\x1a", "old\r\n" + added},
      {"cut at the first of several, whatever follows", "old\r\n\x1a\x1a junk \x1a" + std::string(90, 'j'),
       "old\r\n" + added},
      {"a file that is only a Ctrl-Z line", "\x1a\r\n", added},
      {"a Ctrl-Z 128 bytes from the end", "old\x1a" + tail127, "old" + added},
      {"a Ctrl-Z 129 bytes from the end stays", "old\x1a" + tail127 + "d", "old\x1a" + tail127 + "d" + added},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("notes.txt", c.before);
    TextWriter writer(files, "NOTES.TXT", "notes.txt", TextWriter::Mode::Append);
    writer.writeLine("new");
    writer.writeLine("lines");
    writer.close();
    EXPECT_EQ(dir.read("notes.txt"), c.after);
  }

  // Nothing written: the Ctrl-Z stays.
  dir.write("notes.txt", "old\r\n\x1a");
  // Opening alone changes nothing, as the cut waits for the first write.
  TextWriter(files, "notes.txt", "notes.txt", TextWriter::Mode::Append).close();
  EXPECT_EQ(dir.read("notes.txt"), "old\r\n\x1a");

  // More than a buffer: the cut is made once, before the first write.
  dir.write("notes.txt", "old\x1a");
  // Taken as a starting point because the cases above have already cut files of this name.
  const int cutsBefore = files.callCount(FileCall::Truncate, "notes");
  {
    TextWriter writer(files, "notes.txt", "notes.txt", TextWriter::Mode::Append);
    writer.writeLine(std::string(40000, 'y'));
    writer.writeLine("end");
    writer.close();
  }
  EXPECT_EQ(dir.read("notes.txt"), "old" + std::string(40000, 'y') + "\r\nend\r\n");
  EXPECT_EQ(files.callCount(FileCall::Truncate, "notes"), cutsBefore + 1);
}

TEST_F(TextFileTest, AppendFailuresAtTheEnd) {
  dir.write("1.ans", "old\r\n\x1a");
  // Opening for append looks for a Ctrl-Z near the end, so failures to read or to get the size
  // surface in the constructor, both as "read".
  files.failOn(FileCall::Read, "1.ans", kDiskReadError);
  expectRunError([&] { TextWriter w(files, "1.ans", "1.ans", TextWriter::Mode::Append); }, kDiskReadError,
                 "read 1.ans");
  files.failOn(FileCall::Size, "1.ans", kAccessDenied);
  expectRunError([&] { TextWriter w(files, "1.ans", "1.ans", TextWriter::Mode::Append); }, kAccessDenied,
                 "read 1.ans");
  // The cut belongs to the first write, so its failure is reported as "write" and not as "open".
  files.failOn(FileCall::Truncate, "1.ans", kDiskWriteError);
  expectRunError(
      [&] {
        TextWriter w(files, "1.ans", "1.ans", TextWriter::Mode::Append);
        w.writeLine("lost");
        w.close();
      },
      kDiskWriteError, "write 1.ans");
  // Each failure left the file as it was, and nothing was written after it.
  EXPECT_EQ(dir.read("1.ans"), "old\r\n\x1a");
  // Covers the destructor too: "lost" must not reach the file while the error unwinds, or it would
  // land behind the Ctrl-Z.
  EXPECT_EQ(files.callCount(FileCall::Write, "1.ans"), 0);
}

TEST_F(TextFileTest, WriterLeftOpenKeepsWhatWasWritten) {
  // A run that ends early, for instance at another file's error, still
  // leaves every byte written so far in the file.
  try {
    // Never closed on purpose. The throw destroys the writer before the handler is entered, and
    // its destructor has to write out the short line still in the buffer.
    TextWriter writer(files, "log.txt", "log.txt", TextWriter::Mode::Create);
    writer.writeLine("before");
    throw RunError(kDiskReadError, "read record 0 of users.dat");
  } catch (const RunError&) {
  }
  EXPECT_EQ(dir.read("log.txt"), "before\r\n");
}

}  // namespace
}  // namespace vossik
