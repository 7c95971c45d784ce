// One SetInt and one GetInt on the SQLite store, in a file under a fresh temp folder.
#include <benchmark/benchmark.h>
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

}  // namespace
