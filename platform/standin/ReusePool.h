// ReusePool: objects that the stand-in's finds and saves reuse from call to call, so that the
// strings of their row records keep their memory.
//
// A pool, not thread_local storage: the Windows build's thread-local objects with destructors are
// destroyed at thread exit after their storage may already be gone, which frees memory twice.
// Each call leases an object of its own (a find or save that a mapper starts from inside another
// gets a second one) and gives it back when the lease ends. The pool owns every object; a lease
// hands out a reference valid until the lease ends.
//
// Threads: take() may be called from any thread; a leased object belongs to its lease alone.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace QuellarSpace::standin {

template <typename T>
class ReusePool {
public:
    class Lease {
    public:
        Lease(ReusePool& pool, std::unique_ptr<T> object)
            : pool_(pool), object_(std::move(object)) {}
        ~Lease() { pool_.giveBack(std::move(object_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        T& operator*() const { return *object_; }

    private:
        ReusePool& pool_;
        std::unique_ptr<T> object_;
    };

    Lease take() {
        std::unique_ptr<T> object;
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                object = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!object) object = std::make_unique<T>();
        return Lease(*this, std::move(object));
    }

private:
    void giveBack(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(object));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace QuellarSpace::standin
