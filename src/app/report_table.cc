#include "app/report_table.h"

#include <algorithm>

#include "platform/ascii_glyphs.h"
#include "platform/cp437.h"

namespace vossik {

namespace {

// The cell cut to `width` characters, the last of them an ellipsis when
// anything was cut.
std::string fitted(const std::string& cell, size_t width, bool utf8) {
  if (cell.size() <= width) return reportText(cell, utf8);
  if (utf8) return reportText(cell.substr(0, width - 1), utf8) + "\u2026";
  if (width <= 3) return cell.substr(0, width);
  return reportText(cell.substr(0, width - 3), utf8) + "...";
}

std::string padded(const std::string& text, size_t shownWidth, size_t width, bool right) {
  const std::string blanks(width > shownWidth ? width - shownWidth : 0, ' ');
  return right ? blanks + text : text + blanks;
}

std::string csvField(const std::string& cell) {
  const std::string text = cp437ToUtf8(cell);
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
    widths[i] = std::min(widths[i], std::max(room, std::max(minFlexible, columns[i].header.size())));
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
      const size_t shown = std::min(cells[i].size(), widths[i]);
      out += padded(fitted(cells[i], widths[i], utf8), shown, widths[i], columns[i].alignRight);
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
