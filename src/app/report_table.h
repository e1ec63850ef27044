// How the reports lay out what they show: an aligned table that fits an
// 80-column terminal, or comma-separated values for spreadsheets and
// scripts. Cells are code-page-437 text (names as the board stores them);
// they leave as UTF-8, or as ASCII outside a UTF-8 locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vossik {

struct ReportColumn {
  std::string header;       // in the table
  std::string csvHeader;    // in the header row of comma-separated values
  bool alignRight = false;  // numbers
  // The one column that takes what room the others leave (the name): its
  // cells are cut to fit, the cut marked with an ellipsis.
  bool flexible = false;
};

// Rows of cells, one cell per column.
using ReportRows = std::vector<std::vector<std::string>>;

// The widest line a table makes when it can: one column short of 80, so
// that no terminal wraps it.
inline constexpr size_t kReportWidth = 79;

// The header line and one line per row, each ended by LF, the columns one
// blank apart. Each column is as wide as its widest cell or header; the
// flexible one gets the rest of kReportWidth, at least `minFlexible`
// characters (and never more than its widest cell).
std::string reportTable(const std::vector<ReportColumn>& columns, const ReportRows& rows, bool utf8,
                        size_t minFlexible = 12);

// The header row (each column's csvHeader) and the rows as comma-separated values (RFC 4180): CR LF
// line ends, a field with a comma, a double quote or a line end in double
// quotes with its quotes doubled. Always UTF-8.
std::string reportCsv(const std::vector<ReportColumn>& columns, const ReportRows& rows);

// Code-page-437 text as the reports write it: UTF-8, or ASCII.
std::string reportText(std::string_view bytes, bool utf8);

}  // namespace vossik
