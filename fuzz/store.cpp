// The store file and its log as another program, a crash or a bad disk may leave them: the
// first two bytes give the length of the main file's part, the rest is the log. Opening
// repairs, salvages or moves the file aside; every read and a write must then work.
#include "FuzzSupport.h"
#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/backends/sqlite/WalCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t dbSize = std::min<size_t>(size - 2, (size_t(data[0]) << 8 | data[1]) * 16);
    const std::string_view db = fuzz::Text(data + 2, dbSize);
    const std::string_view wal = fuzz::Text(data + 2 + dbSize, size - 2 - dbSize);
    platform::CheckWalBytes(reinterpret_cast<const unsigned char*>(wal.data()), wal.size());

    const std::filesystem::path dir = fuzz::Scratch() / "store";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / "store.db";
    fuzz::WriteScratch("store/store.db", db);
    if (!wal.empty()) fuzz::WriteScratch("store/store.db-wal", wal);
    fuzz::QuietLog log;
    if (auto s = platform::SqliteStore::Open(file, &log)) {
        s->GetInt("CurLevel", 1);
        s->GetString("APIInfo", "O");
        s->GetFloat("x", 0);
        s->HasKey("IsRate");
        s->SetInt("CurLevel", 7);
        FUZZ_CHECK(s->GetInt("CurLevel") == 7);
        s->Save();
    }
    return 0;
}
