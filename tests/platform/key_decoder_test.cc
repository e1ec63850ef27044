/*
 * Checks how a KeyDecoder turns raw terminal bytes into DOS key bytes, where an extended key is a
 * 0 followed by a scan code. Tests write their input as chunks with gaps in milliseconds; a
 * scripted source plays these on a simulated clock, so no test sleeps. The decoder pulls bytes
 * from that source until it throws BreakRequested, and the collected keys are compared with the
 * expected string. Most tests are tables run through a shared checking function, while those on
 * waits and breaks drive the source or decoder directly.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/run_error.h"

namespace vossik {
namespace {

using namespace std::literals;

// Bytes as a terminal delivers them: chunks, each arriving `gapMs` after the
// one before. A wait shorter than the gap gets nothing (and the gap shrinks
// by it, as time passes); the end of the script is the end of input.
struct Chunk {
  int gapMs;
  std::string bytes;
};

class ScriptedSource : public ByteSource {
 public:
  // Flattens the chunks so that only the first byte of each carries the gap: {30, "[A"} becomes
  // '[' after 30 ms and 'A' after 0. An empty chunk adds no byte, so its gap is lost.
  explicit ScriptedSource(const std::vector<Chunk>& chunks, int endSignal = 0) : endSignal_(endSignal) {
    for (const Chunk& c : chunks)
      for (size_t i = 0; i < c.bytes.size(); ++i)
        bytes_.push_back({i == 0 ? c.gapMs : 0, static_cast<uint8_t>(c.bytes[i])});
  }

  std::optional<uint8_t> next(int timeoutMs) override {
    // A decoder stuck in a loop fails the test here instead of hanging it. The exception is not a
    // BreakRequested, so decodeAll lets it through.
    if (++calls_ > 100000) throw std::runtime_error("the decoder keeps asking for bytes");
    // The position stays at the end, so a decoder that asks again gets the same break again.
    if (position_ == bytes_.size()) throw BreakRequested(endSignal_);
    Pending& p = bytes_[position_];
    // A negative timeout waits without limit and takes the byte whatever its gap. A gap equal to
    // the timeout still counts as in time.
    if (timeoutMs >= 0 && p.waitMs > timeoutMs) {
      // With a gap of 80 and a wait of 50, this call gets nothing and leaves 30 for the next one.
      p.waitMs -= timeoutMs;
      expiredWaits.push_back(timeoutMs);
      return std::nullopt;
    }
    ++position_;
    return p.byte;
  }

  bool drained() const { return position_ == bytes_.size(); }
  // The timeouts that ran out, in order, so that a test can tell whether the decoder waited in
  // vain.
  std::vector<int> expiredWaits;

 private:
  struct Pending {
    int waitMs;
    uint8_t byte;
  };
  std::vector<Pending> bytes_;
  size_t position_ = 0;
  int endSignal_;
  int calls_ = 0;
};

// Every key byte until the end of input.
std::string decodeAll(ByteSource& source, int timeoutMs = KeyDecoder::kEscapeTimeoutMs,
                      KeyInput input = KeyInput::Script) {
  KeyDecoder decoder(source, input, timeoutMs);
  std::string keys;
  // The break is the normal end of a script, and the keys gathered before it are kept.
  try {
    for (;;) keys += static_cast<char>(decoder.readKey());
  } catch (const BreakRequested&) {
  }
  return keys;
}

std::string decodeAll(const std::vector<Chunk>& chunks) {
  ScriptedSource source(chunks);
  return decodeAll(source);
}

// Taking a std::string rather than a C string keeps any 0 bytes in the input.
std::string decodeAll(const std::string& bytes) {
  return decodeAll(std::vector<Chunk>{{0, bytes}});
}

// An extended key as decodeAll collects it, from two readKey calls: ext(72) is a 0 and then 'H',
// which is byte 72.
std::string ext(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

struct KeyCase {
  std::string sequence;
  int scanCode;
};

void expectExtended(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // Leaves out the leading ESC byte, so that a failure message does not send a live sequence to
    // the terminal.
    SCOPED_TRACE("sequence ESC" + c.sequence.substr(1));
    // Alone, and followed by a key in the same read: nothing may leak.
    EXPECT_EQ(decodeAll(c.sequence), ext(c.scanCode));
    EXPECT_EQ(decodeAll(c.sequence + "x"), ext(c.scanCode) + "x");
  }
}

// Several sequences share one code because terminals differ: Home arrives as ESC [ H, ESC O H, ESC
// [ 1 ~ or ESC [ 7 ~, and each must give 71. The last case has modifier 1, which means no
// modifier, so it is plain Up.
TEST(KeyDecoder, DecodesEveryTerminalsFormOfTheKeys) {
  expectExtended({
      {"\x1b[H", 71},    {"\x1bOH", 71},   {"\x1b[1~", 71},   {"\x1b[7~", 71},  {"\x1b[F", 79},
      {"\x1bOF", 79},    {"\x1b[4~", 79},  {"\x1b[8~", 79},   {"\x1b[A", 72},   {"\x1b[B", 80},
      {"\x1b[C", 77},    {"\x1b[D", 75},   {"\x1bOA", 72},    {"\x1bOB", 80},   {"\x1bOC", 77},
      {"\x1bOD", 75},    {"\x1b[5~", 73},  {"\x1b[6~", 81},   {"\x1b[2~", 82},  {"\x1b[3~", 83},
      {"\x1bOP", 59},    {"\x1bOQ", 60},   {"\x1bOR", 61},    {"\x1bOS", 62},   {"\x1b[11~", 59},
      {"\x1b[12~", 60},  {"\x1b[13~", 61}, {"\x1b[14~", 62},  {"\x1b[[A", 59},  {"\x1b[[B", 60},
      {"\x1b[[C", 61},   {"\x1b[[D", 62},  {"\x1b[15~", 63},  {"\x1b[[E", 63},  {"\x1b[17~", 64},
      {"\x1b[18~", 65},  {"\x1b[19~", 66}, {"\x1b[20~", 67},  {"\x1b[21~", 68}, {"\x1b[23~", 133},
      {"\x1b[24~", 134}, {"\x1b[Z", 15},   {"\x1b[1;1A", 72},
  });
}

// The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4, so 2 is Shift, 3 is Alt and
// 5 is Ctrl. ESC [ 21 ; 5 ~ is thus key 21, F10, with Ctrl: 103 instead of the plain 68.
TEST(KeyDecoder, MapsModifiedKeysToTheirOwnCodes) {
  expectExtended({
      // Ctrl
      {"\x1b[1;5H", 119},
      {"\x1b[1;5F", 117},
      {"\x1b[5;5~", 132},
      {"\x1b[6;5~", 118},
      {"\x1b[1;5D", 115},
      {"\x1b[1;5C", 116},
      {"\x1b[1;5A", 141},
      {"\x1b[1;5B", 145},
      {"\x1b[1;5P", 94},
      {"\x1b[21;5~", 103},
      {"\x1b[23;5~", 137},
      {"\x1b[24;5~", 138},
      // Shift
      {"\x1b[1;2P", 84},
      {"\x1b[15;2~", 88},
      {"\x1b[21;2~", 93},
      {"\x1b[23;2~", 135},
      {"\x1b[24;2~", 136},
      // Alt
      {"\x1b[1;3S", 107},
      {"\x1b[21;3~", 113},
      {"\x1b[23;3~", 139},
      {"\x1b[24;3~", 140},
      {"\x1b[1;3H", 151},
      {"\x1b[1;3A", 152},
      {"\x1b[5;3~", 153},
      {"\x1b[1;3D", 155},
      {"\x1b[1;3C", 157},
      {"\x1b[1;3F", 159},
      {"\x1b[1;3B", 160},
      {"\x1b[6;3~", 161},
      {"\x1b[2;3~", 162},
      {"\x1b[3;3~", 163},
      // rxvt: ^ for Ctrl, $ for Shift, ESC O a..d for Ctrl-arrows
      {"\x1b[7^", 119},
      {"\x1b[8^", 117},
      {"\x1b[5^", 132},
      {"\x1b[11^", 94},
      {"\x1b[23$", 135},
      {"\x1bOa", 141},
      {"\x1bOb", 145},
      {"\x1bOc", 116},
      {"\x1bOd", 115},
      // a modifier digit inside SS3
      {"\x1bO5A", 141},
      {"\x1bO2P", 84},
  });
}

// The trailing x shows that the whole sequence was consumed: a decoder that gave up early would
// leak its tail before the x.
TEST(KeyDecoder, DropsCombinationsWithoutADosCodeInsteadOfTakingThePlainKey) {
  for (std::string sequence : {"\x1b[1;2H"s, "\x1b[1;2A"s, "\x1b[1;6A"s, "\x1b[3;5~"s, "\x1b[1;9A"s,
                               "\x1b[2$"s, "\x1b[7@"s, "\x1b[1;2Z"s, "\x1bO6A"s, "\x1bO5p"s}) {
    SCOPED_TRACE("sequence ESC" + sequence.substr(1));
    EXPECT_EQ(decodeAll(sequence + "x"), "x");
  }
}

// The letters pair off with the expected characters by position: p to y are 0 to 9, then k, m, j,
// o, n and M are + - * / . and Enter. Case matters, since ESC O P is F1 but ESC O p is the digit
// 0.
TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
  std::string sent;
  for (char c : "pqrstuvwxykmjonM"s) sent += "\x1bO"s + c;
  EXPECT_EQ(decodeAll(sent), "0123456789+-*/.\r");
}

TEST(KeyDecoder, DropsPasteMarkersAndKeepsTheText) {
  EXPECT_EQ(decodeAll("\x1b[200~Smith\rx\x1b[201~y"), "Smith\rxy");
}

struct ChunkCase {
  const char* label;
  std::vector<Chunk> chunks;
  std::string keys;
};

void expectDecoded(const std::vector<ChunkCase>& cases) {
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decodeAll(c.chunks), c.keys);
  }
}

// When the wait runs out, the bytes held so far become keys of their own. ESC, 80 ms, "[A"
// therefore gives three plain keys, while a gap of 30 gives Up. Exactly ESC and one printable byte
// is read as Alt with that key, so a cut-off ESC O gives ext(24) and a cut-off ESC [ gives
// nothing.
TEST(KeyDecoder, TellsEscapeFromSequencesByTheWait) {
  expectDecoded({
      {"lone ESC, key later", {{0, "\x1b"}, {100, "x"}}, "\x1bx"},
      {"ESC last before end of input", {{0, "\x1b"}}, "\x1b"},
      {"ESC ESC", {{0, "\x1b\x1b"}}, "\x1b\x1b"},
      {"ESC ESC arrow", {{0, "\x1b\x1b[A"}}, "\x1b" + ext(72)},
      {"ESC then a letter is Alt with it", {{0, "\x1bq"}}, ext(16)},
      {"ESC, a letter within the wait", {{0, "\x1b"}, {30, "q"}}, ext(16)},
      {"ESC, a letter after the wait", {{0, "\x1b"}, {80, "q"}}, "\x1bq"},
      {"ESC then DEL", {{0, "\x1b\x7f"}}, "\x1b\b"},
      {"ESC then UTF-8", {{0, "\x1b\xc3\xa9"}}, "\x1b\x82"},
      {"sequence split within the wait", {{0, "\x1b"}, {30, "[A"}}, ext(72)},
      {"split in the middle", {{0, "\x1b[1;"}, {49, "5H"}}, ext(119)},
      {"split over the wait", {{0, "\x1b"}, {80, "[A"}}, "\x1b[A"},
      {"CSI cut off", {{0, "\x1b[1;"}, {80, "5H"}}, "\x1b[1;5H"},
      {"SS3 cut off is Alt+O", {{0, "\x1bO"}, {80, "A"}}, ext(24) + "A"},
      {"CSI cut off at once is Alt+[, which DOS has no code for", {{0, "\x1b["}, {80, "A"}}, "A"},
      {"SS3 modifier cut off", {{0, "\x1bO5"}, {80, "A"}}, "\x1bO5A"},
      {"Linux console form cut off", {{0, "\x1b[["}, {80, "A"}}, "\x1b[[A"},
      {"CSI at end of input", {{0, "\x1b[1"}}, "\x1b[1"},
  });
}

// A sequence that reaches its final byte is dropped whole if unknown; one broken by an impossible
// byte or by its length is handed on byte by byte. The limit of 16 counts ESC, the bracket and the
// final byte, so 13 digits fit and 14 do not. The breaking byte is decoded afresh: DEL becomes
// backspace, and an ESC can start a new sequence.
TEST(KeyDecoder, SwallowsCompleteUnknownSequencesAndPassesBrokenOnes) {
  expectDecoded({
      {"unknown key number", {{0, "\x1b[99~x"}}, "x"},
      {"unknown final", {{0, "\x1b[Qx"}}, "x"},
      {"private parameters", {{0, "\x1b[?1;2cx"}}, "x"},
      {"intermediate byte", {{0, "\x1b[2 qx"}}, "x"},
      {"three parameters", {{0, "\x1b[27;5;13~x"}}, "x"},
      {"unknown SS3 final", {{0, "\x1bOzx"}}, "x"},
      {"unknown Linux console final", {{0, "\x1b[[Zx"}}, "x"},
      {"sixteen bytes are still a sequence", {{0, "\x1b[0000000000001~x"}}, ext(71) + "x"},
      {"seventeen are plain bytes", {{0, "\x1b[00000000000001~"}}, "\x1b[00000000000001~"},
      {"a control byte inside", {{0, "\x1b[1\x7f"}}, "\x1b[1\b"},
      {"ESC inside", {{0, "\x1b[\x1b[A"}}, "\x1b[" + ext(72)},
      {"non-final after SS3", {{0, "\x1bO\x01"}}, "\x1bO\x01"},
      {"non-final in Linux form", {{0, "\x1b[[\x01"}}, "\x1b[[\x01"},
  });
}

TEST(KeyDecoder, PassesPlainBytesAndMakesDeleteBackspace) {
  expectDecoded({
      {"DEL", {{0, "\x7f"}}, "\b"},
      {"controls pass", {{0, "\r\n\b\t\x03\x04\x1a"}}, "\r\n\b\t\x03\x04\x1a"},
      {"0 and a scan code from a script", {{0, "\0H"s}}, "\0H"s},
      {"text", {{0, "Ab1 ~"}}, "Ab1 ~"},
  });
}

// ESC and the keys, each in the same read.
std::string alts(const std::string& keys) {
  std::string sent;
  for (char c : keys) sent += "\x1b"s + c;
  return sent;
}

// Scan codes run along the keyboard rows rather than the alphabet: q is 16 and p, nine keys on, is
// 25. Upper and lower case give the same code, as Y and y both show with 21.
TEST(KeyDecoder, AltWithAPrintableKeyIsItsDosExtendedKey) {
  expectDecoded({
      {"top row", {{0, alts("qpY")}}, ext(16) + ext(25) + ext(21)},
      {"middle row", {{0, alts("aL")}}, ext(30) + ext(38)},
      {"bottom row", {{0, alts("zm")}}, ext(44) + ext(50)},
      {"digits, minus and equals",
       {{0, alts("190-=")}},
       ext(120) + ext(128) + ext(129) + ext(130) + ext(131)},
      {"then a plain key", {{0, alts("y") + "x"}}, ext(21) + "x"},
      {"no DOS code: dropped", {{0, alts("!~") + "x"}}, "x"},
      {"Alt+Space is a space", {{0, alts(" ")}}, " "},
  });
}

TEST(KeyDecoder, ANulByteFromATerminalIsCtrlSpace) {
  for (KeyInput input : {KeyInput::Terminal, KeyInput::Script}) {
    // Built anew for each mode, since a pass uses up the source.
    ScriptedSource source({{0, "\0H\0"s}});
    // From a script, 0 and a scan code are a DOS extended key.
    EXPECT_EQ(decodeAll(source, KeyDecoder::kEscapeTimeoutMs, input),
              input == KeyInput::Terminal ? ext(3) + "H" + ext(3) : "\0H\0"s);
  }
}

// Bytes that form no valid character are read one by one as Latin-1, and those without a CP437
// byte vanish. E0 80 80 gives only 85, the code for a grave, because both 80s are C1 controls. The
// wait starts again for each byte: two gaps of 40 pass, though a single gap of 80 does not.
TEST(KeyDecoder, MapsUtf8ToCodePage437) {
  expectDecoded({
      {"e acute", {{0, "\xc3\xa9"}}, "\x82"},
      {"double horizontal", {{0, "\xe2\x95\x90"}}, "\xcd"},
      {"look-alike beta", {{0, "\xce\xb2"}}, "\xe1"},
      {"euro has no CP437 byte", {{0, "\xe2\x82\xacx"}}, "x"},
      {"four-byte character", {{0, "\xf0\x9f\x98\x80x"}}, "x"},
      {"C1 control", {{0, "\xc2\x85x"}}, "x"},
      {"split within the wait", {{0, "\xe2"}, {40, "\x95"}, {40, "\x90"}}, "\xcd"},
      {"Latin-1 byte", {{0, "\xe9x"}}, "\x82x"},
      {"Latin-1 byte at end of input", {{0, "\xe4"}}, "\x84"},
      {"stray continuation as Latin-1", {{0, "\xa3"}}, "\x9c"},
      {"cut off: each byte afresh", {{0, "\xc3"}, {80, "\xa3"}}, "\x9c"},
      {"overlong form", {{0, "\xe0\x80\x80"}}, "\x85"},
      {"surrogate", {{0, "\xed\xa0\x80"}}, "\xa1\xff"},  // the continuation bytes afresh: U+00A0 is 255
      {"lead then ASCII", {{0, "\xc3x"}}, "x"},
  });
}

// The 500 ms before the second chunk falls between keys, where the decoder waits without a
// timeout, so nothing expires. After a lone ESC exactly one timed wait expires.
TEST(KeyDecoder, WaitsOnlyWhenNoByteIsAtHand) {
  ScriptedSource whole({{0, "\x1b[A"}, {500, "\x1bOPx"}});
  EXPECT_EQ(decodeAll(whole), ext(72) + ext(59) + "x");
  EXPECT_TRUE(whole.expiredWaits.empty());

  ScriptedSource lone({{0, "\x1b"}, {500, "x"}});
  EXPECT_EQ(decodeAll(lone), "\x1bx");
  EXPECT_EQ(lone.expiredWaits, std::vector<int>{KeyDecoder::kEscapeTimeoutMs});
}

// The gap of 150 is within the given 200 but beyond the default wait, which a gap of 80 already
// exceeds.
TEST(KeyDecoder, UsesTheGivenEscapeWait) {
  ScriptedSource source({{0, "\x1b"}, {150, "[A"}});
  EXPECT_EQ(decodeAll(source, 200), ext(72));
}

// The break arrives while the decoder is looking past ESC. The ESC must still be delivered as 27,
// and the next call must throw with the signal number intact.
TEST(KeyDecoder, ABreakWhileWaitingInsideASequenceEndsAtTheNextKey) {
  ScriptedSource source({{0, "\x1b"}}, SIGINT);
  KeyDecoder decoder(source);
  EXPECT_EQ(decoder.readKey(), 27);
  try {
    decoder.readKey();
    FAIL() << "no break";
  } catch (const BreakRequested& b) {
    EXPECT_EQ(b.signal(), SIGINT);
  }
}

TEST(KeyDecoder, RandomBytesNeverHangOrGrow) {
  // A fixed seed makes each run use the same bytes, so a failure can be repeated.
  std::mt19937 random(20261222);
  // Repeated characters are drawn more often, which makes the beginnings of sequences common.
  const std::string alphabet =
      "\x1b\x1b\x1b[[[OOO0123456789;;;~~^$@ABCDEFHPQRSZapqxM?\x7f\r\x80\xa9\xbf\xc3\xe2\xf0\xff";
  for (int round = 0; round < 500; ++round) {
    std::vector<Chunk> chunks;
    size_t total = 0;
    int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      std::string bytes;
      // Lengths of 1 to 24 go past the 16-byte sequence limit, and the gaps below, 0 to 119, fall
      // on both sides of the wait.
      int length = static_cast<int>(random() % 24) + 1;
      for (int j = 0; j < length; ++j)
        bytes += random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
      total += bytes.size();
      chunks.push_back({static_cast<int>(random() % 120), bytes});
    }
    ScriptedSource source(chunks);
    std::string keys = decodeAll(source);
    EXPECT_TRUE(source.drained());
    // Holds for script input, where a 0 byte passes as one byte. As terminal input a single 0
    // becomes two bytes, and the bound would fail.
    EXPECT_LE(keys.size(), total);
  }
}

}  // namespace
}  // namespace vossik
