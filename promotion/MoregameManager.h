#pragma once
// The promotion manager: reads the catalogue sheet, keeps the media of the promoted games,
// chooses what tiles (MoregameItemUi) and the full-screen panels (MoregameFull) show, and
// handles taps on them. It survives scene loads; a second instance destroys its own object.
//
// StartLoadMoreGame runs the chain once per run:
//   sheet read (IsLoadingGoogleSheet) -> small catalogue filtered, pool filled
//   (IsMoregameLoaded) -> full catalogue built (IsLoadingFullGoogleSheet) and filtered
//   (IsFullMoregameLoaded) -> full-screen pictures prefetched and clips downloaded.
// Tiles and panels wait on the two static flags. Everything runs on the main thread; picture
// decoding runs on a worker and is collected by the routine that asked for it.
#include <deque>
#include <functional>
#include <locale>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/net/WebClient.h"
#include "promotion/MoregameCache.h"
#include "promotion/MoregameInfor.h"
#include "promotion/MoregameVideoItem.h"

class MoregameItemUi;

// The state of one web request of the manager, filled in by the web client's completion.
struct WebReply {
    bool done = false;
    bool connected = false;     // an answer came back (any status)
    bool noConnection = false;  // no answer could be had: no network, no server, time-out
    bool tooLarge = false;      // the answer passed its size limit (announced or received)
    long status = 0;
    std::string body;
    std::string error;  // why it failed: connection, status, size or time limit, refused address
    bool Ok() const { return done && connected && status >= 200 && status < 300 && error.empty(); }
};
using WebReplyRef = std::shared_ptr<WebReply>;
class MoregameFull;

class MoregameManager : public platform::Component {
public:
    // Settings given with the scene.
    std::vector<MoregameVideoItemRef> smallMoreGameVideos;
    MoregameVideoItemRef fullMoreGameVideos;
    // The store's details page up to and including "id="; the host is a setting.
    std::string APP_LINK = "https://play.google.com/store/apps/details?id=";

    static MoregameManager* Ins;
    static bool IsMoregameLoaded;
    static bool IsFullMoregameLoaded;

    std::vector<MoregameInforRef> _moregameCanUse;
    std::vector<MoregameInforRef> _moregameUsed;
    std::vector<MoregameVideoItemRef> useableMoregameItems;
    std::map<std::string, platform::TextureRef> MoregameLoaded;
    std::map<std::string, platform::TextureRef> FullMoregameLoaded;
    std::map<std::string, std::string> MoregameVideoLoaded;
    std::map<std::string, std::string> FullMoregameVideoLoaded;
    ::MoregameInfors MoregameInfors;  // the small catalogue
    ::MoregameInfors FullMoregameInfors;
    platform::Handle<MoregameFull> horFull;
    platform::Handle<MoregameFull> verFull;
    std::string AndroidSheetId;
    std::string AndroidSheetIdIOS;
    std::string GridId = "0";
    bool IsLoadingGoogleSheet = false;
    bool IsLoadingFullGoogleSheet = false;
    int32_t smallClick = 0;
    int32_t fullClick = 0;
    bool isLoadFullStart = false;

    // Deployment settings (not in the game's design): where the sheet and the data live.
    std::string sheetHost;           // "http://127.0.0.1:8765" or "https://docs.example"; empty: no catalogue
    bool isAndroid = false;          // which sheet id to use
    std::string persistentDataPath;  // the data folder; empty: clips are not cached
    uint64_t cacheCapBytes = 64ull << 20;
    size_t maxSheetBytes = 1u << 20;
    size_t maxImageBytes = 8u << 20;
    size_t maxClipBytes = 32u << 20;
    int maxRequestsInFlight = 16;      // with the web client at once; more wait, oldest first
    size_t maxRequestsWaiting = 1024;  // beyond this a request fails at once
    double requestTimeoutSeconds = 30;
    std::locale numberLocale;  // the device's number format
    // Decodes downloaded PNG/JPEG bytes (any thread); none: pictures never arrive.
    std::function<bool(std::string_view, platform::Texture&, std::string*)> decodeImage;

    bool loadOnStart = true;  // the first frame starts the load when a sheet host is set

    // Entry point of the feature; a second call is ignored (logged).
    void StartLoadMoreGame();
    void LoadFullMoregame(::MoregameInfors& list);
    bool IsFullAvailable() const { return !FullMoregameInfors.Moregames.empty(); }
    // The request address of the sheet.
    std::string SheetAddress(const std::string& id, const std::string& gridId) const;
    std::string GetPackage(const std::string& link) const;

    // Media.
    platform::Routine TryStartTexture(std::string iconLink, std::string GameLink);
    platform::Routine TryLoadGame(MoregameItemUi* item);
    platform::Routine TryLoadGame(MoregameFull* item, std::string iconLink);
    void OnSmallDisable(const MoregameVideoItemRef& item);

    // Choice and clicks.
    void GetGame(MoregameItemUi* item);
    void GetGame(MoregameFull* item);
    void OnClick(MoregameItemUi* item);
    void OnClick(MoregameFull* item);
    bool ShowMoreGameFull(const std::string& Location, std::function<void()> OnClose = nullptr,
                          bool IsInvokeIfNull = false);
    bool IsFullOn() const;

    MoregameCache& Cache() { return cache_; }
    // Requests asked for and not yet answered, waiting ones included.
    int RequestsInFlight() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::Routine LoadGoogleSheet();
    platform::Routine WaitLoadMoreGame();
    platform::Routine LoadMoreFullGoogleSheet();
    platform::Routine WaitFullLoadMoreGame();
    platform::Routine LoadMoregameFromGoogleSheet(::MoregameInfors& list);
    platform::Routine WaitLoadAllTextureFullMore();
    platform::Routine WaitDownloadAllVideo();
    platform::Routine DownloadClip(std::string link, std::string package, bool full);
    platform::Routine WaitRun(platform::Handle<platform::VideoPlayer> player, std::function<void()> OnComplete,
                              std::function<void()> OnFail);
    // Fetches and decodes a picture of `package`; `out` stays null on any failure. A picture
    // refused (over the size limits, undecodable) logs one line with the reason and the package.
    platform::Routine FetchTexture(std::string link, std::string package, std::shared_ptr<platform::TextureRef> out);
    bool LoadMoregame(::MoregameInfors& list, bool isFull);
    // A web request, or an at-once failure when the address is not http(s) or the wait line is
    // full. Past `maxRequestsInFlight` it waits for a free slot.
    WebReplyRef Request(const std::string& url, size_t maxBytes);
    void StartWaiting();
    void ReturnToPool(const MoregameVideoItemRef& item);
    void ShowIcon(MoregameItemUi* item);
    void OpenStore(const MoregameInforRef& game);

    MoregameCache cache_;
    bool started_ = false;
    bool poolFilled_ = false;
    struct Waiting {
        platform::WebRequest request;
        WebReplyRef reply;
    };
    int active_ = 0;  // requests with the web client
    std::deque<Waiting> waiting_;
    bool sheetRead_ = false;
    std::vector<WebReplyRef> pending_;
};

// Whether `url` may reach the web client or the opener: http or https with a host.
bool IsWebAddress(const std::string& url);
