// Class records: the registry by name and the lazily built selector index.
#include <cstring>
#include <mutex>
#include <set>

#include "toolkit/core/fx_object.h"

namespace {

// Orders records by their names, compared byte by byte; a bare name finds its record.
struct ByName {
    using is_transparent = void;
    static const char* Name(const FXMetaClass* record) { return record->getClassName(); }
    static const char* Name(const char* name) { return name; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return std::strcmp(Name(a), Name(b)) < 0;
    }
};

// Made on first use, by the first record, and kept to the end: records of other files may be
// destroyed after this file's statics.
std::set<const FXMetaClass*, ByName>& Registry() {
    static auto* registry = new std::set<const FXMetaClass*, ByName>;
    return *registry;
}

// Index building runs once per class; the lock keeps two threads from building one index.
std::mutex& IndexLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

}  // namespace

FXMetaClass::FXMetaClass(const char* name, uint32_t nameLength, Manufacture manufacture,
                         const FXMetaClass* base, const FXMapEntry* map, uint32_t count)
    : name_(name),
      nameLength_(nameLength),
      manufacture_(manufacture),
      base_(base),
      map_(map),
      count_(map == nullptr ? 0 : count) {
    Registry().insert(this);
}

FXMetaClass::~FXMetaClass() {
    auto& registry = Registry();
    auto found = registry.find(name_);
    if (found != registry.end() && *found == this) {
        registry.erase(found);
    }
}

FXObject* FXMetaClass::makeInstance() const {
    return manufacture_ == nullptr ? nullptr : manufacture_();
}

const FXMetaClass* FXMetaClass::getMetaClassFromName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto& registry = Registry();
    auto found = registry.find(name);
    return found == registry.end() ? nullptr : *found;
}

FXMapFunc FXMetaClass::search(FXSelector selector) const {
    if (!indexBuilt_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(IndexLock());
        buildIndex();
    }
    auto range = index_.lower_bound(selector);
    if (range == index_.end() || range->second.lowest > selector) {
        return nullptr;
    }
    return range->second.handler;
}

// Runs under the index lock. The base's index is built first; this class's index starts as a
// copy of it, and each entry of the class's own map, in map order, takes over exactly the part
// of the ranges already indexed that it overlaps.
void FXMetaClass::buildIndex() const {
    if (indexBuilt_.load(std::memory_order_relaxed)) {
        return;
    }
    if (base_ != nullptr) {
        base_->buildIndex();
        index_ = base_->index_;
    }
    for (uint32_t i = 0; i < count_; ++i) {
        const FXSelector lo = map_[i].lowest;
        const FXSelector hi = map_[i].highest;
        if (lo > hi) {
            continue;  // an inverted range holds no selector
        }
        auto range = index_.lower_bound(lo);
        while (range != index_.end() && range->second.lowest <= hi) {
            if (range->second.lowest < lo) {
                index_.emplace(lo - 1, range->second);
            }
            if (range->first > hi) {
                range->second.lowest = hi + 1;
                break;
            }
            range = index_.erase(range);
        }
        index_.emplace(hi, Range{lo, map_[i].handler});
    }
    indexBuilt_.store(true, std::memory_order_release);
}
