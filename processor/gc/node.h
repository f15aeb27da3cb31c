// The collector's per-object node and its links (one per registered member reference).
#pragma once

#include <atomic>
#include <cstdint>

#include "processor/gc/list.h"

namespace Processor {
class RefObject;
}

namespace Processor::GC {

// Node flag bits.
inline constexpr uint32_t kNodeClean = 1u << 28;      // untouched by mutators since marking
inline constexpr uint32_t kNodeCandidate = 1u << 29;  // garbage in the current pass
inline constexpr uint32_t kNodeDying = 1u << 30;      // count reached 0, destruction granted
inline constexpr uint32_t kNodeDead = 1u << 31;       // its weak links have been cleared

// Link word: type in bits 29-31, orphaned bit 28, detached bit 27, serial in bits 0-26.
inline constexpr uint32_t kLinkTypeShift = 29;
inline constexpr uint32_t kLinkOrphaned = 1u << 28;
inline constexpr uint32_t kLinkDetached = 1u << 27;
inline constexpr uint32_t kLinkSerialMask = (1u << 27) - 1;
inline constexpr uint32_t kLinkStrong = 5;
inline constexpr uint32_t kLinkWeak = 7;

// What the heap asks of a link's owner.
enum CallbackCode : int {
    kSetTarget = 1,  // argument: AssignRecord*, or null to clear
    kRelease = 2,    // drop the reference
    kCopyOut = 3,    // argument: the owner's fresh owning pointer to fill
};
using LinkCallback = void (*)(void* owner, int code, void* argument);

struct Node : ListItem {
    std::atomic<uint32_t> flags{0};
    uint32_t stamp = 0;       // epoch of the last marking
    int32_t scratch = 0;      // working count of a pass (-1 = known live)
    int32_t markedCount = 0;  // object count read at marking
    uint32_t order = 0;       // smallest link word reaching it from the garbage
    ListItem links;           // outgoing strong links (only the collector changes the list)
    ListItem weakLinks;       // weak links pointing here (under lock B)
    std::atomic<int32_t>* refCount = nullptr;

    [[nodiscard]] bool Has(uint32_t bit) const noexcept {
        return (flags.load(std::memory_order_acquire) & bit) != 0;
    }
    void Set(uint32_t bit) noexcept { flags.fetch_or(bit, std::memory_order_acq_rel); }
    void Clear(uint32_t bit) noexcept { flags.fetch_and(~bit, std::memory_order_acq_rel); }
    [[nodiscard]] int32_t Count() const noexcept {
        return refCount->load(std::memory_order_acquire);
    }
};

struct Link : ListItem {
    Node* source = nullptr;
    std::atomic<Node*> target{nullptr};
    std::atomic<uint32_t> word{0};
    void* owner = nullptr;
    LinkCallback callback = nullptr;

    [[nodiscard]] uint32_t Type() const noexcept {
        return word.load(std::memory_order_acquire) >> kLinkTypeShift;
    }
    [[nodiscard]] bool Is(uint32_t bit) const noexcept {
        return (word.load(std::memory_order_acquire) & bit) != 0;
    }
    void Set(uint32_t bit) noexcept { word.fetch_or(bit, std::memory_order_acq_rel); }
    void Clear(uint32_t bit) noexcept { word.fetch_and(~bit, std::memory_order_acq_rel); }
};

// The assignment record of a kSetTarget call: the owner stores newObject and, when it holds a
// count, puts its previous object's RefObject part into oldObject for the caller to release.
struct AssignRecord {
    void* newObject = nullptr;
    RefObject* newPart = nullptr;
    RefObject* oldObject = nullptr;
};

}  // namespace Processor::GC
