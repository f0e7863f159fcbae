#pragma once
// Non-owning references to scene objects and components. A parent owns its children and an
// object owns its components; everyone else keeps a Handle, which reads as null once its
// target has been destroyed, so nothing ever dangles.
#include <concepts>
#include <cstddef>
#include <memory>

namespace engine {

namespace detail {
struct LifeFlag {
    bool alive = true;
};
}  // namespace detail

// Base of everything a Handle can point at.
class Object {
public:
    Object() : life_(std::make_shared<detail::LifeFlag>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<const detail::LifeFlag>& lifeFlag() const { return lifeView_; }

private:
    std::shared_ptr<detail::LifeFlag> life_;
    std::shared_ptr<const detail::LifeFlag> lifeView_ = life_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}  // NOLINT
    // From anything derived from Object.
    template <class U>
    requires std::derived_from<U, Object> && std::convertible_to<U*, T*> Handle(U* p)
        : ptr_(p), life_(p ? p->lifeFlag() : nullptr) {}  // NOLINT
    // For interface types that are not Objects themselves: the owner's life flag decides.
    Handle(T* p, std::shared_ptr<const detail::LifeFlag> life)
        : ptr_(p), life_(p ? std::move(life) : nullptr) {}
    template <class U>
    requires std::convertible_to<U*, T*> Handle(const Handle<U>& o)
        : ptr_(o.ptr_), life_(o.life_) {}  // NOLINT

    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // Cast to a related type; empty if the target is not a U (or is gone).
    template <class U>
    Handle<U> As() const {
        U* p = dynamic_cast<U*>(Get());
        return p ? Handle<U>(p, life_) : Handle<U>();
    }

    template <class U>
    bool operator==(const Handle<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const U* p) const {
        return Get() == p;
    }

private:
    template <class>
    friend class Handle;
    T* ptr_ = nullptr;
    std::shared_ptr<const detail::LifeFlag> life_;
};

template <class T>
requires std::derived_from<T, Object> Handle<T> MakeHandle(T* p) {
    return Handle<T>(p);
}

}  // namespace engine
