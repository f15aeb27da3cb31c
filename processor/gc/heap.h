// The collector's heap: the graph of nodes and links between shared objects, the records of
// objects that went away, and one collection pass that finds groups of objects referenced only
// from inside the group and breaks one reference of such a cycle.
//
// Locks, outermost first: collection mutex, lock A (strong link targets; exclusive while a pass
// or the processing of records looks at the graph), node-death mutex, lock B (weak links and
// the dying decision); the queue, pending, pool and link-freeing mutexes are innermost. Owners
// are called back with kRelease only while the heap holds none of them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/mutex.h"
#include "common/rwlock.h"
#include "processor/gc/node.h"

namespace Processor::GC {

class Heap {
public:
    enum class PassResult { kNoGarbage, kMoreWork };

    Heap() noexcept = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Mutator operations (any thread).
    Node* GetNode(RefObject* object) noexcept;
    Link* RegisterLink(void* owner, Node* source, Node* target, uint32_t type,
                       LinkCallback callback) noexcept;
    void Retarget(Link* link, Node* newTarget, AssignRecord* record) noexcept;
    void CopyOut(Link* link, void* out) noexcept;
    void FreeLink(Link* link) noexcept;
    [[nodiscard]] bool FinalRelease(Node* node, bool destructorNotice) noexcept;
    // Records memory to free at the next processing (frees it at once when out of memory).
    void PushMemory(void* memory) noexcept;
    void DetachObject(Node* node) noexcept;

    // Collector operations, under the collection mutex.
    Common::Mutex& CollectionMutex() noexcept { return collection_; }
    void ProcessPending() noexcept;
    // One pass. Runs owners' kRelease callbacks with the collection mutex released.
    PassResult RunPass(bool final) noexcept;
    // Queued links or pending records are waiting.
    [[nodiscard]] bool HasWork() noexcept;

    // For tests: the number of passes that broke a cycle.
    [[nodiscard]] uint64_t GetBreakCount() const noexcept {
        return breaks_.load(std::memory_order_relaxed);
    }

private:
    struct Pending {
        uint8_t flags;  // 0 release granted, 1 destructor notice, 2 memory
        void* what;     // node or memory
        Pending* next;
    };
    static constexpr uint8_t kPendingDestructor = 1;
    static constexpr uint8_t kPendingMemory = 2;
    static constexpr int kPendingPoolMax = 1001;
    static constexpr int kNodePoolMax = 101;

    Pending* NewPending() noexcept;
    void FreePending(Pending* record) noexcept;
    [[nodiscard]] bool Push(uint8_t flags, void* what) noexcept;
    Node* NewNode() noexcept;
    void FreeNode(Node* node) noexcept;
    Link* NewLink() noexcept;
    void FreeLinkMemory(Link* link) noexcept;

    // Under lock A exclusively.
    void EnterQueuedLinks() noexcept;
    void TakeOut(Link* link) noexcept;
    void TakeOutDetached(Node* node) noexcept;
    void RetireNode(Node* node) noexcept;
    void ReturnGarbage() noexcept;
    // The steps of a pass, under lock A exclusively. Marking sets each node's working count to
    // its object's count less the edges from the graph.
    void MarkCounts(uint32_t epoch, bool final) noexcept;
    // Marks live every node referenced from outside or touched since marking, and all it
    // reaches. False when memory ran out.
    [[nodiscard]] bool RestoreLive(uint32_t epoch) noexcept;
    // Moves the nodes left unmarked into the garbage. False when there are none.
    [[nodiscard]] bool SelectGarbage() noexcept;
    // Marks the garbage as candidates, and returns it when a mutator reached a node of it since
    // marking. False then.
    [[nodiscard]] bool MarkUntouchedCandidates() noexcept;
    // The node whose release breaks the cycle, or null.
    [[nodiscard]] Node* PickVictim() noexcept;
    // Lists the links to the victim whose owners release it. False, with the garbage returned,
    // when there is no victim or memory ran out.
    [[nodiscard]] bool CollectVictimLinks(Node* victim) noexcept;
    // The owners release their references to the victim, without any heap lock held; counting
    // then destroys the cycle. Under the collection mutex, which it releases meanwhile.
    void BreakCycle(Node* victim) noexcept;
    // Under lock B exclusively.
    void ClearWeakLinks(Node* node) noexcept;
    void AttachWeak(Link* link, Node* target, AssignRecord* record) noexcept;

    ListItem newLinks_;
    ListItem nodes_;
    ListItem garbage_;
    Common::ReadWriteLock lockA_;
    Common::ReadWriteLock lockB_;
    Common::Mutex queueMutex_;
    Common::Mutex pendingPoolMutex_;
    Common::Mutex pendingMutex_;
    Common::Mutex nodeDeath_;
    Common::Mutex poolMutex_;
    Common::Mutex collection_;
    Common::Mutex linkFreeing_;
    Common::Mutex nodeCreation_;
    uint32_t epoch_ = 0;
    Pending* pending_ = nullptr;
    Pending* pendingPool_ = nullptr;
    int pendingPoolCount_ = 0;
    Node* nodePool_ = nullptr;
    int nodePoolCount_ = 0;
    Link* linkPool_ = nullptr;
    std::atomic<uint32_t> linkSerial_{0};
    std::vector<Node*> work_;
    std::vector<Link*> calls_;
    std::atomic<uint64_t> breaks_{0};
};

}  // namespace Processor::GC
