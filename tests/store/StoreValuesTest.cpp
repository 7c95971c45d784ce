// The typed contract, run against every backend: a value reads back exactly under its own
// type and as the default under the others; missing keys read as the default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <variant>

#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/store/Store.h"
#include "tests/support/TempDir.h"

using platform::Store;

namespace {

using Value = std::variant<int, float, std::string>;

// One case of the table. The alternative held by `value` decides which setter writes it and which
// getter must return it; `name` only labels failures.
struct StoredValue {
    const char* name;
    std::string key;
    Value value;
};

// Must stay above kStoredValues, which copies it while globals are initialized in order of
// definition.
const std::string kLong(100000, 'x');

// Keys must be distinct, since the tests write the whole table into one store before reading any
// of it back.
const StoredValue kStoredValues[] = {
    {"int", "CurLevel", 42},
    {"int zero", "IsRate", 0},
    {"int min", "min", std::numeric_limits<int>::min()},
    {"int max", "max", std::numeric_limits<int>::max()},
    {"float", "f", 0.1f},
    {"float negative zero", "nz", -0.0f},
    {"float smallest subnormal", "sub", std::numeric_limits<float>::denorm_min()},
    {"float max", "fmax", std::numeric_limits<float>::max()},
    {"float infinity", "inf", -std::numeric_limits<float>::infinity()},
    {"float NaN", "nan", std::numeric_limits<float>::quiet_NaN()},
    {"string", "APIInfo", std::string(R"({"adNetwork":[0,1],"name":"x"})")},
    {"string empty", "LastTimeRefocusShow", std::string()},
    {"string quotes", "q'\"`", std::string("it's a \"quote\"; DROP TABLE kv; --")},
    {"string UTF-8", "ключ 鍵 🎮", std::string("Ünïcødé 日本語 🎮")},
    {"string long", "long", kLong},
    {"empty key", "", 7},
};

// No value in the table equals these defaults, so a getter that returns one can't be mistaken for
// one that found the value. 98.25 is exact in binary, so plain equality works for it.
constexpr int kIntDef = -12345;
constexpr float kFloatDef = 98.25f;
const std::string kStringDef = "default";

// Any NaN matches any other NaN; everything else must match bit for bit. Plain == would reject NaN
// against itself and accept -0 for +0.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from +0
}

void Set(Store& s, const StoredValue& c) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branch is chosen at compile time for each alternative; with a plain `if`, all
            // three calls would have to compile for every type. A type added to Value would fall
            // through to SetString.
            if constexpr (std::is_same_v<T, int>)
                s.SetInt(c.key, v);
            else if constexpr (std::is_same_v<T, float>)
                s.SetFloat(c.key, v);
            else
                s.SetString(c.key, v);
        },
        c.value);
}

// The stored value under its own type, the default under the other two.
void ExpectStored(Store& s, const StoredValue& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(s.HasKey(c.key));
    // Exactly one of the three pointers is non-null. For "CurLevel" holding 42, `i` points to 42,
    // so GetInt must give 42 while GetFloat gives 98.25 and GetString gives "default".
    const int* i = std::get_if<int>(&c.value);
    const float* f = std::get_if<float>(&c.value);
    const std::string* str = std::get_if<std::string>(&c.value);
    EXPECT_EQ(s.GetInt(c.key, kIntDef), i ? *i : kIntDef);
    float got = s.GetFloat(c.key, kFloatDef);
    EXPECT_TRUE(SameFloat(got, f ? *f : kFloatDef)) << got;
    std::string gotStr = s.GetString(c.key, kStringDef);
    // Compared inside EXPECT_TRUE so that a mismatch on the long case prints a size, not 100000
    // characters.
    EXPECT_TRUE(gotStr == (str ? *str : kStringDef)) << "size " << gotStr.size();
}

void ExpectMissing(Store& s, const std::string& key) {
    SCOPED_TRACE("missing " + key);
    EXPECT_FALSE(s.HasKey(key));
    EXPECT_EQ(s.GetInt(key, kIntDef), kIntDef);
    EXPECT_EQ(s.GetFloat(key, kFloatDef), kFloatDef);
    EXPECT_EQ(s.GetString(key, kStringDef), kStringDef);
}

struct Backend {
    // Becomes the suffix of the generated test names, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // Makes a store keeping its files in `dir`.
    std::function<std::unique_ptr<Store>(TempDir& dir)> make;
};

class StoreValues : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        store = GetParam().make(dir);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can
        // dereference `store` unchecked.
        ASSERT_NE(store, nullptr);
    }
    // Declared before `store`, so the store is destroyed while its folder object still exists.
    TempDir dir;
    std::unique_ptr<Store> store;
};

TEST_P(StoreValues, EachTypeReadsBackExactlyAndOtherTypesReadDefault) {
    for (const StoredValue& c : kStoredValues) Set(*store, c);
    for (const StoredValue& c : kStoredValues) ExpectStored(*store, c);
    ExpectMissing(*store, "never written");
    ExpectMissing(*store, "curlevel");  // keys are case-sensitive
}

TEST_P(StoreValues, OverwriteReplacesValueAndType) {
    store->SetInt("k", 1);
    store->SetInt("k", 2);
    EXPECT_EQ(store->GetInt("k", kIntDef), 2);
    store->SetString("k", "now text");
    // The earlier int must not remain readable once the key holds text.
    EXPECT_EQ(store->GetInt("k", kIntDef), kIntDef);
    EXPECT_EQ(store->GetString("k"), "now text");
    store->SetFloat("k", 2.5f);
    EXPECT_EQ(store->GetString("k", kStringDef), kStringDef);
    EXPECT_EQ(store->GetFloat("k"), 2.5f);
}

TEST_P(StoreValues, DeleteKeyRemovesOnlyThatKey) {
    store->SetInt("a", 1);
    store->SetString("b", "two");
    store->DeleteKey("a");
    store->DeleteKey("not there");
    ExpectMissing(*store, "a");
    EXPECT_EQ(store->GetString("b"), "two");
    store->SetInt("a", 3);  // a deleted key can be written again
    EXPECT_EQ(store->GetInt("a"), 3);
}

TEST_P(StoreValues, DeleteAllEmptiesTheStoreWhichStaysUsable) {
    for (const StoredValue& c : kStoredValues) Set(*store, c);
    store->DeleteAll();
    for (const StoredValue& c : kStoredValues) ExpectMissing(*store, c.key);
    store->SetInt("CurLevel", 5);
    store->Save();
    EXPECT_EQ(store->GetInt("CurLevel"), 5);
}

// The file name is fixed, so a second call with the same `dir` opens the same database.
std::unique_ptr<Store> MakeSqlite(TempDir& dir, platform::Log& log) {
    return platform::SqliteStore::Open(dir / "store.db", &log);
}

// Static, so one log serves the SQLite stores of all parameterized tests and outlives each
// fixture.
platform::Log& QuietLog() {
    static platform::Log log = [] {
        platform::Log l;
        l.SetEcho(false);
        return l;
    }();
    return log;
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreValues,
                         testing::Values(Backend{"Memory",
                                                 [](TempDir&) { return std::make_unique<platform::MemoryStore>(); }},
                                         Backend{"Sqlite", [](TempDir& d) { return MakeSqlite(d, QuietLog()); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The SQLite file keeps every case across a close and reopen.
TEST(StoreReopen, ValuesAndDeletionsSurviveReopen) {
    TempDir dir;
    platform::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    {
        // The inner scope destroys this store before the next one opens the file.
        auto s = MakeSqlite(dir, log);
        ASSERT_NE(s, nullptr);
        for (const StoredValue& c : kStoredValues) Set(*s, c);
        s->SetInt("gone", 1);
        s->DeleteKey("gone");
    }
    auto s = MakeSqlite(dir, log);
    ASSERT_NE(s, nullptr);
    for (const StoredValue& c : kStoredValues) ExpectStored(*s, c);
    ExpectMissing(*s, "gone");
    s->DeleteAll();
    // Closes the old store first; assigning directly would open the new one while the old was
    // still open.
    s.reset();
    s = MakeSqlite(dir, log);
    ASSERT_NE(s, nullptr);
    for (const StoredValue& c : kStoredValues) ExpectMissing(*s, c.key);
    // The streamed text is evaluated only on failure, so front() is not reached when nothing was
    // captured.
    EXPECT_TRUE(log.Captured().empty()) << log.Texts().front();
}

}  // namespace
