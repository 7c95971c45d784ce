/*
 * Hands the game's requests to the page's script through C functions the script implements, and
 * turns its answers into C++ values. No state is kept here: whether a file has arrived or the
 * folder is ready is asked afresh at each call. Texts come back as heap blocks that Take copies
 * and frees.
 */
#include "platform/backends/web/WebPage.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

// web.js
extern "C" {
char* lastline_page_query(const char* name);
int lastline_page_hidden();
int lastline_page_online();
int lastline_page_open(const char* url);
void lastline_page_status(const char* json);
void lastline_page_counters(double frames, double presented);
void lastline_page_audio(int on);
void lastline_page_idle_soon();
double lastline_page_bar_shown();
void lastline_folder_mount(const char* path);
int lastline_folder_ready();
char* lastline_folder_error();
void lastline_folder_sync_if_changed();
void lastline_file_fetch(const char* url, const char* path);
int lastline_file_state(const char* path);
char* lastline_file_json_texts(const char* path, const char* key);
}

namespace platform::web {
namespace {

// Takes ownership of `text`, which must come from this module's malloc since it is released with
// free. Null gives an empty string.
std::string Take(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

class BrowserReachability : public Reachability {
public:
    NetworkReachability Current() override {
        return lastline_page_online() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                      : NetworkReachability::NotReachable;
    }
};

}  // namespace

std::unique_ptr<Reachability> MakeBrowserReachability() { return std::make_unique<BrowserReachability>(); }

std::string QueryValue(const std::string& name) { return Take(lastline_page_query(name.c_str())); }

bool PageHidden() { return lastline_page_hidden() != 0; }

bool OpenInNewTab(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    return lastline_page_open(url.c_str()) != 0;
}

void PublishStatus(const std::string& json) { lastline_page_status(json.c_str()); }

void PublishCounters(long long frames, long long presented) {
    // JavaScript numbers are doubles, exact for whole numbers up to 2^53, far beyond a frame
    // count.
    lastline_page_counters(static_cast<double>(frames), static_cast<double>(presented));
}

void SetAudioRunning(bool on) { lastline_page_audio(on ? 1 : 0); }

void CallWhenIdle() { lastline_page_idle_soon(); }

float LoadingBarShown() { return static_cast<float>(lastline_page_bar_shown()); }

void PersistentFolder::Mount(const std::string& path) { lastline_folder_mount(path.c_str()); }
int PersistentFolder::Ready() { return lastline_folder_ready(); }
std::string PersistentFolder::Error() { return Take(lastline_folder_error()); }
void PersistentFolder::SyncIfChanged() { lastline_folder_sync_if_changed(); }

void FetchFile(const std::string& url, const std::string& path) {
    const FileState s = FileStateOf(path);
    // Absent and Failed go on, so asking again after a failed fetch retries it.
    if (s == FileState::Fetching || s == FileState::Present) return;
    lastline_file_fetch(url.c_str(), path.c_str());
}

FileState FileStateOf(const std::string& path) {
    switch (lastline_file_state(path.c_str())) {
        case 1:
            return FileState::Fetching;
        case 2:
            return FileState::Present;
        case 3:
            return FileState::Failed;
        default:
            return FileState::Absent;
    }
}

std::vector<std::string> JsonTextsNamed(const std::string& path, const std::string& key) {
    const std::string all = Take(lastline_file_json_texts(path.c_str(), key.c_str()));
    std::vector<std::string> out;
    for (size_t at = 0; at < all.size();) {
        // Without another newline find gives npos, which min cuts to the size so that the last
        // text is kept: "a\n\nb" gives "a", "" and "b". A trailing newline adds no empty entry.
        const size_t end = std::min(all.find('\n', at), all.size());
        out.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace platform::web
