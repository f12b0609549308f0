// Handles as the kit hands them out: positive integers, never reused within a run, with -1 (and
// anything never issued or already released) naming nothing.
#pragma once

#include <map>
#include <utility>

namespace platform {

// One counter for every kind of handle, so an image handle is never also a sound handle.
inline int NextHandle() {
    static int next = 1;
    return next++;
}

template <typename T>
class HandleTable {
public:
    int Add(T value) {
        int h = NextHandle();
        items_.emplace(h, std::move(value));
        return h;
    }
    T* Find(int handle) {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }
    const T* Find(int handle) const {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }
    bool Remove(int handle) { return items_.erase(handle) > 0; }
    void Clear() { items_.clear(); }
    std::size_t Size() const { return items_.size(); }
    template <typename F>
    void ForEach(F&& f) {
        for (auto& [h, v] : items_) f(h, v);
    }

private:
    std::map<int, T> items_;
};

}  // namespace platform
