/*
 * Checks reading of standard input and the complete writing of a buffer, both on real pipes. The
 * fixture puts a pipe in place of descriptor 0, so a source made after SetUp reads what the test
 * sends. The argument of next is the wait: 0 gives nullopt when no byte is ready, and -1 is used
 * where a byte or the end is sure to come. End of input arrives as BreakRequested with signal 0,
 * not as a value.
 */
#include "platform/posix_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/run_error.h"

namespace vossik {
namespace {

// Puts the read end of a pipe in place of standard input for one test, and
// the real standard input back afterwards. The terminal is not touched.
class PipedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInput_ = dup(STDIN_FILENO);
    ASSERT_GE(savedInput_, 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    // Descriptor 0 holds the read end now, so this extra copy can go.
    close(ends[0]);
    writeEnd_ = ends[1];
  }
  void TearDown() override {
    closeWriter();
    // dup2 closes the pipe's read end while putting the saved input back.
    dup2(savedInput_, STDIN_FILENO);
    close(savedInput_);
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(writeEnd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Closing the last write end is what makes the reader see end of input. The -1 lets a test close
  // early and TearDown call this again without closing a descriptor number that has been reused.
  void closeWriter() {
    if (writeEnd_ >= 0) close(writeEnd_);
    writeEnd_ = -1;
  }

  int savedInput_ = -1;
  int writeEnd_ = -1;
};

void expectEndOfInput(ByteSource& source) {
  try {
    source.next(-1);
    FAIL() << "no end of input";
  } catch (const BreakRequested& b) {
    EXPECT_EQ(b.signal(), 0);
  }
}

TEST_F(PipedInput, GivesBytesThenNothingWithinTheWaitThenEndOfInput) {
  auto source = makeStandardInputSource();
  send("ab");
  EXPECT_EQ(source->next(-1), 'a');
  EXPECT_EQ(source->next(0), 'b');  // already read: no wait
  EXPECT_EQ(source->next(0), std::nullopt);
  send("\x1b[A");
  EXPECT_EQ(source->next(0), 0x1b);
  closeWriter();
  EXPECT_EQ(source->next(0), '[');  // bytes read before the end still come
  EXPECT_EQ(source->next(-1), 'A');
  expectEndOfInput(*source);
  expectEndOfInput(*source);  // and stays ended
}

TEST_F(PipedInput, ReadsADescriptorLeftNonBlocking) {
  // An empty non-blocking pipe makes read fail with EAGAIN, which has to count as nothing yet, not
  // as the end.
  ASSERT_EQ(fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK), 0);
  auto source = makeStandardInputSource();
  EXPECT_EQ(source->next(0), std::nullopt);
  send("x");
  EXPECT_EQ(source->next(-1), 'x');
  closeWriter();
  expectEndOfInput(*source);
}

TEST(WriteFully, SurvivesAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  // 1 MiB is far more than a pipe holds by default, so writing gets ahead of the reader and finds
  // the pipe full.
  const std::string bytes(1 << 20, 'z');
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<size_t>(got));
  });
  writeFully(ends[1], bytes);
  // The reader's loop ends when read returns 0, which needs the write end closed; joining first
  // would hang.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_EQ(received, bytes);
}

}  // namespace
}  // namespace vossik
