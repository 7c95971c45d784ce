// The promotion cache's file names: a package name comes from a store link in the downloaded
// sheet and becomes part of a path under the clip folder. Whatever the sheet holds, a path is
// made only from a valid package name and always names a clip file directly in that folder.
#include "FuzzSupport.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "promotion/Catalogue.h"
#include "promotion/MoregameCache.h"
#include "promotion/MoregameManager.h"
#include "promotion/MyExtension.h"

namespace {

void CheckName(const MoregameCache& cache, const std::string& package) {
    const bool valid = MyExtension::IsValidPackageName(package);
    for (bool full : {false, true}) {
        const auto path = cache.ClipPath(package, full);
        FUZZ_CHECK(path.has_value() == valid);
        if (!path) continue;
        FUZZ_CHECK(path->parent_path() == cache.Folder());
        FUZZ_CHECK(path->lexically_normal() == *path);
        FUZZ_CHECK(path->filename().string() == package + (full ? "Full.mp4" : "Small.mp4"));
        FUZZ_CHECK(MoregameCache::TempPath(*path).parent_path() == cache.Folder());
        FUZZ_CHECK(path->filename().string().find('/') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::HeadlessDriver d;
    static MoregameManager* manager = [] {
        d.engine().log().SetEcho(false);
        d.engine().log().SetCapture(false);
        auto* m = d.engine().CreateObject("MoregameManager")->AddComponent<MoregameManager>();
        m->APP_LINK = "https://play.google.com/store/apps/details?id=";
        return m;
    }();
    static const MoregameCache cache("/nonexistent/data");
    const std::string_view text = fuzz::Text(data, size);
    // The input as a package name, as a store link, and as a whole sheet.
    CheckName(cache, std::string(text));
    CheckName(cache, manager->GetPackage(std::string(text)));
    fuzz::QuietLog log;
    for (const auto& game : ReadGames(CutCsvTable(text), std::locale::classic(), &log))
        CheckName(cache, manager->GetPackage(game->GameLink));
    return 0;
}
