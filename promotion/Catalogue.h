#pragma once
// The catalogue sheet: CSV text cut into cells and read into games.
//
// Cutting: carriage returns are dropped, lines end at line feeds, cells at every comma (no
// quoting), and the first line whose first cell is empty ends the sheet. Row 0 is the header.
// A row is a game when cell 3, lower-cased, is exactly "true"; it needs ten cells, and its
// columns 6 and 7 are numbers in the given locale. Rows too short to read, rows whose numbers
// do not parse and rows past kMaxCatalogueRows are skipped with a log line.
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "promotion/MoregameInfor.h"

namespace platform {
class Log;
}

inline constexpr size_t kMaxCatalogueRows = 200;  // games read from one sheet

using CsvTable = std::vector<std::vector<std::string>>;

CsvTable CutCsvTable(std::string_view body);

// Parses a decimal number the way `loc` writes one: white space around it, a sign, the
// locale's decimal separator and digit grouping, an exponent. False when anything else is left.
bool ParseLocaleFloat(const std::string& text, const std::locale& loc, float& out);

// The games of a table in row order; `log` (may be null) gets a line for each skipped bad row.
std::vector<MoregameInforRef> ReadGames(const CsvTable& table, const std::locale& loc, platform::Log* log);

// True when the body looks like a web page (a login or error page) instead of CSV text.
bool LooksLikeWebPage(std::string_view body);
