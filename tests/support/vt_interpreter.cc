/*
 * Plays a byte stream onto a grid of cells and records what it finds wrong instead of stopping.
 * Bytes pass from feed() to byte(), which assembles code points, then to codePoint(), whose state
 * machine sends them on as glyphs, controls or escape sequences. Decoder and parser state live in
 * members, so a sequence may be split across feed() calls. Glyphs are stored with the pen that SGR
 * sequences set, at a cursor that may rest one column past the edge until the next glyph.
 */
#include "support/vt_interpreter.h"

#include <utility>

namespace vossik::testing {

namespace {

// The line-drawing set of VT100 terminals, for the characters 0x5F to 0x7E.
constexpr char32_t kLineDrawing[32] = {
    U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

}  // namespace

VtInterpreter::VtInterpreter(int columns, int rows, bool utf8)
    : columns_(columns), rows_(rows), utf8_(utf8), cells_(static_cast<size_t>(columns * rows)) {}

// The set starts at 0x5F, so 'q' (0x71) picks entry 18, the horizontal line U+2500; characters
// outside the range come back unchanged.
char32_t VtInterpreter::lineDrawingGlyph(char32_t ch) {
  return ch >= 0x5F && ch <= 0x7E ? kLineDrawing[ch - 0x5F] : ch;
}

void VtInterpreter::feed(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<unsigned char>(c));
}

void VtInterpreter::problem(std::string what) {
  // Keeps the first 20 entries, so a badly broken stream cannot bury the earliest problems.
  if (problems_.size() < 20) problems_.push_back(std::move(what));
}

void VtInterpreter::byte(unsigned char b) {
  if (!utf8_) {
    if (b < 0x80)
      codePoint(b);
    else
      problem("byte " + std::to_string(b) + " on an ASCII terminal");
    return;
  }
  if (missing_ > 0) {
    if ((b & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94 and ends as
      // 0x2500, which passes the three-byte minimum of 0x800.
      partial_ = (partial_ << 6) | (b & 0x3F);
      if (--missing_ == 0) {
        // The minimum rejects overlong forms, such as C0 80 for NUL; surrogates and values above
        // 0x10FFFF are not characters either.
        if (partial_ < minimum_ || partial_ > 0x10FFFF || (partial_ >= 0xD800 && partial_ < 0xE000))
          problem("bad UTF-8");
        else
          codePoint(partial_);
      }
      return;
    }
    // The byte that cut the sequence short is not dropped: it goes on below and is decoded as the
    // start of something new, so an ESC here still takes effect.
    problem("cut UTF-8 sequence");
    missing_ = 0;
  }
  if (b < 0x80) {
    codePoint(b);
  } else if ((b & 0xE0) == 0xC0) {
    partial_ = b & 0x1F, missing_ = 1, minimum_ = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    partial_ = b & 0x0F, missing_ = 2, minimum_ = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    partial_ = b & 0x07, missing_ = 3, minimum_ = 0x10000;
  } else {
    problem("bad UTF-8 lead byte");
  }
}

void VtInterpreter::codePoint(char32_t cp) {
  switch (state_) {
    case State::Text:
      if (cp == 0x1B) {
        state_ = State::Escape;
      } else if (cp < 0x20 || cp == 0x7F) {
        control(static_cast<unsigned char>(cp));
      } else if (cp >= 0x80 && cp < 0xA0) {
        problem("C1 control");
      } else {
        glyph(cp);
      }
      return;
    case State::Escape:
      if (cp == '[') {
        state_ = State::Csi;
        csi_.clear();
      } else if (cp == '(') {
        state_ = State::Charset;
      } else {
        // The unexpected character is used up with the ESC and is not drawn; parsing resumes as
        // text with the next one.
        problem("ESC not followed by [ or (");
        state_ = State::Text;
      }
      return;
    case State::Charset:
      if (cp == '0' || cp == 'B')
        lineDrawing_ = cp == '0';
      else
        problem("unknown character set");
      state_ = State::Text;
      return;
    case State::Csi:
      if (cp >= 0x20 && cp <= 0x3F) {
        csi_ += static_cast<char>(cp);
      } else if (cp >= 0x40 && cp <= 0x7E) {
        // The final byte is stored too, since sequence() takes it from the end of csi_ and problem
        // messages show it.
        csi_ += static_cast<char>(cp);
        sequence();
        state_ = State::Text;
      } else {
        problem("bad byte in CSI");
        state_ = State::Text;
      }
      return;
  }
}

void VtInterpreter::control(unsigned char b) {
  switch (b) {
    case 7:
      ++bells_;
      return;
    case 8:
      ++plainControls_;
      // Past the edge, the cursor counts as being on the last column: on 80 columns, 81 becomes 80
      // and the backspace then moves it to 79.
      if (column_ > columns_) column_ = columns_;
      if (column_ > 1) --column_;
      return;
    case 10:
      ++plainControls_;
      lineFeed();
      return;
    case 13:
      ++plainControls_;
      column_ = 1;
      return;
    default:
      problem("control byte " + std::to_string(b));
  }
}

void VtInterpreter::glyph(char32_t cp) {
  // The wrap waits until another glyph arrives, so filling the bottom right cell does not scroll
  // the screen by itself. Without autowrap the glyph overwrites the last column.
  if (column_ > columns_) {
    if (autowrap_) {
      column_ = 1;
      lineFeed();
    } else {
      problem("glyph past the last column");
      column_ = columns_;
    }
  }
  // Translated when drawn, so cells hold the visible character and a later change of character set
  // does not alter them.
  if (lineDrawing_) cp = lineDrawingGlyph(cp);
  cells_[(row_ - 1) * columns_ + (column_ - 1)] = Cell{cp, pen_.foreground, pen_.background, pen_.blink};
  ++column_;
}

void VtInterpreter::lineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the screen scrolls: the top row goes, a row of default cells is added below,
  // and the cursor keeps its row and column.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<size_t>(columns_ * rows_));
}

void VtInterpreter::sequence() {
  char final = csi_.back();
  std::string body = csi_.substr(0, csi_.size() - 1);
  bool isPrivate = !body.empty() && body[0] == '?';
  if (isPrivate) body.erase(0, 1);
  std::vector<int> params;
  std::string number;
  // Running one step past the end stores the last parameter as well. An empty body therefore gives
  // a single 0, which makes ESC [ H go home and ESC [ m reset the pen, and params[0] exists in
  // every branch below.
  for (size_t i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == ';') {
      params.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else if (body[i] >= '0' && body[i] <= '9') {
      number += body[i];
    } else {
      problem("odd CSI parameters: " + csi_);
      return;
    }
  }

  if (isPrivate && (final == 'h' || final == 'l') && params.size() == 1) {
    bool on = final == 'h';
    if (params[0] == 25) {
      cursorVisible_ = on;
    } else if (params[0] == 7) {
      autowrap_ = on;
    } else {
      problem("unknown mode " + csi_);
    }
  } else if (!isPrivate && final == 'H' && params.size() <= 2) {
    int row = params[0] == 0 ? 1 : params[0];
    int column = params.size() < 2 || params[1] == 0 ? 1 : params[1];
    if (row > rows_ || column > columns_) problem("cursor placed off the screen: " + csi_);
    // Clamping after the report keeps later glyphs inside cells_.
    row_ = row > rows_ ? rows_ : row;
    column_ = column > columns_ ? columns_ : column;
  } else if (!isPrivate && final == 'J' && params == std::vector<int>{2}) {
    // Erased cells take the current background, as on xterm.
    for (Cell& c : cells_) c = Cell{U' ', -1, pen_.background, false};
    // The cursor stays where it was; ED 2 does not move it home.
    ++clears_;
  } else if (!isPrivate && final == 'm') {
    selectGraphicRendition(params);
  } else {
    problem("unknown sequence " + csi_);
  }
}

// Parameters apply from left to right, so 0;5;93;44 resets the pen, then sets blink, foreground 11
// and background 4. A 0 placed last would undo the others.
void VtInterpreter::selectGraphicRendition(const std::vector<int>& params) {
  for (int p : params) {
    if (p == 0) {
      pen_ = Cell{};
    } else if (p == 5) {
      pen_.blink = true;
    } else if (p >= 30 && p <= 37) {
      pen_.foreground = p - 30;
    } else if (p >= 90 && p <= 97) {
      pen_.foreground = p - 90 + 8;
    } else if (p >= 40 && p <= 47) {
      pen_.background = p - 40;
    } else {
      problem("unknown SGR " + std::to_string(p));
    }
  }
}

}  // namespace vossik::testing
