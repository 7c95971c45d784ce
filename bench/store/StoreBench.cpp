// One SetInt and one GetInt on the SQLite store, in a file under a fresh temp folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/backends/sqlite/SqliteStore.h"

namespace {

struct BenchStore {
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lastline-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        log.SetEcho(true);
        store = platform::SqliteStore::Open(dir / "store.db", &log);
    }
    ~BenchStore() {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    platform::Log log;
    std::unique_ptr<platform::SqliteStore> store;
};

void BM_SqliteSetInt(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open the store");
    int i = 0;
    for (auto _ : state) b.store->SetInt("CurLevel", ++i);
}
BENCHMARK(BM_SqliteSetInt);

void BM_SqliteGetInt(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open the store");
    // A realistic table: the game's keys plus some reminder ids.
    for (int k = 0; k < 50; ++k) b.store->SetInt("ALARM_" + std::to_string(k), k);
    b.store->SetInt("CurLevel", 42);
    for (auto _ : state) benchmark::DoNotOptimize(b.store->GetInt("CurLevel", 1));
}
BENCHMARK(BM_SqliteGetInt);

// The whole-file check Open runs, on a store the size the game keeps (its keys, 31 reminder
// ids and the reminder registry), against the quicker check that skips the indexes. Arg 0:
// quick_check, 1: integrity_check.
void BM_SqliteCheck(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open the store");
    for (int k = 0; k < 31; ++k) b.store->SetInt("ALARM_DailyAlarm" + std::to_string(k), k);
    for (const char* k : {"CurLevel", "IsRate", "IsVibrateOn", "IsSFXOn", "IsMusicOn", "APIcountClickBanner"})
        b.store->SetInt(k, 1);
    b.store->SetString("Alarm", std::string(31 * 110, 'x'));
    b.store->SetString("APIInfo", std::string(900, 'y'));
    b.store->Save();
    sqlite3* db = nullptr;
    sqlite3_open_v2((b.dir / "store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* sql = state.range(0) ? "PRAGMA integrity_check(100)" : "PRAGMA quick_check";
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Opening the store as the game does at start, the check included.
void BM_SqliteOpen(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open the store");
    for (int k = 0; k < 40; ++k) b.store->SetInt("key" + std::to_string(k), k);
    b.store.reset();
    for (auto _ : state) benchmark::DoNotOptimize(platform::SqliteStore::Open(b.dir / "store.db", &b.log));
}
BENCHMARK(BM_SqliteOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
