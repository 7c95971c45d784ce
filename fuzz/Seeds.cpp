// Writes each fuzz target's seed corpus with the game's own writers, so that every seed is
// of our making:   fuzz_seeds OUT_DIR SOURCE_DIR
// OUT_DIR/<target>/ receives a few small valid inputs (and a few nearly valid ones).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "ads/APIInfo.h"
#include "platform/audio/AudioClip.h"
#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/ffmpeg/MediaWriter.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/backends/vorbis/OggVorbis.h"
#include "platform/core/DateTime.h"
#include "shell/Alarm.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Root of the corpus, set once in main before any writer runs. Besides the target folders it
// briefly holds the scratch files of Pictures, Sounds, Store and Clips, which they delete again so
// that only seeds remain.
fs::path out;

// Makes the target's folder on demand and replaces a seed of the same name, so a second run over
// the same OUT_DIR refreshes it. Binary mode and the explicit size keep NUL bytes and line ends as
// given.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(out / target);
    std::ofstream(out / target / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the whole file byte for byte. A file that can't be opened gives an empty string, not an
// error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A level resource of the shape the level tool writes: root with the controller, puzzle and
// solved pictures, a hint line, a target collider.
json Level(int n) {
    // The braces follow nlohmann's rule: a list made up only of pairs that start with a string
    // becomes an object, any other list an array. The extra pair of braces around a single
    // component or child is what keeps it a one-element array. Only the name depends on n; the
    // sprite path stays the same for each level.
    return {
        {"name", "Level" + std::to_string(n)},
        {"components",
         {{{"type", "LevelController"}, {"minLength", 2.4}, {"maxLength", 3}, {"hintParent", {{"ref", "Hint"}}}}}},
        {"children",
         {{{"name", "Puzzle"},
           {"components", {{{"type", "SpriteRenderer"}, {"sprite", "Level/Level1_puzzle"}, {"size", {4, 4}}}}}},
          {{"name", "Solved"}, {"active", false}, {"components", {{{"type", "SpriteRenderer"}, {"size", {4, 4}}}}}},
          {{"name", "Hint"},
           {"children",
            {{{"name", "HintLine"},
              {"components",
               {{{"type", "LineRenderer"},
                 {"useWorldSpace", false},
                 {"width", 0.1},
                 {"color", "#3A86FF"},
                 {"points", {{-1, 0, 0}, {0, 0.5, 0}, {1, 0, 0}}}}}}}}}},
          {{"name", "Target"},
           {"layer", "DrawCollider"},
           {"components",
            {{{"type", "PolygonCollider2D"}, {"paths", {{{-1.3, -0.3}, {1.3, -0.3}, {1.3, 0.3}, {-1.3, 0.3}}}}}}}}}}};
}

void Json(const fs::path& source) {
    for (const char* f : {"GameScene.json", "Loading.json", "notifications.json"}) {
        const std::string text = Slurp(source / "app" / "settings" / f);
        Put("json", f, text);
        // The notifications file isn't a scene, so it goes to the plain JSON target alone. The
        // std::string is needed because comparing f with a literal would compare pointers.
        if (std::string(f) != "notifications.json") Put("scene_settings", f, text);
    }
    // One member for each kind of value: integer, fraction, bool, string, number list, colour with
    // eight hex digits, and a curve of two keys.
    Put("json", "typed.json",
        json{{"n", 4},
             {"f", 0.5},
             {"b", true},
             {"s", "text"},
             {"v", {1, 2, 3}},
             {"c", "#FF6B6BCC"},
             {"curve", {{"keys", {{0, 0, 0, 2}, {1, 1, 0, 0}}}}}}
            .dump());
    Put("scene_settings", "small.json",
        json{{"sound", {{"poolSize", 2}, {"effects", {"Sound/click"}}}}, {"camera", {{"orthographicSize", 5}}}}.dump());
    // Sections and entries of other shapes than the game's, next to the shipped ones.
    Put("scene_settings", "layout_list.json", json{{"layout", {1}}, {"colors", json::object()}}.dump());
    // Here layout is an object, unlike the list above, and the odd shapes sit one level deeper: an
    // entry that is a list, and a pos that is a string.
    Put("scene_settings", "layout_entries.json",
        json{{"layout", {{"Canvas/GamePlayPanel/LevelText", {1}}, {"TutorialHand", {{"pos", "x"}, {"size", {}}}}}},
             {"colors", {{"ink", {1}}}},
             {"title", {1}}}
            .dump());
    Put("prefab", "level.json", Level(1).dump());
    // The stepped reader's input starts with the byte that picks its slice size.
    Put("json_steps", "level.json", "\x07" + Level(1).dump(1));
    // The lead byte 1 gives slices of 1 + 1 % 64 = 2, so the long numbers and the escapes are cut
    // in the middle. 9007199254740993 is 2^53 + 1, the first whole number a double can't hold, and
    // 1e22 is the largest power of ten it holds exactly. The doubled backslashes leave the escapes
    // for the reader to decode.
    Put("json_steps", "numbers.json",
        "\x01[0,-0,1.5e-3,-12.75,1e22,9007199254740993,123456789012345678,\"a\\n\\u00e9\"]");
    // The indented form adds line breaks and spaces that the compact level.json lacks.
    Put("prefab", "level_small.json", Level(2).dump(1));
}

void Pictures() {
    platform::Texture tex;
    tex.width = 3;
    tex.height = 2;
    // 3 x 2 pixels of 4 bytes make 24 values; a change of size must change this list too. The
    // alphas cover opaque (255), partial (128) and fully transparent (0).
    tex.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9, 200, 100, 50, 255, 1, 2, 3, 4};
    const fs::path tmp = out / "tmp.png";
    platform::EncodePng(tmp, tex);
    const std::string rgba = Slurp(tmp);
    // Two palette entries, black and white, with the indices 0 1 / 1 0 forming a checkerboard. The
    // scratch file is reused, so the first picture has to be read before this call.
    platform::EncodeIndexedPng(tmp, 2, 2, {{{0, 0, 0}}, {{255, 255, 255}}}, {0, 1, 1, 0});
    const std::string indexed = Slurp(tmp);
    fs::remove(tmp);
    for (const char* target : {"png", "image"}) {
        Put(target, "rgba.png", rgba);
        Put(target, "indexed.png", indexed);
    }
}

void Sounds() {
    const fs::path tmp = out / "tmp.wav";
    for (int channels : {1, 2}) {
        platform::AudioClip c;
        c.name = "seed";
        c.sampleRate = 8000;
        c.channels = channels;
        // 16 samples for each channel, so 16 values for mono and 32 for stereo, and the length is
        // 16 / 8000 = 0.002 s for both. The 8000 here is the sample value, not the rate.
        c.samples.assign(static_cast<size_t>(16 * channels), 8000);
        c.length = 16.f / 8000.f;
        platform::SaveWav(tmp, c);
        Put("wav", "clip" + std::to_string(channels) + ".wav", Slurp(tmp));
    }
    fs::remove(tmp);
    // A short tone as Ogg Vorbis, the form of the long sounds.
    platform::AudioClip tone;
    tone.name = "tone";
    tone.sampleRate = 8000;
    // A square wave: 8 samples high, 8 low, so 8000 / 16 = 500 Hz. 800 samples at 8000 a second
    // give the 0.1 s set below.
    for (int i = 0; i < 800; ++i) tone.samples.push_back(static_cast<int16_t>((i % 16 < 8) ? 6000 : -6000));
    tone.length = 0.1f;
    const fs::path ogg = out / "tmp.ogg";
    // If encoding fails there is simply no ogg seed, and removing a file that doesn't exist is no
    // error.
    if (platform::SaveOggVorbis(ogg, tone)) Put("ogg", "tone.ogg", Slurp(ogg));
    fs::remove(ogg);
}

void Adverts() {
    APIInfo record;
    Put("ad_record", "default.json", record.ToJson());
    record.IsUseWaterFall = false;
    record.timeInterstitial = 30;
    record.ID_BANNER = "banner-id";
    Put("ad_record", "changed.json", record.ToJson());
    // The record is stored as a string, so its JSON is escaped inside the outer JSON. The number
    // is there as a value that isn't a string.
    Put("remote_values", "document.json",
        json{{"APIInfo_android", record.ToJson()}, {"other", "value"}, {"number", 3}}.dump());
}

void Reminders() {
    // Fixes the zone before any local time is made, so the seeds don't depend on the machine's own
    // zone. The registry target sets the same one.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const platform::DateTime t = platform::DateTime::FromLocal(2027, 1, 5, 19, 0, 0);
    std::vector<platform::DesktopNotifications::Pending> pending;
    for (int i = 0; i < 3; ++i) pending.push_back({i, t.AddDays(i), "Last Line", "\u2B50 Draw today \u2B50", {}});
    platform::DesktopNotifications::Schedule schedule;
    schedule.pending = pending;
    Put("schedule", "three.json", platform::DesktopNotifications::ToJson(schedule));
    schedule.pending.clear();
    schedule.enabled = false;
    Put("schedule", "off.json", platform::DesktopNotifications::ToJson(schedule));
    std::vector<Alarm::Entry> entries;
    for (int i = 0; i < 3; ++i) entries.push_back({i, "Last Line", "\u23F0 A new picture \u23F0", t.AddDays(i)});
    Put("registry", "three.json", Alarm::ToJson(entries));
    Put("registry", "empty.json", Alarm::ToJson({}));

    Put("date", "iso", t.ToIso());
    Put("date", "utc", t.ToUniversalIso());
    Put("date", "local", "2026-12-22T19:00:00");
    Put("date", "fraction", "2024-02-29T23:59:59.123+05:30");
    // This and the next seed stay a day inside the years 1 to 9999, so a zone shift of some hours
    // doesn't leave that range.
    Put("date", "first", platform::DateTime::FromLocal(1, 1, 2, 0, 0, 0).ToIso());
    Put("date", "last", platform::DateTime::FromLocal(9999, 12, 30, 0, 0, 0).ToIso());
}

void Store() {
    const fs::path dir = out / "tmp-store";
    // Clears what an interrupted run may have left, so the store starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::Log log;
    log.SetEcho(false);
    auto s = platform::SqliteStore::Open(dir / "store.db", &log);
    s->SetInt("CurLevel", 37);
    s->SetString("APIInfo", "{\"a\":1}");
    s->Save();
    s->SetInt("CurLevel", 38);
    s->SetFloat("f", 0.5f);
    // The files as a crash leaves them: main file and log.
    const std::string db = Slurp(dir / "store.db");
    // Both files must be read while the store is open: when its last connection closes, SQLite
    // normally moves the log into the main file and deletes it.
    const std::string wal = Slurp(dir / "store.db-wal");
    s.reset();
    auto pack = [](const std::string& main, const std::string& log) {
        // The main file's length goes in front as a count of 16-byte units, high byte first, to
        // mark where the log begins. 8192 bytes give 512 units, stored as 2 and 0. Two bytes reach
        // 65535 units, just under 1 MiB.
        const size_t units = main.size() / 16;
        return std::string{static_cast<char>(units >> 8), static_cast<char>(units & 0xff)} + main + log;
    };
    Put("store", "crashed", pack(db, wal));
    // Read again after the close, so this is the main file as a normal shutdown leaves it, with an
    // empty log part.
    Put("store", "clean", pack(Slurp(dir / "store.db"), ""));
    fs::remove_all(dir);
}

// Downloaded clips: a short MP4 of our making, one cut short, and one with its header alone.
void Clips() {
    const fs::path tmp = out / "tmp.mp4";
    auto writer = platform::Mp4Writer::Create(tmp, 32, 32, 10);
    // Without a writer the clip seeds are skipped and the remaining seeds are still written.
    if (!writer) return;
    for (int i = 0; i < 6; ++i) {
        // Each frame is one flat value, 0, 40 and so on up to 200, with alpha the same as the
        // colours.
        const std::vector<uint8_t> rgba(32 * 32 * 4, static_cast<uint8_t>(i * 40));
        writer->AddFrame(rgba.data());
    }
    // The file is read only after the writer has finished and been released, so that clip.mp4 is
    // complete.
    writer->Finish();
    writer.reset();
    const std::string clip = Slurp(tmp);
    fs::remove(tmp);
    Put("clip", "clip.mp4", clip);
    Put("clip", "cut.mp4", clip.substr(0, clip.size() / 2));
    Put("clip", "head.mp4", clip.substr(0, 64));
}

// Whole HTTP answers as a server sends them, for the parsers that read web answers.
void Answers() {
    const std::string sheet =
        "name,link,icon,active,fulllink,fullicon,smalltime,fulltime,smallvideo,fullvideo\n"
        "Sky,https://play.google.com/store/apps/details?id=com.example.sky,http://127.0.0.1/i.png,TRUE,x,"
        "http://127.0.0.1/f.png,5,5,,\n";
    // head is the status and any headers without a final line break; the length is counted from
    // the body, so the two always agree.
    auto answer = [](const std::string& head, const std::string& body) {
        return "HTTP/1.1 " + head + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    Put("http", "sheet", answer("200 OK\r\nContent-Type: text/csv", sheet));
    Put("http", "values", answer("200 OK\r\nContent-Type: application/json", R"({"APIInfo_android":"{}"})"));
    // Chunks of 5 and 3 bytes, then the closing 0: the body becomes "name,x\ny", with its first
    // line split between chunks.
    Put("http", "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nname,\r\n3\r\nx\ny\r\n0\r\n\r\n");
    Put("http", "redirect", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/other\r\nContent-Length: 0\r\n\r\n");
    // No length is given, so only the closing of the connection ends the body.
    Put("http", "closed", "HTTP/1.0 200 OK\r\n\r\nbody until the connection closes");
    Put("http", "gone", answer("404 Not Found", "<html>no</html>"));
    Put("cache_names", "package", "com.example.sky");
    Put("cache_names", "link", "https://play.google.com/store/apps/details?id=com.example.sky");
    // Contains path separators: the target checks that a name yields a path only if it is valid,
    // and then directly in the clip folder.
    Put("cache_names", "steer", "../../etc/passwd");
    Put("cache_names", "sheet.csv", sheet);
}

void Lines(const fs::path& source) {
    Put("script", "screens.script", Slurp(source / "tests" / "sdl" / "screens.script"));
    Put("script", "small.script", "until playable 20\nwait 0.5\ntrace 1.0\nshot win\ndrag 1 2 3 4 0.2\nup\n");
    auto args = [](std::initializer_list<const char*> list) {
        std::string s;
        // Adds a real NUL character after each argument, the separator the cli target splits on.
        // Appending the literal "\0" would add nothing.
        for (const char* a : list) s += std::string(a) + '\0';
        return s;
    };
    Put("cli", "autoplay", args({"--headless", "--autoplay", "--levels", "3-5"}));
    Put("cli", "data", args({"--data", "/tmp/x", "--verbose"}));
    Put("cli", "script", args({"--script", "/etc/hostname", "--screenshots", "shots"}));
    // The second row leaves optional cells empty and writes false in lower case; the last has ten
    // empty cells.
    Put("catalogue", "sheet.csv",
        "name,package,icon,show,clip,link,weight,rating,x,y\n"
        "Sky Draw,com.example.sky,http://127.0.0.1/i.png,TRUE,http://127.0.0.1/c.mp4,http://127.0.0.1/s,1.5,4.5,a,b\n"
        "Dots,com.example.dots,,false,,,2,3,,\n"
        ",,,,,,,,,\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR SOURCE_DIR\n");
        return 2;
    }
    out = argv[1];
    const fs::path source = argv[2];
    // The encoders write their scratch files straight into this folder, without Put, so it has to
    // exist first.
    fs::create_directories(out);
    Json(source);
    Pictures();
    Sounds();
    Adverts();
    Reminders();
    Store();
    Lines(source);
    Clips();
    Answers();
    return 0;
}
