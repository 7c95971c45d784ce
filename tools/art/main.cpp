// lastline_art: writes the interface images (UI/*.png) and the sounds (Sound/*.wav) under the
// given resource folder, and optionally a contact sheet of all images.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backends/vorbis/OggVorbis.h"
#include "tools/SurfacePng.h"
#include "tools/art/Art.h"

namespace fs = std::filesystem;

namespace {

// Compared with a strict greater-than, so a clip of exactly 5 seconds is still written as .wav.
constexpr float kLongSoundSeconds = 5;

// Returns 2 so that main can end with "return Usage()"; a bad command line thus differs from a
// failed write, which exits with 1.
int Usage() {
    std::fprintf(stderr, "usage: lastline_art --out <resource folder> [--sheet <png file> [--sheet-scale <n>]]\n");
    return 2;
}

// Success is judged by the error code, because create_directories also returns false when the
// folder already exists, and that is fine here.
bool MakeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "lastline_art: cannot create folder '%s': %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

bool WritePng(cairo_surface_t* surface, const fs::path& file) {
    if (!surfacepng::Write(surface, file)) {
        std::fprintf(stderr, "lastline_art: cannot write '%s'\n", file.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path out, sheet;
    double sheetScale = 1.0;
    for (int i = 1; i < argc; ++i) {
        // An option given as the last argument has no value, matches none of the branches and ends
        // up in the error branch as incomplete.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--sheet") == 0 && hasValue) {
            sheet = argv[++i];
        } else if (std::strcmp(argv[i], "--sheet-scale") == 0 && hasValue) {
            sheetScale = std::atof(argv[++i]);
            // atof gives 0 for text that is no number, which this test rejects. Written as a
            // negated comparison, it also rejects NaN, for which "sheetScale <= 0" would be false.
            if (!(sheetScale > 0)) {
                std::fprintf(stderr, "lastline_art: --sheet-scale wants a positive number, not '%s'\n", argv[i]);
                return Usage();
            }
        } else {
            std::fprintf(stderr, "lastline_art: unknown or incomplete argument '%s'\n", argv[i]);
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    if (!MakeFolder(out / "UI") || !MakeFolder(out / "Sound")) return 1;

    bool ok = true;
    const std::vector<art::Picture> pictures = art::DrawInterface();
    // The write stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, the first bad file would skip the rest.
    for (const art::Picture& p : pictures) ok = WritePng(p.surface.get(), out / (p.name + ".png")) && ok;
    if (!sheet.empty()) {
        // A bare file name such as "sheet.png" has no parent path, so there is no folder to
        // create.
        if (sheet.has_parent_path() && !MakeFolder(sheet.parent_path())) return 1;
        ok = WritePng(art::ContactSheet(pictures, sheetScale).get(), sheet) && ok;
    }
    for (const art::Sound& s : art::MakeSounds()) {
        // The long sounds (the music) ship as Ogg Vorbis; the short effects stay WAV, ready
        // to play without decoding.
        const bool compressed = s.clip.length > kLongSoundSeconds;
        const fs::path file = out / (s.name + (compressed ? ".ogg" : ".wav"));
        std::error_code ec;
        // If a clip grows from 4 to 6 seconds, its .ogg is written and the stale .wav goes. A file
        // that is not there is no error, and ec is deliberately not examined.
        fs::remove(out / (s.name + (compressed ? ".wav" : ".ogg")), ec);  // an older build's other form
        if (!(compressed ? platform::SaveOggVorbis(file, s.clip) : platform::SaveWav(file, s.clip))) {
            std::fprintf(stderr, "lastline_art: cannot write '%s'\n", file.string().c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
