// lastline_levels: turns the level sources of content/ into the level resources the game
// loads (Level/Level<N>.json with its puzzle and solved pictures), checks that every level
// can be won by tracing its solution and cannot be won by half of it or off the target, and
// draws the review sheets.
//
//   lastline_levels --content <dir> --out <resources dir> [--sheets <dir>] [--sheet-levels a-b]
//                   [--levels a-b] [--stats] [--ramp <file>]
//
// --ramp writes one JSON line per built level: its target half-width and difficulty at every
// place 1 to 165, the figures tools/ramp/arrange.py orders the levels by.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gameplay/StrokeJudgement.h"
#include "tools/Level.h"
#include "tools/LevelWriter.h"
#include "tools/Render.h"

using namespace levels;
namespace fs = std::filesystem;

namespace {

// Accepts "a-b" or a single number: "5-9" gives 5 and 9, while "12" gives 12 and 12. std::stoi
// throws on text without a leading number, so an empty string or "-3", whose part before the dash
// is empty, comes back as false. On false, a and b may already be changed, so callers must not go
// on with them.
bool ParseRange(const std::string& s, int& a, int& b) {
    const auto dash = s.find('-');
    try {
        a = std::stoi(s.substr(0, dash));
        b = dash == std::string::npos ? a : std::stoi(s.substr(dash + 1));
    } catch (...) {
        return false;
    }
    return a >= 1 && b >= a;
}

// The composition of a level: what it shows, without placement, so two levels that differ only
// in position, size or mirroring count as the same picture.
std::string Composition(const LevelSource& s) {
    // These keys are left out when pictures are compared. A key that is not listed here counts as
    // part of the picture, so a new parameter that only moves or scales a level has to be added.
    static const std::set<std::string> placement{"x",      "y",     "s", "mirror", "rot",  "rev",
                                                 "target", "wider", "c", "kind",   "stop", "scheme"};
    std::string key = s.subject;
    for (const auto& [k, v] : s.params.values)
        if (!placement.count(k)) key += " " + k + "=" + v;
    if (!s.params.Has("miss")) key += " miss=0";
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path content, out, sheets;
    // The sheet range starts out empty (0 to -1), so --sheets on its own makes the folder but
    // draws nothing until --sheet-levels names some levels.
    int first = 1, last = kLevelCount, sheetFirst = 0, sheetLast = -1;
    bool stats = false;
    fs::path ramp;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the option's value by moving i past it. At the end of the line it gives an empty
        // string, which ParseRange rejects and the check after the loop catches for --content and
        // --out.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--content")
            content = next();
        else if (arg == "--out")
            out = next();
        else if (arg == "--sheets")
            sheets = next();
        else if (arg == "--stats")
            stats = true;
        else if (arg == "--ramp")
            ramp = next();
        else if (arg == "--levels" && ParseRange(next(), first, last)) {
        } else if (arg == "--sheet-levels" && ParseRange(next(), sheetFirst, sheetLast)) {
        } else {
            // A range that does not parse also ends up here, because its branch condition is then
            // false. Exit code 2 means a bad command line, 1 means the levels or the output
            // failed.
            std::fprintf(stderr, "lastline_levels: bad argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    if (content.empty() || out.empty()) {
        std::fprintf(stderr,
                     "usage: lastline_levels --content <dir> --out <resources dir> [--sheets <dir>] [--sheet-levels "
                     "a-b] [--levels a-b] [--stats] [--ramp <file>]\n");
        return 2;
    }

    std::vector<LevelSource> sources;
    std::string error;
    if (!ReadLevelSources(content / "levels.txt", sources, error)) {
        std::fprintf(stderr, "lastline_levels: %s\n", error.c_str());
        return 1;
    }
    // Every level exactly once, and no picture twice.
    std::vector<const LevelSource*> byNumber(kLevelCount + 1, nullptr);
    std::map<std::string, int> seen;
    bool ok = true;
    for (const LevelSource& s : sources) {
        // The range tests come first because they guard the index into byNumber. A rejected entry
        // is skipped before its picture is compared.
        if (s.number < 1 || s.number > kLevelCount || byNumber[s.number]) {
            std::fprintf(stderr, "levels.txt:%d: level %d is out of range or given twice\n", s.sourceLine, s.number);
            ok = false;
            continue;
        }
        byNumber[s.number] = &s;
        // emplace keeps the earlier entry, so the message can name the level that showed this
        // picture first in the file.
        auto [it, fresh] = seen.emplace(Composition(s), s.number);
        if (!fresh) {
            std::fprintf(stderr, "levels.txt:%d: level %d shows the same picture as level %d\n", s.sourceLine, s.number,
                         it->second);
            ok = false;
        }
    }
    for (int n = 1; n <= kLevelCount; ++n)
        if (!byNumber[n]) {
            std::fprintf(stderr, "levels.txt: level %d is missing\n", n);
            ok = false;
        }
    // The loops above report every problem before stopping. Past this line byNumber has no null
    // from 1 to kLevelCount, which the workers and the reports rely on.
    if (!ok) return 1;

    const fs::path levelDir = out / "Level";
    std::error_code ec;
    // The error code is not looked at here; a level folder that could not be made shows up as a
    // write failure on each level.
    fs::create_directories(levelDir, ec);
    if (!sheets.empty()) fs::create_directories(sheets, ec);
    // Keeps the loops inside the arrays, which are sized by kLevelCount.
    last = std::min(last, kLevelCount);

    const int thumbW = 112, thumbH = 163;
    // thumbs is indexed from 0, so level n sits at n - 1, while data and failures are indexed by n
    // itself. All three get their full size before the threads start, so each worker writes only
    // the slots of its own level and needs no lock.
    std::vector<cairo_surface_t*> thumbs(kLevelCount, nullptr);
    std::vector<LevelData> data(kLevelCount + 1);
    std::vector<std::string> failures(kLevelCount + 1);
    std::atomic<int> nextLevel{first};
    auto work = [&] {
        LevelWriter writer;
        // Each fetch hands out a different level. A worker stops at its first number past last, so
        // the counter runs on: levels 1-3 with two threads leave it at 6.
        for (int n; (n = nextLevel++) <= last;) {
            LevelData& d = data[n];
            std::string err;
            // A level that cannot be built gets no files, and its thumbnail stays null.
            if (!BuildLevel(*byNumber[n], d, err)) {
                failures[n] = err;
                continue;
            }
            // An empty string means the level passed. A level that fails the check still has its
            // files and thumbnail made, so it can be looked at, but the run ends with exit code 1.
            failures[n] = CheckLevel(d);
            // Borrowed from d, which keeps ownership: these pointers are valid only until the
            // resets at the end of the loop.
            cairo_surface_t* puzzle = d.puzzle.get();
            cairo_surface_t* solved = d.solved.get();
            const std::string base = (levelDir / ("Level" + std::to_string(n))).string();
            bool written =
                WritePalettePng(puzzle, base + "_puzzle.png") && WritePalettePng(solved, base + "_solved.png");
            nlohmann::json prefab;
            if (std::string why; !writer.Prefab(d, prefab, why)) failures[n] += (failures[n].empty() ? "" : "; ") + why;
            std::ofstream json(base + ".json");
            json << prefab.dump() << "\n";
            written = written && static_cast<bool>(json);
            if (!written && failures[n].empty()) failures[n] = "could not write its files";
            // Has to be made while the puzzle surface still exists. main owns the thumbnail and
            // destroys it at the end.
            thumbs[n - 1] = Thumbnail(puzzle, thumbW, thumbH);
            if (!sheets.empty() && n >= sheetFirst && n <= sheetLast) {
                char caption[256];
                std::snprintf(caption, sizeof caption,
                              "Level %d %s (%s): difficulty %.1f, readable %.0f %%, half-width %.0f px (narrowest "
                              "%.0f), line %.2f, wins %.2f-%.2f, guesses win at %.2f-%.2fx",
                              n, d.subject.c_str(), d.kind.c_str(), d.difficulty, d.readability * 100, d.halfWidth,
                              d.measuredHalfWidth, d.length, d.minLength * StrokeJudgement::MinLengthSlack, d.maxLength,
                              d.winLo, d.winHi);
                cairo_surface_t* sheet = RenderLevelSheet(puzzle, solved, d.target, d.stroke, caption);
                WritePng(sheet, (sheets / ("Level" + std::to_string(n) + ".png")).string());
                cairo_surface_destroy(sheet);
            }
            // The pictures are written; keep only what the sequence checks read.
            d.puzzle.reset();
            d.solved.reset();
        }
    };
    std::vector<std::thread> pool;
    // hardware_concurrency may return 0 when the count is unknown; the clamp then still starts one
    // worker.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    // After the joins no worker is left, so data, failures and thumbs can be read freely.
    for (auto& t : pool) t.join();

    int failed = 0;
    double narrowest = 1e9, widestLo = 1, widestHi = 1, tightest = 1e9;
    int narrowestLevel = 0, widestLevel = 0, tightestLevel = 0;
    for (int n = first; n <= last; ++n) {
        const LevelData& d = data[n];
        if (!failures[n].empty()) {
            ++failed;
            std::fprintf(stderr, "level %d (%s): %s\n", n, byNumber[n]->subject.c_str(), failures[n].c_str());
        }
        if (d.measuredHalfWidth > 0 && d.measuredHalfWidth < narrowest)
            narrowest = d.measuredHalfWidth, narrowestLevel = n;
        // Compares the width of the range, not its ends: 0.80-1.30 (0.50) beats 0.90-1.20 (0.30).
        // On a tie the lower level number stays.
        if (d.winHi - d.winLo > widestHi - widestLo) widestLo = d.winLo, widestHi = d.winHi, widestLevel = n;
        if (d.winHi - d.winLo < tightest) tightest = d.winHi - d.winLo, tightestLevel = n;
        if (stats)
            std::printf(
                "%3d %-12s %-10s miss=%d len=%5.2f turn=%5.0f hw=%4.1f measured=%4.1f read=%3.0f%% diff=%4.1f "
                "ends=%3.0f,%3.0f wins=[%.2f, %.2f] box=[%.0f,%.0f %.0f,%.0f] %s guesses=[%.2f, %.2f]x attach=%s "
                "routes=%zu%s ends=%s,%s\n",
                n, d.subject.c_str(), d.kind.c_str(), d.missing, d.length, d.turning, d.halfWidth, d.measuredHalfWidth,
                d.readability * 100, d.difficulty, d.ends[0], d.ends[1], d.minLength * StrokeJudgement::MinLengthSlack,
                d.maxLength, d.boundsMin.x, d.boundsMin.y, d.boundsMax.x, d.boundsMax.y,
                d.polygon ? "polygon" : "circles", d.winLo, d.winHi, d.attach.c_str(), d.routes.size(),
                d.outlined ? " (outline)" : "", d.endTouches[0] ? "body" : "free", d.endTouches[1] ? "body" : "free");
    }
    if (!ramp.empty()) {
        std::ofstream rampOut(ramp);
        for (int n = first; n <= last; ++n) {
            if (data[n].difficulty <= 0) continue;  // not built
            nlohmann::json line{
                {"level", n}, {"halfWidth", nlohmann::json::array()}, {"difficulty", nlohmann::json::array()}};
            // Runs over every place whatever --levels says, since each level is rated as if it
            // stood at each place. Entry 0 of both arrays is place 1.
            for (int place = 1; place <= kLevelCount; ++place) {
                const double hw = HalfWidthFor(place, byNumber[n]->params);
                line["halfWidth"].push_back(hw);
                line["difficulty"].push_back(DifficultyOf(data[n], hw));
            }
            rampOut << line.dump() << "\n";
        }
        // Tested once after all the writing, which also catches a file that never opened.
        if (!rampOut) {
            std::fprintf(stderr, "lastline_levels: cannot write %s\n", ramp.string().c_str());
            ++failed;
        }
    }
    // The sequence checks and the contact sheet need every level, so a run over part of them skips
    // both and leaves an existing contact sheet as it is.
    if (first == 1 && last == kLevelCount) {
        for (const std::string& problem : CheckSequence(sources, data)) {
            std::fprintf(stderr, "levels.txt: %s\n", problem.c_str());
            ++failed;
        }
        cairo_surface_t* sheet = RenderContactSheet(thumbs, thumbW, thumbH);
        if (!WritePng(sheet, (out / "ContactSheet.png").string())) ++failed;
        cairo_surface_destroy(sheet);
    }
    for (cairo_surface_t* t : thumbs)
        if (t) cairo_surface_destroy(t);
    std::printf(
        "lastline_levels: %d levels built, %d failed; narrowest target half-width %.1f px (level %d); guesses win "
        "at %.2f-%.2fx at widest (level %d), over %.2f at narrowest (level %d)\n",
        last - first + 1, failed, narrowest, narrowestLevel, widestLo, widestHi, widestLevel, tightest, tightestLevel);
    // failed also counts sequence problems, an unwritable ramp file and an unwritable contact
    // sheet, not just levels.
    return failed ? 1 : 0;
}
