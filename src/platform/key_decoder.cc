#include "platform/key_decoder.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/run_error.h"
#include "platform/text_mode/cp437.h"

namespace vossik {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlSpaceScanCode = 3;  // Ctrl+@ on DOS

// The keys terminals send as sequences, with their DOS scan codes plain and
// with Shift, Alt and Ctrl; 0 where DOS has no code for the combination, so
// that it is dropped rather than taken for the plain key.
enum class Motion { Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete };

struct KeyCodes {
  uint8_t plain, shift, alt, ctrl;
};

constexpr std::array<KeyCodes, 10> kMotionCodes = {{
    {71, 0, 151, 119},  // Home
    {72, 0, 152, 141},  // Up
    {73, 0, 153, 132},  // PgUp
    {75, 0, 155, 115},  // Left
    {77, 0, 157, 116},  // Right
    {79, 0, 159, 117},  // End
    {80, 0, 160, 145},  // Down
    {81, 0, 161, 118},  // PgDn
    {82, 0, 162, 0},    // Ins
    {83, 0, 163, 0},    // Del
}};

KeyCodes functionKeyCodes(int n) {  // n = 1..12
  if (n <= 10) {
    auto i = static_cast<uint8_t>(n - 1);
    return {static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i), static_cast<uint8_t>(104 + i),
            static_cast<uint8_t>(94 + i)};
  }
  return n == 11 ? KeyCodes{133, 135, 139, 137} : KeyCodes{134, 136, 140, 138};
}

// A key as the terminal names it: a motion key, or function key `function`.
struct NamedKey {
  Motion key = Motion::Home;
  int function = 0;  // 1..12 for F1..F12
};

KeyCodes codesOf(NamedKey k) {
  return k.function > 0 ? functionKeyCodes(k.function) : kMotionCodes[static_cast<size_t>(k.key)];
}

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4. Other
// combinations have no DOS code; they give 0.
uint8_t codeWithModifier(NamedKey k, int modifier) {
  KeyCodes c = codesOf(k);
  switch (modifier) {
    case 1:
      return c.plain;
    case 2:
      return c.shift;
    case 3:
      return c.alt;
    case 5:
      return c.ctrl;
    default:
      return 0;
  }
}

NamedKey fn(int n) {
  return NamedKey{Motion::Home, n};
}
NamedKey motion(Motion k) {
  return NamedKey{k, 0};
}

// The key of "ESC [ n ~" (and rxvt's "ESC [ n ^" and "ESC [ n $").
std::optional<NamedKey> tildeKey(int n) {
  static constexpr struct {
    int number;
    Motion key;
  } kMotion[] = {{1, Motion::Home},   {7, Motion::Home},   {4, Motion::End},    {8, Motion::End},
                 {2, Motion::Insert}, {3, Motion::Delete}, {5, Motion::PageUp}, {6, Motion::PageDown}};
  for (const auto& m : kMotion)
    if (m.number == n) return motion(m.key);
  if (n >= 11 && n <= 15) return fn(n - 10);  // F1-F5; 16 and 22 are gaps
  if (n >= 17 && n <= 21) return fn(n - 11);  // F6-F10
  if (n == 23 || n == 24) return fn(n - 12);  // F11, F12
  return std::nullopt;
}

// The key of a letter final, in "ESC [ 1 ; m X" or "ESC O X".
std::optional<NamedKey> letterKey(uint8_t final) {
  static constexpr struct {
    uint8_t final;
    Motion key;
  } kMotion[] = {{'A', Motion::Up},   {'B', Motion::Down}, {'C', Motion::Right},
                 {'D', Motion::Left}, {'H', Motion::Home}, {'F', Motion::End}};
  for (const auto& m : kMotion)
    if (m.final == final) return motion(m.key);
  if (final >= 'P' && final <= 'S') return fn(final - 'P' + 1);  // F1-F4
  return std::nullopt;
}

// What a keypad key sends in application mode ("ESC O p" for 0 and so on),
// as the character the key is labelled with.
std::optional<uint8_t> keypadCharacter(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<uint8_t>('0' + (final - 'p'));
  if (final == 'M') return kKeyEnter;
  static constexpr std::string_view kOthers = "k+m-j*o/n.l,X=";  // final, then its character
  for (size_t i = 0; i < kOthers.size(); i += 2)
    if (static_cast<uint8_t>(kOthers[i]) == final) return static_cast<uint8_t>(kOthers[i + 1]);
  return std::nullopt;
}

// The DOS scan code of Alt with a printable key: the letters by their place
// on the keyboard, the digits 120 to 129, '-' and '='. 0 where DOS has none.
uint8_t altScanCode(uint8_t key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
  static constexpr struct {
    std::string_view keys;
    uint8_t first;
  } kRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120}};
  for (const auto& row : kRows)
    if (size_t at = row.keys.find(static_cast<char>(key)); at != std::string_view::npos)
      return static_cast<uint8_t>(row.first + at);
  return 0;
}

bool isPrintable(uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

bool isFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool isParameterOrIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

// Splits "n;m" into numbers; an empty field is the default 1. Nothing when
// a field holds anything but digits or there are more than two fields.
std::optional<std::vector<int>> numericParameters(std::string_view text) {
  std::vector<int> fields;
  int value = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      fields.push_back(digits ? value : 1);
      value = 0;
      digits = false;
      continue;
    }
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    if (value < 1000) value = value * 10 + (c - '0');
    digits = true;
  }
  if (fields.size() > 2) return std::nullopt;
  return fields;
}

}  // namespace

KeyDecoder::KeyDecoder(ByteSource& source, KeyInput input, int escapeTimeoutMs)
    : source_(source), input_(input), escapeTimeoutMs_(escapeTimeoutMs) {}

uint8_t KeyDecoder::readKey() {
  while (keys_.empty()) decodeNext();
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<uint8_t> KeyDecoder::nextByte(int timeoutMs) {
  if (!pending_.empty()) {
    uint8_t b = pending_.front();
    pending_.pop_front();
    return b;
  }
  if (timeoutMs < 0) {
    if (endSignal_ >= 0) throw BreakRequested(endSignal_);
    for (;;) {
      if (std::optional<uint8_t> b = source_.next(-1)) return b;
    }
  }
  if (endSignal_ >= 0) return std::nullopt;
  try {
    return source_.next(timeoutMs);
  } catch (const BreakRequested& end) {
    // An Escape typed last before the end of a script must still count:
    // finish this key, and end at the next wait.
    endSignal_ = end.signal();
    return std::nullopt;
  }
}

void KeyDecoder::emitPlain(const std::string& bytes) {
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void KeyDecoder::emitExtended(uint8_t scanCode) {
  if (scanCode == 0) return;  // a combination DOS has no code for
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

void KeyDecoder::emitCodePoint(char32_t codePoint) {
  if (codePoint >= 0x80 && codePoint <= 0x9F) return;  // C1 controls
  if (std::optional<uint8_t> b = unicodeToCp437(codePoint)) keys_.push_back(*b);
}

void KeyDecoder::emitAlt(uint8_t printable) {
  // Alt+Space is a plain space on DOS too.
  if (printable == ' ') return keys_.push_back(' ');
  emitExtended(altScanCode(printable));
}

void KeyDecoder::decodeNext() {
  uint8_t b = *nextByte(-1);
  if (b == 0 && input_ == KeyInput::Terminal) {
    emitExtended(kCtrlSpaceScanCode);
  } else if (b == kEsc) {
    decodeEscape();
  } else if (b == 127) {
    keys_.push_back(kKeyBackspace);
  } else if (b < 0x80) {
    keys_.push_back(b);
  } else {
    decodeUtf8(b);
  }
}

void KeyDecoder::decodeEscape() {
  std::optional<uint8_t> b = nextByte(escapeTimeoutMs_);
  if (!b) {
    keys_.push_back(kKeyEscape);
    return;
  }
  if (*b == '[') return decodeCsi();
  if (*b == 'O') return decodeSs3();
  // Terminals send Alt with a key as ESC and the key: never Escape, then
  // the key.
  if (isPrintable(*b)) return emitAlt(*b);
  keys_.push_back(kKeyEscape);
  giveBack(*b);
}

void KeyDecoder::decodeCsi() {
  std::string held = "\x1b[";
  std::optional<uint8_t> b = nextByte(escapeTimeoutMs_);
  if (!b) return emitAlt('[');
  if (*b == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    held += '[';
    std::optional<uint8_t> f = nextByte(escapeTimeoutMs_);
    if (!f) return emitPlain(held);
    if (*f >= 'A' && *f <= 'E') return emitExtended(codesOf(fn(*f - 'A' + 1)).plain);
    if (isFinal(*f)) return;  // complete, unknown
    emitPlain(held);
    return giveBack(*f);
  }
  for (;;) {
    if (!b) return emitPlain(held);
    if (isFinal(*b)) break;
    // rxvt ends Shift-modified keys with '$', an intermediate byte elsewhere.
    if (*b == '$' && held.size() > 2 && held.find_first_not_of("0123456789", 2) == std::string::npos) break;
    if (!isParameterOrIntermediate(*b)) {
      // Not part of any sequence: what came so far is plain keys, and this
      // byte starts the next key.
      emitPlain(held);
      return giveBack(*b);
    }
    held += static_cast<char>(*b);
    if (held.size() >= kMaxSequence) return emitPlain(held);
    b = nextByte(escapeTimeoutMs_);
  }

  uint8_t final = *b;
  std::optional<std::vector<int>> fields = numericParameters(std::string_view(held).substr(2));
  if (!fields) return;  // private, intermediate or sub-parameter forms: swallowed
  const std::vector<int>& p = *fields;
  switch (final) {
    case '~':
    case '^':
    case '$': {
      if (p[0] == 200 || p[0] == 201) return;  // bracketed paste: the text stays
      std::optional<NamedKey> k = tildeKey(p[0]);
      if (!k) return;
      int modifier = final == '~' ? (p.size() > 1 ? p[1] : 1) : (p.size() > 1 ? 0 : final == '^' ? 5 : 2);
      return emitExtended(codeWithModifier(*k, modifier));
    }
    case 'Z':
      if (held.size() == 2) emitExtended(15);  // Shift-Tab
      return;
    default: {
      std::optional<NamedKey> k = letterKey(final);
      if (!k || p[0] != 1) return;
      // ESC [ P is no key; xterm sends F1-F4 in CSI form only modified.
      if (k->function > 0 && p.size() < 2) return;
      return emitExtended(codeWithModifier(*k, p.size() > 1 ? p[1] : 1));
    }
  }
}

void KeyDecoder::decodeSs3() {
  std::string held = "\x1bO";
  std::optional<uint8_t> b = nextByte(escapeTimeoutMs_);
  int modifier = 1;
  if (b && *b >= '1' && *b <= '9') {  // a modifier before the final (Konsole, old xterm)
    held += static_cast<char>(*b);
    modifier = *b - '0';
    b = nextByte(escapeTimeoutMs_);
  } else if (!b) {
    return emitAlt('O');  // Alt+Shift+O
  }
  if (!b) return emitPlain(held);
  if (!isFinal(*b)) {
    emitPlain(held);
    return giveBack(*b);
  }
  uint8_t final = *b;
  if (std::optional<NamedKey> k = letterKey(final)) return emitExtended(codeWithModifier(*k, modifier));
  if (modifier != 1) return;
  if (std::optional<uint8_t> c = keypadCharacter(final)) {
    keys_.push_back(*c);
    return;
  }
  // rxvt's Ctrl-arrows.
  static constexpr std::array<Motion, 4> kRxvtCtrl = {Motion::Up, Motion::Down, Motion::Right, Motion::Left};
  if (final >= 'a' && final <= 'd')
    emitExtended(kMotionCodes[static_cast<size_t>(kRxvtCtrl[final - 'a'])].ctrl);
}

void KeyDecoder::decodeUtf8(uint8_t lead) {
  int needed = 0;
  char32_t codePoint = 0;
  uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return emitCodePoint(lead);  // not a UTF-8 lead: taken as Latin-1
  }

  std::string taken;
  for (int i = 0; i < needed; ++i) {
    std::optional<uint8_t> b = nextByte(escapeTimeoutMs_);
    bool fits = b && *b >= low && *b <= high;
    if (!fits) {
      // A broken character: the lead byte as Latin-1, and the bytes after
      // it decoded afresh.
      if (b) giveBack(*b);
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) giveBack(static_cast<uint8_t>(*it));
      return emitCodePoint(lead);
    }
    taken += static_cast<char>(*b);
    codePoint = (codePoint << 6) | (*b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  emitCodePoint(codePoint);
}

}  // namespace vossik
