// The catalogue sheet's rules: cutting CSV text into cells, which rows become games, the
// ".png" rule, numbers in the device's locale, and malformed rows.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "platform/core/Log.h"
#include "promotion/Catalogue.h"
#include "promotion/MyExtension.h"

namespace {

// Ten columns, counted from 0: the active flag is column 3 and the two times are columns 6 and 7.
// The header's own flag cell reads "active", not "true".
const char* kHeader = "name,link,icon,active,fulllink,fullicon,smalltime,fulltime,smallvideo,fullvideo\n";

// Runs the same two steps for each test, cutting the text into cells and then turning rows into
// games. Tests that leave out the store use short links such as "L1".
std::vector<MoregameInforRef> Games(const std::string& body, const std::locale& loc = std::locale::classic(),
                                    platform::Log* log = nullptr, const std::string& store = {}) {
    return ReadGames(CutCsvTable(body), loc, log, store);
}

// The cutter knows no quoting: a comma inside quotes still splits, and the quote marks stay in the
// cells. A blank line is a row whose first cell is empty, so it ends the sheet just as ",x" does,
// and the rows after it are lost. A final newline adds no row.
TEST(CatalogueCutting, LinesAndCells) {
    struct Case {
        const char* name;
        std::string body;
        CsvTable want;
    } cases[] = {
        {"empty body", "", {}},
        {"commas always split, empty cells count", "a,,b\nc", {{"a", "", "b"}, {"c"}}},
        {"quotes are plain text", "\"x,y\",z", {{"\"x", "y\"", "z"}}},
        {"CR LF reads like LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"carriage returns vanish everywhere", "a\r,b\rc\n", {{"a", "bc"}}},
        {"the first empty first cell ends the sheet", "a\n,x\nb\n", {{"a"}}},
        {"a blank line hides the rest", "a\n\nb\n", {{"a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutCsvTable(c.body), c.want);
    }
}

// Each cell has its own value, so two swapped columns would show up.
TEST(CatalogueRows, UsedRowsFillEveryFieldInColumnOrder) {
    auto games = Games(std::string(kHeader) + "Puzzle One,L1,icon1,TRUE,full1,image1,5,8.5,v1,v2\n");
    ASSERT_EQ(games.size(), 1u);
    const MoregameInfor& g = *games[0];
    EXPECT_EQ(g.GameName, "Puzzle One");
    EXPECT_EQ(g.GameLink, "L1");
    // Only the small icon gets ".png" added; the full picture's "image1" below stays as written.
    EXPECT_EQ(g.IconLink, "icon1.png");
    EXPECT_EQ(g.FullLink, "full1");
    EXPECT_EQ(g.IconFullLink, "image1");
    EXPECT_FLOAT_EQ(g.TimeChangeSmall, 5);
    EXPECT_FLOAT_EQ(g.TimeChangeFull, 8.5f);
    EXPECT_EQ(g.VideoSmallLink, "v1");
    EXPECT_EQ(g.VideoFullLink, "v2");
}

// Two kinds of skipping are told apart: a row whose flag is not "true" is passed over silently,
// while a row that can't be read leaves a log line. The flag ignores letter case but not
// surrounding spaces.
TEST(CatalogueRows, ActiveFlagAndRowShapes) {
    platform::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    auto games = Games(std::string(kHeader) +
                           "A,la,i,true,,,1,2,,\n"   // used
                           "B,lb,i,True,,,1,2,,\n"   // any letter case
                           "C,lc,i,true ,,,1,2,,\n"  // trailing space: skipped
                           "D,ld,i,yes,,,1,2,,\n"    // not "true": skipped
                           "E,le,i,1\n"              // skipped row needs only four cells
                           "F,lf\n"                  // too short to read: skipped, logged
                           "G,lg,i,true,,,1,2\n"     // used row with eight cells: skipped, logged
                           "H,lh,i,TRUE,,,x,2,,\n"   // column 6 not a number: skipped, logged
                           "I,li,i,TRUE,,,1,2,,,extra\n"
                           "\n"
                           "J,lj,i,true,,,1,2,,\n",  // after the blank line: never read
                       std::locale::classic(), &log);
    std::vector<std::string> names;
    for (const auto& g : games) names.push_back(g->GameName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "I"}));
    // One line each for F, G and H. The inactive rows C, D and E add none, and neither does J,
    // which is never reached.
    EXPECT_EQ(log.Captured().size(), 3u);
}

// ".png" is appended unless that exact lower-case text occurs somewhere in the link, not just at
// its end. So "a.png/b.jpg" stays as it is, "icon.PNG" gains a second ending, and an empty cell
// becomes ".png".
TEST(CatalogueRows, PngRule) {
    struct Case {
        const char* icon;
        const char* want;
    } cases[] = {
        {"http://h/icon", "http://h/icon.png"},
        {"http://h/icon.png?size=2", "http://h/icon.png?size=2"},
        {"http://h/a.png/b.jpg", "http://h/a.png/b.jpg"},
        {"http://h/icon.PNG", "http://h/icon.PNG.png"},
        {"", ".png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        auto games = Games(std::string(kHeader) + "A,l," + c.icon + ",true,,,1,2,,\n");
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(games[0]->IconLink, c.want);
    }
}

// A locale that writes numbers as 1.234,5.
struct CommaDecimal : std::numpunct<char> {
    // With these three overrides a stream reads "1.234,5" as 1234.5.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits. With an empty grouping the stream would not accept the "." as a
    // separator and would stop reading there.
    std::string do_grouping() const override { return "\3"; }
};

TEST(CatalogueNumbers, ReadInTheDeviceLocale) {
    // The locale takes ownership of the facet and deletes it with its last copy, so there is no
    // matching delete here.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    // The whole text has to be a number, with spaces around it allowed. "3x" fails for what is
    // left over, and so does "2,5" in the classic locale, where reading stops at the comma.
    struct Case {
        const char* text;
        bool commaLocale;
        bool ok;
        float want;
    } cases[] = {
        {"5", false, true, 5},
        {" 2.5 ", false, true, 2.5f},
        {"-1.5e1", false, true, -15},
        {"+3", false, true, 3},
        {"2,5", false, false, 0},
        {"2,5", true, true, 2.5f},
        {"1.234,5", true, true, 1234.5f},
        {"abc", false, false, 0},
        {"", false, false, 0},
        {"3x", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float v = 0;
        EXPECT_EQ(ParseLocaleFloat(c.text, c.commaLocale ? comma : std::locale::classic(), v), c.ok);
        // The output value is compared only on success; nothing is promised about it after a
        // failure.
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.want);
        }
    }
    // A comma locale still needs the decimal comma to be its own cell: "4,5" splits.
    auto games = Games(std::string(kHeader) + "A,l,i,true,,,4,5,6,,\n", comma);
    // The cells of this row are A, l, i, true, two empty ones, then 4, 5 and 6. So 4 lands in
    // column 6 and 5 in column 7, and the 6 slips into the small video's column.
    ASSERT_EQ(games.size(), 1u);
    EXPECT_FLOAT_EQ(games[0]->TimeChangeSmall, 4);
    EXPECT_FLOAT_EQ(games[0]->TimeChangeFull, 5);
}

TEST(CatalogueRows, RowCap) {
    std::string body = kHeader;
    // Every row is valid and active, so only the cap can keep the last five out.
    for (size_t i = 0; i < kMaxCatalogueRows + 5; ++i) body += "G" + std::to_string(i) + ",l,i,true,,,1,2,,\n";
    EXPECT_EQ(Games(body).size(), kMaxCatalogueRows);
}

// A sheet address may answer with an HTML page, such as a login form, in place of CSV. Leading
// spaces don't hide such a page, and an empty answer does not count as one.
TEST(CatalogueAnswer, WebPagesAreNotSheets) {
    EXPECT_TRUE(LooksLikeWebPage("  <!DOCTYPE html><html>"));
    EXPECT_TRUE(LooksLikeWebPage("<html>login</html>"));
    EXPECT_FALSE(LooksLikeWebPage("name,link\n"));
    EXPECT_FALSE(LooksLikeWebPage(""));
}

TEST(CatalogueRows, TimesBelowTheFloorAreRaisedAndLinksMustBeStorePages) {
    const std::string store = "https://store.example/details?id=";
    platform::Log log;
    log.SetCapture(true);
    // The link must start with the store address and go on with something shaped like a package
    // name: "../etc" has the right start and is still dropped, as is the bare "com.t.e" without
    // the address.
    const auto games = Games(std::string(kHeader) +                                        //
                                 "a," + store + "com.t.a,i,true,,,0,-2,,\n" +              // raised
                                 "b," + store + "com.t.b,i,true,,,2.5,0.5,,\n" +           // kept, raised
                                 "c,https://elsewhere.example/com.t.c,i,true,,,5,5,,\n" +  // dropped
                                 "d," + store + "../etc,i,true,,,5,5,,\n" +                // dropped
                                 "e,com.t.e,i,true,,,5,5,,\n",                             // dropped
                             std::locale::classic(), &log, store);
    ASSERT_EQ(games.size(), 2u);
    // Zero and negative times end up at the floor as well; they neither drop the row nor pass
    // through.
    EXPECT_EQ(games[0]->TimeChangeSmall, kMinRotationSeconds);
    EXPECT_EQ(games[0]->TimeChangeFull, kMinRotationSeconds);
    // 2.5 is kept while 0.5 in the same row is raised, so the two times are judged separately.
    EXPECT_EQ(games[1]->TimeChangeSmall, 2.5f);
    EXPECT_EQ(games[1]->TimeChangeFull, kMinRotationSeconds);
    int skipped = 0;
    // Matches on the ending, so other messages in the log don't disturb the count.
    for (const auto& l : log.Captured()) skipped += l.text.ends_with("skipped: the link is not a store page");
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(RotationSeconds(0.25f, nullptr, "x"), kMinRotationSeconds);
    // The floor itself is allowed and comes back unchanged. A null log is accepted in these calls.
    EXPECT_EQ(RotationSeconds(kMinRotationSeconds, nullptr, "x"), kMinRotationSeconds);
    EXPECT_EQ(RotationSeconds(30, nullptr, "x"), 30);
}

TEST(GameNames, UpperCasedByUnicodeWhateverTheProcessLocale) {
    // Known upper-case forms, not the function's own output: full mappings (one letter may
    // become two), letters outside Latin, and text that is not UTF-8 left as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"çelik oyun", "ÇELIK OYUN"},
        {"Straße", "STRASSE"},
        {"ǆemal", "ǄEMAL"},
        {"σοφία", "ΣΟΦΊΑ"},
        {"шахматы", "ШАХМАТЫ"},
        {"ﬁsh", "FISH"},
        {"istanbul", "ISTANBUL"},  // no language's special rule: the dotless capital I
        {"puzzle 2 go!", "PUZZLE 2 GO!"},
        {"", ""},
        {"bad \xff byte", "bad \xff byte"},
    };
    // The same table must hold under both settings; a conversion built on the C library's toupper
    // would change with them.
    for (const char* cLocale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(cLocale);
        std::setlocale(LC_ALL, cLocale);
        for (const auto& c : cases) EXPECT_EQ(MyExtension::ToUpper(c.in), c.out) << c.in;
    }
    // The C locale belongs to the whole process, so it is put back for the tests that run after
    // this one.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
