#pragma once
// The key-value store: int, float and string values under string keys. Every write goes to
// the backend at once; Save() is an explicit flush for backends that buffer. A key written as
// one type and read as another reads as the default. Backends: MemoryStore (tests) and
// SqliteStore (platform/backends/sqlite), a file in the user's data folder.
//
// The game's code reaches it as engine.Service<platform::Store>(); the app sets the backend
// with engine.SetService<platform::Store>(...) before the first scene loads.
#include <map>
#include <string>
#include <variant>

namespace platform {

class Store {
public:
    virtual ~Store() = default;
    virtual int GetInt(const std::string& key, int def = 0) = 0;
    virtual float GetFloat(const std::string& key, float def = 0) = 0;
    virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    virtual void Save() = 0;

    // Groups writes: from BeginBatch to the matching EndBatch every write goes into one
    // transaction, committed at EndBatch, and a Save() asked for meanwhile runs once after the
    // commit. Batches nest; only the outermost commits. Backends without transactions write at
    // once as usual.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    // Why values written now will not outlive the run, or "" while they do: the store could be
    // opened only read-only or not at all, or a write failed even after freeing space. The game
    // shows it to the player once; SaveProblemSerial() grows with each new problem.
    const std::string& SaveProblem() const { return saveProblem_; }
    int SaveProblemSerial() const { return saveProblemSerial_; }
    void ReportSaveProblem(const std::string& why) {
        if (why.empty() || why == saveProblem_) return;
        saveProblem_ = why;
        ++saveProblemSerial_;
    }
    // The store can be written again and holds every change of the run.
    void ClearSaveProblem() { saveProblem_.clear(); }

private:
    std::string saveProblem_;
    int saveProblemSerial_ = 0;
};

// A batch for the lifetime of this object (see Store::BeginBatch).
class StoreBatch {
public:
    explicit StoreBatch(Store& s) : s_(s) { s_.BeginBatch(); }
    ~StoreBatch() { s_.EndBatch(); }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

private:
    Store& s_;
};

// In memory; lost with the process. As the player's store it is only a fallback, made with
// the reason that nothing can be saved.
class MemoryStore : public Store {
public:
    MemoryStore() = default;
    explicit MemoryStore(const std::string& saveProblem) { ReportSaveProblem(saveProblem); }
    int GetInt(const std::string& key, int def = 0) override { return Get<int>(key, def); }
    float GetFloat(const std::string& key, float def = 0) override { return Get<float>(key, def); }
    std::string GetString(const std::string& key, const std::string& def = "") override {
        return Get<std::string>(key, def);
    }
    void SetInt(const std::string& key, int value) override { values_[key] = value; }
    void SetFloat(const std::string& key, float value) override { values_[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
    bool HasKey(const std::string& key) override { return values_.count(key) != 0; }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    void DeleteAll() override { values_.clear(); }
    void Save() override {}

private:
    template <class T>
    T Get(const std::string& key, const T& def) const {
        auto it = values_.find(key);
        if (it == values_.end()) return def;
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return def;
    }
    std::map<std::string, std::variant<int, float, std::string>> values_;
};

}  // namespace platform
