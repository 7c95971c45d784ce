// The promotion catalogue sheet as CSV text, in the two number forms the game meets.
#include "promotion/Catalogue.h"

#include <locale>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = fuzz::Text(data, size);
    LooksLikeWebPage(body);
    const CsvTable table = CutCsvTable(body);
    fuzz::QuietLog log;
    const auto games = ReadGames(table, std::locale::classic(), &log);
    FUZZ_CHECK(games.size() <= kMaxCatalogueRows);
    float f = 0;
    for (const auto& row : table)
        for (const auto& cell : row) ParseLocaleFloat(cell, std::locale::classic(), f);
    return 0;
}
