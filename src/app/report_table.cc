/*
 * Lays out rows of cells as an aligned text table or as CSV. Cells arrive in CP437, where a byte
 * is a character, so widths are measured and cuts made on the raw bytes, and conversion comes
 * last. The table is sized in full before its first line is written; CSV needs no widths and cuts
 * nothing.
 */
#include "app/report_table.h"

#include <algorithm>

#include "platform/text_mode/ascii_glyphs.h"
#include "platform/text_mode/cp437.h"

namespace vossik {

namespace {

// A cell as shown: its text, and how many columns it takes.
struct Shown {
  std::string text;
  // Kept apart from text.size(), since in UTF-8 the ellipsis is three bytes but one column.
  size_t columns;
};

// The cell cut to `width` columns, the cut marked with an ellipsis (one
// character in UTF-8, three in ASCII); a cut that falls after a word ends
// at the word.
Shown fitted(const std::string& cell, size_t width, bool utf8) {
  if (cell.size() <= width) return {reportText(cell, utf8), cell.size()};
  const std::string ellipsis = utf8 ? "\u2026" : "...";
  const size_t marked = utf8 ? 1 : 3;
  std::string text = cell.substr(0, width > marked ? width - marked : 0);
  // "John Smith" at width 6 in UTF-8 is cut to "John ", then "John" plus the ellipsis, 5 columns.
  // For all blanks npos + 1 is 0, which empties the text.
  text.erase(text.find_last_not_of(' ') + 1);
  return {reportText(text, utf8) + ellipsis, text.size() + marked};
}

std::string padded(const std::string& text, size_t shownWidth, size_t width, bool right) {
  // The test keeps the unsigned subtraction from wrapping when the text is wider than its column.
  const std::string blanks(width > shownWidth ? width - shownWidth : 0, ' ');
  return right ? blanks + text : text + blanks;
}

std::string csvField(const std::string& cell) {
  const std::string text = cp437ToUtf8(cell);
  // Quotes only where needed: Smith, "Bob" becomes "Smith, ""Bob""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i == 0 ? "" : ",") + csvField(cells[i]);
  return line + "\r\n";
}

}  // namespace

std::string reportText(std::string_view bytes, bool utf8) {
  return utf8 ? cp437ToUtf8(bytes) : cp437ToAscii(bytes);
}

std::string reportTable(const std::vector<ReportColumn>& columns, const ReportRows& rows, bool utf8,
                        size_t minFlexible) {
  std::vector<size_t> widths;
  for (const ReportColumn& column : columns) widths.push_back(column.header.size());
  for (const std::vector<std::string>& row : rows)
    for (size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  size_t fixed = columns.empty() ? 0 : columns.size() - 1;  // the blanks between columns
  for (size_t i = 0; i < columns.size(); ++i)
    if (!columns[i].flexible) fixed += widths[i];
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].flexible) continue;
    const size_t room = fixed < kReportWidth ? kReportWidth - fixed : 0;
    // A flexible column never grows past its widest cell, nor shrinks below minFlexible or its
    // header while its cells are wider than that. With 25 columns of room a 40-wide name gets 25;
    // with too little room the line runs past kReportWidth instead.
    widths[i] = std::min(widths[i], std::max(room, std::max(minFlexible, columns[i].header.size())));
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Shown shown = fitted(cells[i], widths[i], utf8);
      out += padded(shown.text, shown.columns, widths[i], columns[i].alignRight);
      if (i + 1 < columns.size()) out += ' ';
    }
    // No line ends in blanks, whatever its last cells hold.
    out.erase(out.find_last_not_of(' ') + 1);
    return out + "\n";
  };
  std::vector<std::string> headers;
  for (const ReportColumn& column : columns) headers.push_back(column.header);
  std::string table = line(headers);
  for (const std::vector<std::string>& row : rows) table += line(row);
  return table;
}

std::string reportCsv(const std::vector<ReportColumn>& columns, const ReportRows& rows) {
  std::vector<std::string> headers;
  for (const ReportColumn& column : columns) headers.push_back(column.csvHeader);
  std::string csv = csvLine(headers);
  for (const std::vector<std::string>& row : rows) csv += csvLine(row);
  return csv;
}

}  // namespace vossik
