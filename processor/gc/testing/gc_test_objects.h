// Objects for the collector tests: items that hold member references to each other and note
// their destruction.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "processor/gc/member_ref.h"
#include "processor/interface/ref_object.h"

namespace Processor::GC::testing {

// Destruction order of items, by id.
class DeathLog {
public:
    void Note(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        ids_.push_back(id);
    }
    std::vector<int> Ids() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ids_;
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ids_.size();
    }

private:
    std::mutex mutex_;
    std::vector<int> ids_;
};

class Item : public RefObjectPublic {
public:
    static constexpr uint32_t kAlive = 0xa11fe11f;

    Item(DeathLog* log, int id) : next(this), second(this), weak(this), log_(log), id_(id) {}

    int Id() const { return id_; }
    // Fails loudly (under the sanitizers) when the item is used after it went.
    bool IsAlive() const { return magic_ == kAlive; }

    MemberRef<Item> next;
    MemberRef<Item> second;
    WeakMemberRef<Item> weak;

protected:
    ~Item() override {
        magic_ = 0;
        if (log_ != nullptr) {
            log_->Note(id_);
        }
    }

private:
    DeathLog* log_;
    int id_;
    volatile uint32_t magic_ = kAlive;
};

// Lets the collector run until `done` holds, at most `passes` times.
template <class F>
bool CollectUntil(F done, int passes = 20);

}  // namespace Processor::GC::testing

#include "processor/gc/collector.h"

namespace Processor::GC::testing {

template <class F>
bool CollectUntil(F done, int passes) {
    for (int i = 0; i < passes; ++i) {
        if (done()) {
            return true;
        }
        GC::WaitForPass();
    }
    return done();
}

}  // namespace Processor::GC::testing
