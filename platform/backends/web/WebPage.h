#pragma once
// The page around the browser edition: its address's query, whether it is hidden, the folder
// kept in IndexedDB, files fetched on demand, new tabs and the status the page's script shows
// (window.lastline). The script side lives in web.js; everything here runs on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Reachability.h"

namespace platform::web {

// The network as the browser sees it (navigator.onLine): the machine's interfaces are not
// visible from a page.
std::unique_ptr<Reachability> MakeBrowserReachability();

// The value of `name` in the page address's query, or "".
std::string QueryValue(const std::string& name);
// The page is hidden (another tab, a minimised window, a phone's lock screen).
bool PageHidden();
// Opens an http or https address in a new tab that cannot reach back into the page
// (noopener); false for any other address.
bool OpenInNewTab(const std::string& url);
// Merges a JSON object's fields into window.lastline.
void PublishStatus(const std::string& json);
// Sets window.lastline's frames (stepped) and presented (drawn): every frame, so kept apart.
void PublishCounters(long long frames, long long presented);
// Asks the browser to call lastline_idle(milliseconds) (the page's entry) once, the next time it
// is idle between frames; nothing where it has no idle callbacks.
void CallWhenIdle();
// Suspends (false) or resumes (true) the page's sound.
void SetAudioRunning(bool on);
// How much of the loading bar the page's own loading screen shows now (0..1).
float LoadingBarShown();

// A folder whose files are kept in the browser's IndexedDB. Mount starts reading what was
// kept; Ready() is 0 while that runs, 1 once the files are there, -1 when IndexedDB is not
// available (Error() says why; the folder then lives as long as the page). SyncIfChanged
// starts writing the folder back when a file in it changed since the last write, one write
// at a time (a change made meanwhile is written by the next); the comparison runs soon after,
// when the browser is idle, not inside the caller's frame. The page also writes the folder
// at once when it is hidden or left.
class PersistentFolder {
public:
    static void Mount(const std::string& path);
    static int Ready();
    // Why the folder is not kept (IndexedDB missing, or the last write refused), or "".
    static std::string Error();
    static void SyncIfChanged();
};

// Files fetched from the page's folder into the file system when asked for.
enum class FileState { Absent, Fetching, Present, Failed };
// Starts fetching `url` (relative to the page) into `path` unless it is fetching or present.
void FetchFile(const std::string& url, const std::string& path);
FileState FileStateOf(const std::string& path);
// Every text value under `key`, at any depth, of the JSON file at `path` (read by the browser's
// own parser); empty when the file is missing or not JSON.
std::vector<std::string> JsonTextsNamed(const std::string& path, const std::string& key);

}  // namespace platform::web
