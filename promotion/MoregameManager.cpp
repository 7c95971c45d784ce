/*
 * Loads a game catalogue from a sheet, downloads its pictures and clips, and gives tiles and
 * full-screen panels a game when they ask. StartLoadMoreGame starts routines that wait for one
 * another through flags: the sheet gives the small catalogue, that gives the full one, and then
 * the media downloads begin. Downloads go through Request, whose reply object the routines poll
 * until it is done. Maps keyed by package name hold what has arrived; GetGame looks there first
 * and has a missing picture fetched. Video items pass between the pool and the tiles, and must be
 * stopped before they are returned.
 */
#include "promotion/MoregameManager.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/net/WebClient.h"
#include "platform/services/Device.h"
#include "promotion/Catalogue.h"
#include "promotion/MoregameFull.h"
#include "promotion/MoregameItemUi.h"
#include "promotion/MyExtension.h"
#include "promotion/PromotionReports.h"

using namespace platform;

MoregameManager* MoregameManager::Ins = nullptr;
bool MoregameManager::IsMoregameLoaded = false;
bool MoregameManager::IsFullMoregameLoaded = false;

bool IsWebAddress(const std::string& url) {
    auto starts = [&](const char* p) {
        const std::string s = p;
        if (url.size() <= s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        return true;
    };
    return (starts("http://") || starts("https://")) && Device::IsOpenableUrl(url);
}

// Wake and lifetime ------------------------------------------------------------------------

void MoregameManager::Awake() {
    // A second manager destroys its own object and leaves Ins on the first. Start and OnDestroy
    // compare Ins with this, so the duplicate neither loads a catalogue nor clears the first one's
    // flags.
    if (Ins && Ins != this) {
        engine().Destroy(&gameObject());
    } else {
        Ins = this;
        if (!gameObject().Parent()) engine().DontDestroyOnLoad(&gameObject());
    }
    cache_ = MoregameCache(persistentDataPath, cacheCapBytes);
    std::string error;
    if (!persistentDataPath.empty() && !cache_.Prepare(&error))
        engine().log().Error("promotion: clip cache unavailable: " + error);
}

void MoregameManager::Start() {
    if (loadOnStart && !sheetHost.empty() && Ins == this) StartLoadMoreGame();
}

void MoregameManager::OnDestroy() {
    if (Ins != this) return;
    Ins = nullptr;
    // The flags belong to the run, and the run of this manager ends here.
    IsMoregameLoaded = false;
    IsFullMoregameLoaded = false;
}

// Loading chain ----------------------------------------------------------------------------

void MoregameManager::StartLoadMoreGame() {
    // A second run would append the catalogue to _moregameCanUse again and offer its games twice,
    // so later calls end here.
    if (started_) {
        engine().log().Info("promotion: already loading, StartLoadMoreGame ignored");
        return;
    }
    started_ = true;
    // Despite their names, these two flags turn true when a stage has finished. Clearing them
    // holds the waiting routines until this run's own stages are done.
    IsLoadingGoogleSheet = false;
    IsLoadingFullGoogleSheet = false;
    StartRoutine(LoadGoogleSheet());
    StartRoutine(WaitLoadMoreGame());
    engine().log().Info("MoregameFullCount" + std::to_string(FullMoregameInfors.Moregames.size()));
    StartRoutine(WaitLoadAllTextureFullMore());
    StartRoutine(WaitDownloadAllVideo());
}

Routine MoregameManager::LoadGoogleSheet() {
    co_await NextFrame();
    sheetRead_ = false;
    co_await LoadMoregameFromGoogleSheet(MoregameInfors);
    if (sheetRead_) IsLoadingGoogleSheet = true;
}

Routine MoregameManager::WaitLoadMoreGame() {
    co_await WaitUntil([this] { return IsLoadingGoogleSheet; });
    // The order matters: installed games are taken out of the small list before
    // LoadMoreFullGoogleSheet starts and copies it, so the full list begins without them.
    IsMoregameLoaded = LoadMoregame(MoregameInfors, false);
    StartRoutine(LoadMoreFullGoogleSheet());
    StartRoutine(WaitFullLoadMoreGame());
}

Routine MoregameManager::LoadMoreFullGoogleSheet() {
    co_await WaitUntil([this] { return IsLoadingGoogleSheet; });
    LoadFullMoregame(FullMoregameInfors);
    IsLoadingFullGoogleSheet = true;
}

Routine MoregameManager::WaitFullLoadMoreGame() {
    co_await WaitUntil([this] { return IsLoadingFullGoogleSheet; });
    IsFullMoregameLoaded = LoadMoregame(FullMoregameInfors, true);
}

std::string MoregameManager::SheetAddress(const std::string& id, const std::string& gridId) const {
    return sheetHost + "/spreadsheet/ccc?key=" + MyExtension::PercentEncode(id) +
           "&usp=sharing&output=csv&id=KEY&gid=" + MyExtension::PercentEncode(gridId);
}

// The list is held by reference across the waits, so it must live as long as the routine; the
// caller passes a member. The leading :: names the type, which the member of the same name hides
// inside the class.
Routine MoregameManager::LoadMoregameFromGoogleSheet(::MoregameInfors& list) {
    list.Moregames.clear();
    const std::string& id = isAndroid ? AndroidSheetId : AndroidSheetIdIOS;
    WebReplyRef reply = Request(SheetAddress(id, GridId), maxSheetBytes);
    auto done = [reply] { return reply->done; };
    co_await WaitUntil(done);
    // Whatever fails (no connection, a missing sheet, a server error, an answer over the size
    // cap, a web page instead of CSV), the body is empty: an empty catalogue that is still ready,
    // so tiles stay hidden and a panel waiting for the catalogue is not left waiting.
    std::string body;
    if (reply->Ok()) {
        if (LooksLikeWebPage(reply->body))
            engine().log().Error("promotion sheet: the answer is a web page, not the catalogue");
        else
            body = reply->body;
    } else if (!reply->noConnection) {
        engine().log().Error("promotion sheet: " + reply->error);
    }
    const CsvTable table = CutCsvTable(body);
    list.Moregames = ReadGames(table, numberLocale, &engine().log(), APP_LINK);
    sheetRead_ = true;
}

void MoregameManager::LoadFullMoregame(::MoregameInfors& list) {
    list.Moregames.clear();
    for (const auto& g : MoregameInfors.Moregames) list.Moregames.push_back(g);  // the same records
    engine().log().Info("LoadFullMoreGameCount" + std::to_string(list.Moregames.size()));
}

// Drops installed games and returns true even when nothing is left, so "loaded" does not mean "has
// games"; ShowMoreGameFull checks the list for that. The small list also fills _moregameCanUse,
// from which tiles draw, while panels choose straight from the full list.
bool MoregameManager::LoadMoregame(::MoregameInfors& list, bool isFull) {
    auto& games = list.Moregames;
    games.erase(std::remove_if(games.begin(), games.end(),
                               [this](const MoregameInforRef& g) {
                                   return MyExtension::IsAppInstalled(GetPackage(g->GameLink),
                                                                      engine().Service<Device>(), &engine().log());
                               }),
                games.end());
    if (!isFull) {
        for (const auto& g : MoregameInfors.Moregames) _moregameCanUse.push_back(g);
        MyExtension::Shuffle1(_moregameCanUse);
    }
    return true;
}

std::string MoregameManager::GetPackage(const std::string& link) const {
    // Searching for an empty string succeeds at every position and erasing nothing changes
    // nothing, so without this return the loop below would not end. Otherwise each APP_LINK is cut
    // out: with "page?id=" as APP_LINK, "page?id=com.a.b" becomes "com.a.b", and a link without it
    // stays unchanged.
    if (APP_LINK.empty()) return link;
    std::string out = link;
    size_t pos = 0;
    while ((pos = out.find(APP_LINK, pos)) != std::string::npos) out.erase(pos, APP_LINK.size());
    return out;
}

// Requests ---------------------------------------------------------------------------------

WebReplyRef MoregameManager::Request(const std::string& url, size_t maxBytes) {
    // Finished replies are removed here and not when they finish, so pending_ can hold some until
    // the next request; RequestsInFlight therefore counts just those not yet done.
    std::erase_if(pending_, [](const WebReplyRef& r) { return r->done; });
    // A refusal comes back as a reply that is already done with its error set, so callers need no
    // null check and go through the same wait as for a real download.
    auto failed = [](std::string why) {
        auto r = std::make_shared<WebReply>();
        r->done = true;
        r->error = std::move(why);
        return r;
    };
    if (!IsWebAddress(url)) return failed("not an http or https address");
    // Over the cap a request waits its turn, oldest first; only a full wait line refuses.
    if (active_ >= maxRequestsInFlight && waiting_.size() >= maxRequestsWaiting)
        return failed("too many requests waiting");
    auto r = std::make_shared<WebReply>();
    WebRequest request;
    request.url = url;
    request.maxBodyBytes = maxBytes;
    request.timeoutSeconds = requestTimeoutSeconds;
    // Even with a free slot a request joins the end of the line, and StartWaiting sends from the
    // front, which keeps the order of arrival. With 2 allowed in flight and 3 waiting, a sixth
    // request is refused above.
    waiting_.push_back({std::move(request), r});
    pending_.push_back(r);
    StartWaiting();
    return r;
}

void MoregameManager::StartWaiting() {
    while (active_ < maxRequestsInFlight && !waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        ++active_;
        // The answer may come after the manager is gone. The callback still fills the reply, which
        // r keeps alive, but then finds the handle empty and leaves the counter alone.
        Handle<MoregameManager> self = this;
        engine().Service<WebClient>().Send(std::move(next.request), [self,
                                                                     r = next.reply](const WebResponse& response) {
            r->done = true;
            // Here connected means that an answer arrived, not that it was a good one: a 404 sets
            // it to true, puts "HTTP 404" in error and leaves body empty.
            r->connected = response.result == WebResult::Success;
            r->noConnection = response.result == WebResult::ConnectionError || response.result == WebResult::Timeout ||
                              response.result == WebResult::TlsError || response.result == WebResult::NoBackend;
            r->status = response.status;
            r->tooLarge = response.result == WebResult::TooLarge;
            if (!r->connected)
                r->error = response.error.empty() ? WebResultName(response.result) : response.error;
            else if (response.status < 200 || response.status >= 300)
                r->error = "HTTP " + std::to_string(response.status);
            else
                r->body = response.body;
            if (!self) return;
            // The slot must be given up before StartWaiting runs, or it would still see the cap
            // reached and send nothing.
            --self->active_;
            self->StartWaiting();
        });
    }
}

int MoregameManager::RequestsInFlight() const {
    return static_cast<int>(
        std::count_if(pending_.begin(), pending_.end(), [](const WebReplyRef& r) { return !r->done; }));
}

// Leaves *out untouched on every failure, so callers test it for null afterwards. The strings are
// taken by value because the routine lives on across waits, when the caller's own strings may be
// gone.
Routine MoregameManager::FetchTexture(std::string link, std::string package, std::shared_ptr<TextureRef> out) {
    WebReplyRef reply = Request(link, maxImageBytes);
    auto done = [reply] { return reply->done; };
    co_await WaitUntil(done);
    // A picture that came but is refused says so (a failed download stays silent).
    auto refused = [&](const std::string& why) {
        engine().log().Warning("promotion: picture for " + package + " refused: " + why);
    };
    if (reply->tooLarge) refused(reply->error);
    if (!reply->Ok() || !decodeImage) co_return;
    // Decoding a picture can take longer than a frame: a job does it.
    struct Decoded {
        TextureRef texture;
        std::string error;
    };
    // The job takes a copy of the decoder and the body moved out of the reply, so its lambda holds
    // no pointer to the manager or to this routine. The reply has no usable body from here on.
    auto task = std::make_shared<JobResult<std::shared_ptr<Decoded>>>(
        engine().jobs(), [decoder = decodeImage, body = std::move(reply->body)] {
            auto d = std::make_shared<Decoded>();
            auto tex = std::make_shared<Texture>();
            if (decoder(body, *tex, &d->error)) d->texture = tex;
            return d;
        });
    auto decoded = [task] { return task->Ready(); };
    co_await WaitUntil(decoded);
    const std::shared_ptr<Decoded> result = task->Take();
    if (result && result->texture) {
        *out = result->texture;
        co_return;
    }
    refused(result && !result->error.empty() ? result->error : "it cannot be decoded");
}

// Media ------------------------------------------------------------------------------------

Routine MoregameManager::WaitLoadAllTextureFullMore() {
    co_await WaitUntil([] { return IsFullMoregameLoaded; });
    const auto games = FullMoregameInfors.Moregames;  // a copy: the list may change meanwhile
    // Each missing picture gets its own routine, so a slow one does not hold up the rest, and
    // Request limits how many run at once. A picture refused by a full line is fetched later, when
    // a panel chooses its game.
    for (const auto& g : games)
        if (!FullMoregameLoaded.count(GetPackage(g->GameLink)))
            StartRoutine(TryStartTexture(g->IconFullLink, g->GameLink));
}

Routine MoregameManager::TryStartTexture(std::string iconLink, std::string GameLink) {
    const std::string package = GetPackage(GameLink);
    auto tex = std::make_shared<TextureRef>();
    co_await FetchTexture(iconLink, package, tex);
    // A panel may have fetched the same picture during the wait; the first to arrive stays in the
    // map.
    if (*tex && !FullMoregameLoaded.count(package)) FullMoregameLoaded[package] = *tex;
}

// The raw pointer is read before the first wait and not after it. The tile can be destroyed during
// the download, which the handle shows.
Routine MoregameManager::TryLoadGame(MoregameItemUi* item) {
    Handle<MoregameItemUi> tile = item;
    const MoregameInforRef game = item->Infor;
    if (!game) co_return;
    const std::string package = GetPackage(game->GameLink);
    auto tex = std::make_shared<TextureRef>();
    co_await FetchTexture(game->IconLink, package, tex);
    if (*tex && !MoregameLoaded.count(package)) MoregameLoaded[package] = *tex;
    if (!tile) co_return;
    // After a failure IsLoading must fall, since LoadMoregame returns at once while it is set and
    // enabling the tile again would ask for nothing.
    if (!*tex || tile->Infor != game) {
        // Failed, or the tile has moved on to another game whose own request applies it.
        if (!*tex) tile->IsLoading = false;
        co_return;
    }
    tile->ApplyMoregameInfor(*tex);
}

Routine MoregameManager::TryLoadGame(MoregameFull* item, std::string iconLink) {
    Handle<MoregameFull> panel = item;
    const MoregameInforRef game = item->Infor;
    if (!game) co_return;
    const std::string package = GetPackage(game->GameLink);
    auto tex = std::make_shared<TextureRef>();
    co_await FetchTexture(iconLink, package, tex);
    if (*tex && !FullMoregameLoaded.count(package)) FullMoregameLoaded[package] = *tex;
    if (!panel) co_return;
    if (!*tex || panel->Infor != game) {
        if (!*tex) panel->IsLoading = false;
        co_return;
    }
    panel->ApplyMoregameInfor(*tex, game->TimeChangeFull);
}

Routine MoregameManager::WaitDownloadAllVideo() {
    co_await WaitUntil([] { return IsFullMoregameLoaded; });
    if (!poolFilled_) {  // the scene's items enter the pool once per run
        poolFilled_ = true;
        for (const auto& item : smallMoreGameVideos) useableMoregameItems.push_back(item);
    }
    const auto games = MoregameInfors.Moregames;  // a copy: walked across many frames
    for (const auto& g : games) {
        const std::string package = GetPackage(g->GameLink);
        if (!g->VideoSmallLink.empty()) co_await DownloadClip(g->VideoSmallLink, package, false);
        if (!g->VideoFullLink.empty()) co_await DownloadClip(g->VideoFullLink, package, true);
    }
}

Routine MoregameManager::DownloadClip(std::string link, std::string package, bool full) {
    auto& map = full ? FullMoregameVideoLoaded : MoregameVideoLoaded;
    const auto path = cache_.ClipPath(package, full);
    if (!path) {
        engine().log().Warning("promotion: no clip file for '" + package + "': not a package name, or no cache");
        co_return;
    }
    // Only a regular file itself: a link or FIFO planted at the name is replaced by the download.
    if (platform::IsPlainFile(*path)) {
        cache_.Use(*path);
        // This entry is what makes a clip playable: GetGame looks in the map and not on the disk,
        // and until then the game is shown with its picture.
        map.emplace(package, path->string());
        co_return;
    }
    // The cache's cap bounds the download itself: the web client refuses a larger announced
    // length at once and stops a body that grows past it, so no oversized clip is held in memory.
    const uint64_t room = std::min<uint64_t>(maxClipBytes, cache_.RoomFor(*path));
    // The smaller limit wins: with 20 MB allowed per clip and 5 MB left in the cache, room is 5
    // MB.
    if (room == 0) {
        engine().log().Warning("promotion: no room in the clip cache for '" + package + "'");
        co_return;
    }
    WebReplyRef reply = Request(link, static_cast<size_t>(room));
    auto done = [reply] { return reply->done; };
    co_await WaitUntil(done);
    if (!reply->Ok()) {
        engine().log().Info(reply->error);
        if (reply->tooLarge)
            engine().log().Warning("promotion: the clip of '" + package + "' is larger than the " +
                                   std::to_string(room) + " bytes it may take; not downloaded");
        co_return;
    }
    engine().log().Info("GetOK");
    std::string error;
    // The body goes to a temporary file first. The final name and the map entry come after the
    // probe, so a clip that fails it is never offered to a tile or panel.
    if (!cache_.WriteTemp(*path, reply->body, &error)) {
        engine().log().Error("promotion: clip not kept: " + error);
        co_return;
    }
    reply->body.clear();
    reply->body.shrink_to_fit();
    // Only a clip that decodes reaches its final name.
    if (VideoBackend* backend = engine().Service<Video>().Backend()) {
        // The stream is opened just to see whether it prepares or fails, and is not played. The
        // shared_ptr lets the wait condition, which may be copied, refer to the one unique_ptr.
        // Without a backend this check is skipped.
        auto probe = std::make_shared<std::unique_ptr<VideoStream>>(
            backend->Open(MoregameCache::TempPath(*path), 16, 16, false));
        auto settled = [probe] { return (*probe)->IsPrepared() || (*probe)->HasFailed(); };
        co_await WaitUntil(settled);
        const bool good = (*probe)->IsPrepared();
        const std::string why = good ? "" : (*probe)->Error();
        // The backend is fetched anew because the wait may have spanned many frames. The error
        // text was copied before this line, as the stream is moved away here.
        if (VideoBackend* b = engine().Service<Video>().Backend()) b->Retire(std::move(*probe));
        if (!good) {
            cache_.Discard(*path);
            engine().log().Error("promotion: downloaded clip is not playable: " + why);
            co_return;
        }
    }
    if (!cache_.Commit(*path, &error)) {
        engine().log().Error("promotion: " + error);
        co_return;
    }
    map.emplace(package, path->string());
}

// Waits until the player has prepared its clip, then plays it and calls OnComplete, or calls
// OnFail. It has to be started after Prepare, because the id read at the beginning ties the wait
// to that clip; if the id changes, neither callback runs.
Routine MoregameManager::WaitRun(Handle<VideoPlayer> player, std::function<void()> OnComplete,
                                 std::function<void()> OnFail) {
    if (!player) co_return;
    const int id = player->PrepareId();
    auto settled = [player, id] {
        return !player || player->PrepareId() != id || player->IsPrepared() || player->HasFailed();
    };
    co_await WaitUntil(settled);
    if (!player || player->PrepareId() != id) co_return;  // given another clip meanwhile
    if (player->HasFailed()) {
        if (OnFail) OnFail();
        co_return;
    }
    // Play comes before OnComplete so that the callback can still stop the player, as the one for
    // tiles does when the tile has gone.
    player->Play();
    if (OnComplete) OnComplete();
}

// Skips null items, blank ones and those already in the pool, so different paths may return the
// same item. A double entry would let two tiles draw the same player.
void MoregameManager::ReturnToPool(const MoregameVideoItemRef& item) {
    if (!item || !item->videoPlayer) return;
    if (std::find(useableMoregameItems.begin(), useableMoregameItems.end(), item) != useableMoregameItems.end()) return;
    useableMoregameItems.push_back(item);
}

void MoregameManager::OnSmallDisable(const MoregameVideoItemRef& item) {
    if (!item) return;
    if (item->videoPlayer) item->videoPlayer->Stop();
    ReturnToPool(item);
}

// Choice -----------------------------------------------------------------------------------

void MoregameManager::GetGame(MoregameItemUi* item) {
    // Tiles share one pile and draw without putting back. Once it is empty, just the oldest used
    // game returns: after A, B and C were drawn in that order, the next draw can only be A, then
    // B, then C, so the first round is random and later ones repeat it.
    if (_moregameCanUse.empty() && !_moregameUsed.empty()) {
        _moregameCanUse.push_back(_moregameUsed.front());
        _moregameUsed.erase(_moregameUsed.begin());
    }
    if (!_moregameCanUse.empty()) {
        const int index = engine().random().Range(0, static_cast<int>(_moregameCanUse.size()));
        item->Infor = _moregameCanUse[static_cast<size_t>(index)];
        _moregameCanUse.erase(_moregameCanUse.begin() + index);
        _moregameUsed.push_back(item->Infor);
    }
    // The tile's old item goes back before the pool is looked at, so a single video item is enough
    // for one tile to show clip after clip.
    if (item->videoItem && item->videoItem->videoPlayer) {
        item->videoItem->videoPlayer->Stop();
        ReturnToPool(item->videoItem);
        item->videoItem = nullptr;
    }
    if (!item->Infor) return;
    const MoregameInforRef game = item->Infor;
    const std::string package = GetPackage(game->GameLink);
    auto clip = MoregameVideoLoaded.find(package);
    if (clip != MoregameVideoLoaded.end() && !useableMoregameItems.empty()) {
        MoregameVideoItemRef vi = useableMoregameItems.front();
        useableMoregameItems.erase(useableMoregameItems.begin());
        vi->videoPlayer->url = clip->second;
        vi->videoPlayer->Prepare();
        Handle<MoregameItemUi> tile = item;
        StartRoutine(WaitRun(
            vi->videoPlayer,
            [this, tile, vi, game] {
                if (!tile || !tile->gameObject().ActiveInHierarchy() || tile->Infor != game) {
                    // Nobody shows this clip: the item goes straight back.
                    vi->videoPlayer->Stop();
                    ReturnToPool(vi);
                    return;
                }
                // ApplyMoregameInfor overwrites the tile's videoItem, so an item still held there
                // must go back first or the pool would lose it.
                if (tile->videoItem && tile->videoItem != vi && tile->videoItem->videoPlayer) {
                    tile->videoItem->videoPlayer->Stop();
                    ReturnToPool(tile->videoItem);
                }
                tile->ApplyMoregameInfor(vi, static_cast<float>(vi->videoPlayer->Length()));
            },
            [this, tile, vi, game] {
                ReturnToPool(vi);
                if (tile && tile->Infor == game) ShowIcon(tile.Get());
            }));
        return;
    }
    ShowIcon(item);
}

// Infor must be set, which both callers check first. IsLoading stays up until the icon is applied
// or TryLoadGame reports a failure.
void MoregameManager::ShowIcon(MoregameItemUi* item) {
    const MoregameInforRef& game = item->Infor;
    item->IsLoading = true;
    auto icon = MoregameLoaded.find(GetPackage(game->GameLink));
    if (icon != MoregameLoaded.end())
        item->ApplyMoregameInfor(icon->second);
    else
        StartRoutine(TryLoadGame(item));
}

// Panels choose at random from the full list without the game now on show: with A, B and C listed
// and B showing, the choice is between A and C. If the list has just that one game, the copy is
// empty, Infor stays and the same game is shown again.
void MoregameManager::GetGame(MoregameFull* item) {
    std::vector<MoregameInforRef> copy = FullMoregameInfors.Moregames;
    std::erase(copy, item->Infor);
    if (!copy.empty())
        item->Infor = copy[static_cast<size_t>(engine().random().Range(0, static_cast<int>(copy.size())))];
    Handle<VideoPlayer> player = fullMoreGameVideos ? fullMoreGameVideos->videoPlayer : Handle<VideoPlayer>();
    if (player) player->Stop();
    if (!item->Infor) return;
    const MoregameInforRef game = item->Infor;
    const std::string package = GetPackage(game->GameLink);
    auto image = FullMoregameLoaded.find(package);
    auto clip = FullMoregameVideoLoaded.find(package);
    if (clip != FullMoregameVideoLoaded.end() && player) {
        // The picture serves as a poster with its own rotation time. When the clip is ready, a
        // second apply replaces it and restarts the wait with the clip's length.
        if (image != FullMoregameLoaded.end())
            item->ApplyMoregameInfor(image->second, game->TimeChangeFull);
        else
            StartRoutine(TryLoadGame(item, game->IconFullLink));
        player->url = clip->second;
        player->Prepare();
        Handle<MoregameFull> panel = item;
        StartRoutine(WaitRun(
            player,
            [this, panel, game, player] {
                if (!panel || panel->Infor != game || !fullMoreGameVideos) return;
                panel->ApplyMoregameInfor(fullMoreGameVideos->texture, static_cast<float>(player->Length()));
            },
            nullptr));
        return;
    }
    item->IsLoading = true;
    if (image != FullMoregameLoaded.end())
        item->ApplyMoregameInfor(image->second, game->TimeChangeFull);
    else
        StartRoutine(TryLoadGame(item, game->IconFullLink));
}

// Clicks and the full-screen entry point ---------------------------------------------------

void MoregameManager::OpenStore(const MoregameInforRef& game) {
    if (!game) return;
    const std::string package = GetPackage(game->GameLink);
    // The address is built from APP_LINK and a checked package name and not taken from the sheet's
    // link, so whatever the sheet holds, the page opened begins with APP_LINK.
    if (!MyExtension::IsValidPackageName(package)) {
        engine().log().Error("promotion: store page not opened: '" + package.substr(0, 80) + "' is not a package name");
        return;
    }
    // Also for a game installed since the catalogue was read: a tap opens its page, never the game.
    const std::string url = APP_LINK + MyExtension::PercentEncode(package);
    if (!IsWebAddress(url)) {
        engine().log().Error("promotion: store address is not http or https: " + url.substr(0, 120));
        return;
    }
    engine().Service<Device>().OpenURL(url);
}

void MoregameManager::OnClick(MoregameItemUi* item) {
    // The tap is counted and reported before OpenStore runs, so it counts even when no page is
    // opened.
    ++smallClick;
    promotion::SetLeaveApp();
    promotion::ReportClick("Banner", "More Game", smallClick);
    OpenStore(item->Infor);
}

void MoregameManager::OnClick(MoregameFull* item) {
    ++fullClick;
    promotion::SetLeaveApp();
    promotion::ReportClick("Interstitial", "More Game", fullClick);
    OpenStore(item->Infor);
}

// Returns true only if a panel was turned on, which then holds OnClose until it is closed. With an
// empty catalogue OnClose runs at once if IsInvokeIfNull is set; the other false returns do not
// call it, so callers must look at the result.
bool MoregameManager::ShowMoreGameFull(const std::string& Location, std::function<void()> OnClose,
                                       bool IsInvokeIfNull) {
    if (!IsMoregameLoaded) return false;
    engine().log().Info("FullMoreGameCount" + std::to_string(FullMoregameInfors.Moregames.size()));
    if (FullMoregameInfors.Moregames.empty()) {
        engine().log().Info("RunNo");
        if (OnClose && IsInvokeIfNull) OnClose();
        return false;
    }
    promotion::ReportShow(Location, "Interstitial", "MoreGame");
    MoregameFull* panel = promotion::IsPortrait(engine()) ? verFull.Get() : horFull.Get();
    if (!panel) {
        engine().log().Error("promotion: no full-screen panel for this orientation");
        return false;
    }
    panel->TurnOn(std::move(OnClose));
    return true;
}

// A panel that is itself active but sits under a hidden parent counts as off.
bool MoregameManager::IsFullOn() const {
    return (verFull && verFull->gameObject().ActiveInHierarchy()) ||
           (horFull && horFull->gameObject().ActiveInHierarchy());
}
