#pragma once
// The catalogue sheet: CSV text cut into cells and read into games.
//
// Cutting: carriage returns are dropped, lines end at line feeds, cells at every comma (no
// quoting), and the first line whose first cell is empty ends the sheet. Row 0 is the header.
// A row is a game when cell 3, lower-cased, is exactly "true"; it needs ten cells, and its
// columns 6 and 7 are numbers in the given locale. Rows too short to read, rows whose numbers
// do not parse, rows whose link is not a store page and rows past kMaxCatalogueRows are
// skipped with a log line. A time below kMinRotationSeconds (or not finite) is raised to it,
// with a log line: a tile or panel would otherwise move on every frame.
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "promotion/MoregameInfor.h"

namespace platform {
class Log;
}

inline constexpr size_t kMaxCatalogueRows = 200;  // games read from one sheet
inline constexpr float kMinRotationSeconds = 1;   // the shortest time a game is shown

using CsvTable = std::vector<std::vector<std::string>>;

CsvTable CutCsvTable(std::string_view body);

// Parses a decimal number the way `loc` writes one: white space around it, a sign, the
// locale's decimal separator and digit grouping, an exponent. False when anything else is left.
bool ParseLocaleFloat(const std::string& text, const std::locale& loc, float& out);

// The games of a table in row order; `log` (may be null) gets a line for each skipped bad row.
// `storeLink` is the store's details page up to "id=": a game's link must be it followed by a
// package name (empty: links are not checked).
std::vector<MoregameInforRef> ReadGames(const CsvTable& table, const std::locale& loc, platform::Log* log,
                                        const std::string& storeLink = {});

// `seconds` as a rotation wait: at least kMinRotationSeconds. Logs (when `log` is given) when
// it had to raise it; `what` names the time in that line.
float RotationSeconds(float seconds, platform::Log* log, const std::string& what);

// True when the body looks like a web page (a login or error page) instead of CSV text.
bool LooksLikeWebPage(std::string_view body);
