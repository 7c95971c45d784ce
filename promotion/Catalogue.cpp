/*
 * Turns the text of a sheet into games in two steps: CutCsvTable splits it into rows of cells
 * without judging them, and ReadGames then filters and converts those rows. LooksLikeWebPage works
 * on the raw body, so a caller can ask it before cutting. No state is kept between calls, and a
 * bad row costs only itself. The log may be null throughout.
 */
#include "promotion/Catalogue.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/core/Log.h"
#include "promotion/MyExtension.h"

CsvTable CutCsvTable(std::string_view body) {
    std::string text;
    text.reserve(body.size());
    for (char c : body)
        if (c != '\r') text += c;
    CsvTable table;
    size_t pos = 0;
    // The bound includes text.size() so that an empty tail is still read as a row. With "a,b\n"
    // the second pass starts at 4, the size, finds one empty cell and stops; without the line
    // feed, pos becomes 4 past a size of 3 and the loop ends by itself.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> row;
        size_t cell = pos;
        for (;;) {
            size_t comma = text.find(',', cell);
            // A comma beyond the line feed belongs to a later row. Clamping it to `end` also marks
            // the last cell, so "a," gives two cells, the second empty.
            if (comma == std::string::npos || comma > end) comma = end;
            row.emplace_back(text, cell, comma - cell);
            if (comma == end) break;
            cell = comma + 1;
        }
        if (row.front().empty()) break;  // the first empty first cell ends the sheet
        table.push_back(std::move(row));
        pos = end + 1;
    }
    return table;
}

// `out` is written only on success. In the classic locale "2.5 " gives 2.5, while "2.5s" fails
// because the "s" is left over.
bool ParseLocaleFloat(const std::string& text, const std::locale& loc, float& out) {
    std::istringstream in(text);
    in.imbue(loc);
    double v = 0;
    in >> v;  // skips leading white space; accepts sign, grouping, separator and exponent
    if (in.fail()) return false;
    in >> std::ws;
    // Reading a number that runs up to the end already sets eof, and ws can then set the fail bit,
    // so eof is the state to test here.
    if (!in.eof()) return false;
    out = static_cast<float>(v);
    return true;
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Skip(platform::Log* log, size_t row, const std::string& why) {
    if (log) log->Warning("promotion sheet: row " + std::to_string(row) + " skipped: " + why);
}

}  // namespace

float RotationSeconds(float seconds, platform::Log* log, const std::string& what) {
    // Infinity would pass the comparison alone, hence the finite test; NaN fails both.
    if (std::isfinite(seconds) && seconds >= kMinRotationSeconds) return seconds;
    if (log) {
        std::ostringstream text;
        // Keeps the numbers in the log line independent of the global locale.
        text.imbue(std::locale::classic());
        text << "promotion: " << what << " of " << seconds << " s is too short; " << kMinRotationSeconds << " s serves";
        log->Warning(text.str());
    }
    return kMinRotationSeconds;
}

std::vector<MoregameInforRef> ReadGames(const CsvTable& table, const std::locale& loc, platform::Log* log,
                                        const std::string& storeLink) {
    std::vector<MoregameInforRef> games;
    for (size_t r = 1; r < table.size(); ++r) {
        const auto& row = table[r];
        if (row.size() < 4) {
            Skip(log, r, "fewer than 4 cells");
            continue;
        }
        // Tested before the ten-cell check, so a row that is switched off is dropped without a log
        // line even when it is short.
        if (Lower(row[3]) != "true") continue;
        if (row.size() < 10) {
            Skip(log, r, "fewer than 10 cells");
            continue;
        }
        // Counts games accepted so far, not table rows, so rows dropped earlier do not use up the
        // cap.
        if (games.size() >= kMaxCatalogueRows) {
            Skip(log, r, "more than " + std::to_string(kMaxCatalogueRows) + " games");
            continue;
        }
        auto g = std::make_shared<MoregameInfor>();
        g->GameName = row[0];
        g->GameLink = row[1];
        g->IconLink = row[2];
        g->FullLink = row[4];
        g->IconFullLink = row[5];
        if (!ParseLocaleFloat(row[6], loc, g->TimeChangeSmall) || !ParseLocaleFloat(row[7], loc, g->TimeChangeFull)) {
            Skip(log, r, "column 6 or 7 is not a number");
            continue;
        }
        // starts_with is evaluated first, which keeps substr within the link.
        if (!storeLink.empty() && !(g->GameLink.starts_with(storeLink) &&
                                    MyExtension::IsValidPackageName(g->GameLink.substr(storeLink.size())))) {
            Skip(log, r, "the link is not a store page");
            continue;
        }
        const std::string at = "row " + std::to_string(r) + ": ";
        // Raised only after the last check that can reject the row, so a skipped row logs its skip
        // alone.
        g->TimeChangeSmall = RotationSeconds(g->TimeChangeSmall, log, at + "the tile time");
        g->TimeChangeFull = RotationSeconds(g->TimeChangeFull, log, at + "the panel time");
        g->VideoSmallLink = row[8];
        g->VideoFullLink = row[9];
        // The ending may stand anywhere in the link: "a.png?x=1" stays as it is, and "a" becomes
        // "a.png".
        if (g->IconLink.find(".png") == std::string::npos) g->IconLink += ".png";
        games.push_back(std::move(g));
    }
    return games;
}

bool LooksLikeWebPage(std::string_view body) {
    size_t i = 0;
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    if (i + 3 <= body.size() && static_cast<unsigned char>(body[i]) == 0xEF) i += 3;  // UTF-8 byte order mark
    // An empty or blank body runs out of characters and is not a web page.
    return i < body.size() && body[i] == '<';
}
