/*
 * Sets up a complete promotion scene for the tests: a loopback server that plays both the sheet
 * host and the picture host, and a manager with its video items and full-screen panels wired by
 * hand. The constructor installs the real web, installed-apps and video backends. Build then
 * creates the scene and starts the server, after which Row and ServeSheet can produce sheets whose
 * links point back at it. The server's handler and the test thread share the sheet, routes, hit
 * counts and request order, guarded by one mutex.
 */
#include "PromotionFixture.h"

#include <cstdlib>

#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/desktop/InstalledApps.h"
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#include "platform/backends/image/DownloadedImage.h"
#include "platform/services/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

PromotionFixture::PromotionFixture() {
    d.log().SetCapture(true);
    // Installed games are looked up here only, never in the machine's own folders.
    std::filesystem::create_directories(data / "apps/applications");
    // Set before the installed-apps backend is hooked up. The first folder is the empty one just
    // created, and the second is a path that is not created here.
    setenv("XDG_DATA_HOME", (data / "apps").c_str(), 1);
    setenv("XDG_DATA_DIRS", (data / "none").c_str(), 1);
    UseCurlWeb(d.engine());
    UseDesktopInstalledApps(d.engine().Service<Device>());
    d.engine().Service<Video>().SetBackend(MakeFfmpegVideoBackend(d.engine().jobs()));
}

PromotionFixture::~PromotionFixture() {
    // Stopped first, because the handler uses this fixture's members, which are destroyed right
    // after this body.
    server.Stop();
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
}

// Can be called while the server is running; serving the same path again replaces its answer.
void PromotionFixture::Serve(const std::string& path, std::string body, int status) {
    std::lock_guard lock(m);
    routes[path] = {status, std::move(body)};
}

int PromotionFixture::Hits(const std::string& path) {
    std::lock_guard lock(m);
    // Asking for a path that was never requested adds it with a count of 0.
    return hits[path];
}

// Call only after Build, which creates the manager whose link prefix is used and starts the server
// whose port goes into the picture links.
std::string PromotionFixture::Row(const std::string& name, const std::string& pkg, float small, float full,
                                  const std::string& smallClip, const std::string& fullClip) {
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/g/" + pkg;
    // std::to_string writes six decimals, so 2.5 becomes "2.500000". The cells follow the sheet's
    // ten columns, with "x" as the full link.
    return name + "," + manager->APP_LINK + pkg + "," + base + "/icon.png,TRUE,x," + base + "/full.png," +
           std::to_string(small) + "," + std::to_string(full) + "," + smallClip + "," + fullClip;
}

void PromotionFixture::ServeSheet(const std::vector<std::string>& rows) {
    std::string text = "name,link,icon,active,fulllink,fullicon,smalltime,fulltime,smallvideo,fullvideo\n";
    for (const auto& r : rows) {
        text += r + "\n";
        // Every game's pictures are served, coloured by its position.
        const auto pkgStart = r.find("/g/");
        if (pkgStart == std::string::npos) continue;
        // The text between "/g/" and the next slash: ".../g/com.a/icon.png" gives "com.a".
        const std::string pkg = r.substr(pkgStart + 3, r.find('/', pkgStart + 3) - pkgStart - 3);
        // Each game adds two routes, so starting from none the first gets shade 40 and the second
        // 80. The value wraps at 256: a seventh game gets 280 - 256 = 24. Routes served earlier
        // shift the sequence.
        const auto shade = static_cast<uint8_t>(40 * (routes.size() / 2 + 1));
        Serve("/g/" + pkg + "/icon.png", media_fixtures::PngBytes(media_fixtures::Solid(32, 32, shade, 0, 0)));
        Serve("/g/" + pkg + "/full.png", media_fixtures::PngBytes(media_fixtures::Solid(48, 80, 0, shade, 0)));
    }
    // Taken only after the loop, since Serve locks the same mutex itself.
    std::lock_guard lock(m);
    sheet = text;
}

void PromotionFixture::Build(int videoItems) {
    Engine& e = d.engine();
    GameObject* root = e.CreateObject("MoregameManager");
    // Kept inactive until the last line of Build, so the manager only comes alive once its fields,
    // panels and host are set.
    root->SetActive(false);
    manager = root->AddComponent<MoregameManager>();
    manager->persistentDataPath = data.Path().string();
    // Loading waits for the test to ask for it, which leaves time to serve a sheet first.
    manager->loadOnStart = false;
    manager->AndroidSheetIdIOS = "sheet";
    // Matches the decimal point that Row writes, whatever locale the machine uses.
    manager->numberLocale = std::locale::classic();
    manager->decodeImage = [](std::string_view b, Texture& t, std::string* err) {
        return DecodeDownloadedImage(b, t, err);
    };
    auto item = [&](const std::string& name, int w, int h) {
        auto vi = std::make_shared<MoregameVideoItem>();
        vi->texture = std::make_shared<Texture>();
        vi->texture->width = w;
        vi->texture->height = h;
        auto* p = e.CreateObject(name, root)->AddComponent<VideoPlayer>();
        // Player and item share one texture, so the frames the player draws are the ones the item
        // shows.
        p->targetTexture = vi->texture;
        vi->videoPlayer = p;
        return vi;
    };
    for (int i = 0; i < videoItems; ++i)
        manager->smallMoreGameVideos.push_back(item("Small" + std::to_string(i), 32, 32));
    manager->fullMoreGameVideos = item("Full", 48, 80);
    auto panel = [&](const std::string& name) {
        GameObject* go = e.CreateObject(name);
        go->SetActive(false);
        auto* f = go->AddComponent<MoregameFull>();
        f->IconView = e.CreateObject("Icon", go)->AddComponent<RawImage>();
        f->imgBlack = e.CreateObject("Black", go);
        f->GameName = e.CreateObject("Name", go)->AddComponent<Text>();
        f->platformStore = e.CreateObject("Badge", go)->AddComponent<Image>();
        f->platformStoreSprites.push_back(std::make_shared<Texture>());
        return f;
    };
    verFull = panel("VerFull");
    horFull = panel("HorFull");
    manager->verFull = verFull;
    manager->horFull = horFull;
    // A negative port means the server is not running yet. A second Build skips this block and
    // keeps the handler and port it already has.
    if (server.port() < 0) {
        // After the test's own handlers, which come first.
        server.http().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m);
            // Counted before the route is looked up, so requests answered with 404 show up in Hits
            // and in the order too.
            ++hits[req.path];
            order.push_back(req.path);
            if (req.path == "/spreadsheet/ccc") {
                res.set_content(sheet, "text/csv");
                return;
            }
            auto it = routes.find(req.path);
            if (it == routes.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/octet-stream");
        });
        server.Start();
    }
    // Set only now because the address includes the port, which is known once the server has
    // started.
    manager->sheetHost = server.Url("");
    root->SetActive(true);
}

MoregameItemUi* PromotionFixture::AddTile(const std::string& name) {
    Engine& e = d.engine();
    GameObject* go = e.CreateObject(name);
    // Inactive while its parts are attached, so the tile wakes up with its icon, button and name
    // already in place.
    go->SetActive(false);
    auto* t = go->AddComponent<MoregameItemUi>();
    t->IconView = e.CreateObject("Icon", go)->AddComponent<RawImage>();
    t->CloseButton = e.CreateObject("Close", go)->AddComponent<Button>();
    GameObject* plate = e.CreateObject("Plate", go);
    t->GameName = e.CreateObject("Name", plate)->AddComponent<Text>();
    go->SetActive(true);
    return t;
}

int PromotionFixture::Count(const std::string& line) {
    int n = 0;
    // Compares the whole message; a line that merely contains the text is not counted.
    for (const auto& l : d.CapturedLog()) n += l.text == line;
    return n;
}
