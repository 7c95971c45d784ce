#pragma once
// Weak handles. Every engine object carries a life token; a Handle keeps a weak reference to
// it and reads as empty once the object is destroyed, so scene wiring never dangles. Code that
// may meet an empty handle asks first (`if (h)`, `Get()`); `->` and `*` on an empty handle are
// a programmer error and stop the program with a message naming the handle's type, instead of
// going on through a null pointer.
#include <memory>
#include <type_traits>

namespace platform {

// Prints what went wrong (`where` names the handle type) and aborts.
[[noreturn]] void StopOnEmptyHandle(const char* where);

class Object {
public:
    Object() : alive_(std::make_shared<char>(0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    std::weak_ptr<const void> Token() const { return alive_; }

private:
    std::shared_ptr<char> alive_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Object*>(p)->Token();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(o.Get()) {}

    // The object, or nullptr once it was destroyed (or never set).
    T* Get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Live(); }
    T& operator*() const { return *Live(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        ptr_ = nullptr;
        token_.reset();
    }

private:
    T* Live() const {
        T* p = Get();
        if (!p) StopOnEmptyHandle(__PRETTY_FUNCTION__);
        return p;
    }
    T* ptr_ = nullptr;
    std::weak_ptr<const void> token_;
};

}  // namespace platform
