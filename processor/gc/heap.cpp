/*
 * Keeps the graph of objects and the references between them, finds cycles that nothing outside
 * holds, and breaks them. Mutators leave new strong links in newLinks_ and dying nodes and memory
 * in pending_; EnterQueuedLinks and ProcessPending later work these off. RunPass marks, restores
 * what is live, selects garbage and releases the links to one victim, whose destruction comes back
 * through FinalRelease. RunPass and ProcessPending need collection_ held. Locks nest in the order
 * collection_, lockA_ (strong links and node lists), nodeDeath_, lockB_ (weak links, candidate and
 * dying marks), with the queue, pending and pool mutexes innermost.
 */
#include "processor/gc/heap.h"

#include <cstdlib>
#include <new>

#include "processor/gc/gc.h"

namespace Processor::GC {

namespace {

constexpr uintptr_t kFreedLinkMark = 0xfcccfccc;

template <class T>
T* First(ListItem& head) noexcept {
    // The list must not be empty: callers test Empty() first, since otherwise this would cast the
    // head itself.
    return static_cast<T*>(head.next);
}

// The successor is read before the call, so f may unlink or free the item it is given, but must
// not remove the one after it.
template <class T, class F>
void ForEach(ListItem& head, F&& f) {
    for (ListItem* item = head.next; item != &head;) {
        ListItem* next = item->next;  // f may take the item out
        f(static_cast<T*>(item));
        item = next;
    }
}

}  // namespace

Heap::~Heap() {
    {
        // ProcessPending needs this lock even here; it works off the last records and puts them
        // into the pool that is emptied next.
        Common::MutexLock lock(collection_);
        ProcessPending();
    }
    while (pendingPool_ != nullptr) {
        Pending* next = pendingPool_->next;
        delete pendingPool_;
        pendingPool_ = next;
    }
    // Pooled nodes and links were destroyed when they went into the pool: only their memory
    // is left to free.
    while (nodePool_ != nullptr) {
        // In the pool, next holds the following pooled node instead of a list neighbour, and must
        // be read before the memory goes.
        Node* next = reinterpret_cast<Node*>(nodePool_->next);
        ::operator delete(nodePool_);
        nodePool_ = next;
    }
    while (linkPool_ != nullptr) {
        Link* next = reinterpret_cast<Link*>(linkPool_->next);
        ::operator delete(linkPool_);
        linkPool_ = next;
    }
    // Nodes and links still in use belong to objects that outlive the collector; they keep
    // them (and never reach a heap again).
}

// ---- pools -------------------------------------------------------------------------------

Heap::Pending* Heap::NewPending() noexcept {
    {
        Common::MutexLock lock(pendingPoolMutex_);
        if (pendingPool_ != nullptr) {
            Pending* record = pendingPool_;
            pendingPool_ = record->next;
            --pendingPoolCount_;
            return record;
        }
    }
    return new (std::nothrow) Pending;
}

void Heap::FreePending(Pending* record) noexcept {
    {
        Common::MutexLock lock(pendingPoolMutex_);
        if (pendingPoolCount_ < kPendingPoolMax) {
            record->next = pendingPool_;
            pendingPool_ = record;
            ++pendingPoolCount_;
            return;
        }
    }
    delete record;
}

// The record is obtained before pendingMutex_ is taken, so no allocation happens under that lock.
// New records go to the front, which lets FinalRelease recognise a release that was just pushed.
// False means memory is short and nothing was queued.
bool Heap::Push(uint8_t flags, void* what) noexcept {
    Pending* record = NewPending();
    if (record == nullptr) {
        return false;
    }
    record->flags = flags;
    record->what = what;
    Common::MutexLock lock(pendingMutex_);
    record->next = pending_;
    pending_ = record;
    return true;
}

Node* Heap::NewNode() noexcept {
    Node* node = nullptr;
    {
        Common::MutexLock lock(poolMutex_);
        if (nodePool_ != nullptr) {
            node = nodePool_;
            nodePool_ = reinterpret_cast<Node*>(node->next);
            --nodePoolCount_;
        }
    }
    if (node == nullptr) {
        return new (std::nothrow) Node;
    }
    return new (node) Node;  // the pooled memory held a destroyed node
}

// The node is destroyed before it is pooled and built anew by NewNode, so no flag or list state
// passes from one object's node to the next. Beyond kNodePoolMax the memory is given back.
void Heap::FreeNode(Node* node) noexcept {
    node->~Node();
    Common::MutexLock lock(poolMutex_);
    if (nodePoolCount_ < kNodePoolMax) {
        node->next = reinterpret_cast<ListItem*>(nodePool_);
        nodePool_ = node;
        ++nodePoolCount_;
        return;
    }
    ::operator delete(node);
}

Link* Heap::NewLink() noexcept {
    Link* link = nullptr;
    {
        Common::MutexLock lock(poolMutex_);
        if (linkPool_ != nullptr) {
            link = linkPool_;
            linkPool_ = reinterpret_cast<Link*>(link->next);
        }
    }
    if (link == nullptr) {
        return new (std::nothrow) Link;
    }
    return new (link) Link;
}

// Link memory goes to the pool without a limit; the heap's destructor gives it back. Only next has
// a meaning there, and NewLink builds a new link over the whole entry.
void Heap::FreeLinkMemory(Link* link) noexcept {
    link->~Link();
    Common::MutexLock lock(poolMutex_);
    link->next = reinterpret_cast<ListItem*>(linkPool_);
    link->prev = reinterpret_cast<ListItem*>(kFreedLinkMark);
    linkPool_ = link;
}

// ---- mutator operations ------------------------------------------------------------------

Node* Heap::GetNode(RefObject* object) noexcept {
    std::atomic<Node*>& slot = ObjectAccess::NodeSlot(*object);
    if (Node* node = slot.load(std::memory_order_acquire); node != nullptr) {
        return node;
    }
    Common::MutexLock lock(nodeCreation_);
    // Another thread may have made the node between the first look and the lock; without this
    // second look the object could get two nodes.
    if (Node* node = slot.load(std::memory_order_acquire); node != nullptr) {
        return node;
    }
    Node* node = NewNode();
    if (node == nullptr) {
        return nullptr;
    }
    // The node holds no count of its own but points at the one inside the object. It is set before
    // the release store, so a thread that finds the node without the lock also sees the pointer.
    node->refCount = &ObjectAccess::Count(*object);
    slot.store(node, std::memory_order_release);
    return node;
}

Link* Heap::RegisterLink(void* owner, Node* source, Node* target, uint32_t type,
                         LinkCallback callback) noexcept {
    Link* link = NewLink();
    if (link == nullptr) {
        return nullptr;
    }
    const uint32_t serial = (linkSerial_.fetch_add(1, std::memory_order_relaxed) + 1);
    // The serial sits below the type bits, so among links of one type a smaller word means an
    // older link until the serial wraps. PickVictim compares these words.
    link->word.store((type << kLinkTypeShift) | (serial & kLinkSerialMask));
    link->owner = owner;
    link->callback = callback;
    link->source = source;
    if (type == kLinkWeak) {
        if (target != nullptr) {
            // A weak link hangs on its target's weakLinks and never enters the strong graph, so
            // lock B is enough.
            Common::ExclusiveLock b(lockB_);
            AttachWeak(link, target, nullptr);
        }
        return link;
    }
    link->target.store(target, std::memory_order_release);
    // A link without a source is a reference from outside the graph. It is never queued, so its
    // count stays unexplained in MarkCounts and keeps the target alive.
    if (source != nullptr && target != nullptr) {
        // This path does not take lock A, so a pass may be running; losing the clean bit tells it
        // that the target was touched after marking.
        target->Clear(kNodeClean);
        Common::MutexLock lock(queueMutex_);
        newLinks_.Append(link);
    }
    return link;
}

// Needs lock B held exclusively. A target that is already a candidate or dying gets no new weak
// reference: the owner is called back with null instead.
void Heap::AttachWeak(Link* link, Node* target, AssignRecord*) noexcept {
    if (target->Has(kNodeCandidate | kNodeDying)) {
        link->callback(link->owner, kSetTarget, nullptr);
        link->target.store(nullptr, std::memory_order_release);
        return;
    }
    link->Clear(kLinkDetached);
    target->weakLinks.Append(link);
    link->target.store(target, std::memory_order_release);
}

void Heap::Retarget(Link* link, Node* newTarget, AssignRecord* record) noexcept {
    if (link->Type() == kLinkWeak) {
        Common::ExclusiveLock b(lockB_);
        if (link->Linked()) {
            link->Unlink();
        }
        // The new object is stored first, because AttachWeak may call back a second time with null
        // when the target is going away, and that null must be the last word.
        link->callback(link->owner, kSetTarget, record);
        link->target.store(nullptr, std::memory_order_release);
        if (newTarget != nullptr) {
            AttachWeak(link, newTarget, record);
        }
        return;
    }
    Common::ExclusiveLock a(lockA_);
    Node* old = link->target.load(std::memory_order_acquire);
    // With no source, or no former target, there is no edge to take away; at most a new one
    // begins.
    if (link->source == nullptr || old == nullptr) {
        link->callback(link->owner, kSetTarget, record);
        link->target.store(newTarget, std::memory_order_release);
        if (link->source != nullptr && newTarget != nullptr) {
            newTarget->Clear(kNodeClean);
            // A link set to null and then to b between two passes is still in its list, so
            // clearing the mark revives it, and appending it again would corrupt the list. A link
            // registered with a null target is in no list and has to be queued.
            if (link->Is(kLinkDetached)) {
                link->Clear(kLinkDetached);  // still in its list: an edge again
            } else {
                Common::MutexLock lock(queueMutex_);
                newLinks_.Append(link);
            }
        }
        return;
    }
    old->Clear(kNodeClean);
    if (newTarget != nullptr) {
        newTarget->Clear(kNodeClean);
    }
    link->callback(link->owner, kSetTarget, record);
    link->target.store(newTarget, std::memory_order_release);
    if (newTarget == nullptr) {
        // The link stays where it is, marked as no longer an edge; the next walk over its list
        // takes it out.
        link->Set(kLinkDetached);
    }
}

void Heap::CopyOut(Link* link, void* out) noexcept {
    if (link->Type() == kLinkWeak) {
        Common::SharedLock b(lockB_);
        Node* target = link->target.load(std::memory_order_acquire);
        if (target != nullptr && !target->Has(kNodeCandidate | kNodeDying)) {
            target->Clear(kNodeClean);
            link->callback(link->owner, kCopyOut, out);
            // MarkCounts holds only lock A and may set the bit again while the callback runs.
            // Clearing it once more makes MarkUntouchedCandidates, which has to wait for this
            // lock, see that the object was reached.
            target->Clear(kNodeClean);
        }
        return;
    }
    Common::SharedLock a(lockA_);
    Node* target = link->target.load(std::memory_order_acquire);
    // With a null target the owner still copies what it holds. With a dying one it is not called,
    // and `out` stays as the caller set it.
    if (target == nullptr || !target->Has(kNodeDying)) {
        if (target != nullptr) {
            target->Clear(kNodeClean);
        }
        link->callback(link->owner, kCopyOut, out);
    }
}

void Heap::FreeLink(Link* link) noexcept {
    if (link->Type() == kLinkWeak) {
        Common::ExclusiveLock b(lockB_);
        if (link->Linked()) {
            link->Unlink();
        }
        FreeLinkMemory(link);
        return;
    }
    Common::ExclusiveLock a(lockA_);
    Common::MutexLock lock(linkFreeing_);
    if (link->Linked()) {
        // Still in the queue or its source's list: the pass takes it out and frees it.
        link->Set(kLinkOrphaned | kLinkDetached);
        return;
    }
    FreeLinkMemory(link);
}

// Grants the destruction to one caller: the first release to find the count at 0 sets the dying
// bit, and later releases are refused. With destructorNotice the object is already being
// destroyed, so the answer is true whatever the count.
bool Heap::FinalRelease(Node* node, bool destructorNotice) noexcept {
    if (!destructorNotice && node->Has(kNodeDying)) {
        return false;
    }
    {
        // Weak readers hold this lock shared while they copy. Either the reader raised the count
        // first and the release is refused, or the bit is set first and the reader gets nothing.
        Common::ExclusiveLock b(lockB_);
        if (!destructorNotice) {
            // Checked again under the lock: a reader may have raised the count from 0 and
            // dropped it again, and that release may have been granted meanwhile.
            if (node->Count() != 0 || node->Has(kNodeDying)) {
                return false;
            }
        }
        // An object destroyed without a granted release (a static one) is dying all the same.
        node->Set(kNodeDying);
    }
    if (destructorNotice) {
        Common::MutexLock lock(pendingMutex_);
        // Usually the release's own record is still in front, and adding the flag to it saves a
        // second one. A memory record is passed over because its pointer is no node.
        if (pending_ != nullptr && (pending_->flags & kPendingMemory) == 0 &&
            pending_->what == node) {
            pending_->flags |= kPendingDestructor;
            return true;
        }
    }
    // Without a record the node is never recycled; the dying bit still keeps weak readers off.
    (void)Push(destructorNotice ? kPendingDestructor : 0, node);
    return true;
}

void Heap::PushMemory(void* memory) noexcept {
    if (!Push(kPendingMemory, memory)) {
        std::free(memory);
    }
}

void Heap::DetachObject(Node* node) noexcept {
    Common::MutexLock collection(collection_);
    Common::ExclusiveLock a(lockA_);
    EnterQueuedLinks();
    Common::MutexLock death(nodeDeath_);
    Common::ExclusiveLock b(lockB_);
    // A dead node had its weak links cleared when ProcessPending marked it.
    if (!node->Has(kNodeDead)) {
        ClearWeakLinks(node);
    }
    // With these marks gone the node counts as an ordinary one again, and a release record still
    // waiting for it is dropped by ProcessPending as a survivor.
    node->Clear(kNodeClean | kNodeCandidate | kNodeDying | kNodeDead);
}

// ---- collector side ----------------------------------------------------------------------

void Heap::ClearWeakLinks(Node* node) noexcept {
    while (!node->weakLinks.Empty()) {
        Link* link = First<Link>(node->weakLinks);
        link->Unlink();
        link->callback(link->owner, kSetTarget, nullptr);
        link->target.store(nullptr, std::memory_order_release);
    }
}

// An orphaned link has no owner left and is freed here, so the caller must not touch it
// afterwards. For others the detached mark goes, which makes Retarget queue the link again when it
// next gets a target.
void Heap::TakeOut(Link* link) noexcept {
    Common::MutexLock lock(linkFreeing_);
    if (link->Linked()) {
        link->Unlink();
    }
    if (link->Is(kLinkOrphaned)) {
        FreeLinkMemory(link);
    } else {
        link->Clear(kLinkDetached);
    }
}

void Heap::TakeOutDetached(Node* node) noexcept {
    ForEach<Link>(node->links, [this](Link* link) {
        if (link->target.load(std::memory_order_acquire) == nullptr || link->Is(kLinkDetached)) {
            TakeOut(link);
        }
    });
}

void Heap::EnterQueuedLinks() noexcept {
    ListItem queued;
    {
        Common::MutexLock lock(queueMutex_);
        // The whole queue is moved to a local list, so threads that register links wait only for
        // the splice. Lock A must be held for the rest.
        queued.Splice(newLinks_);
    }
    while (!queued.Empty()) {
        Link* link = First<Link>(queued);
        link->Unlink();
        Node* target = link->target.load(std::memory_order_acquire);
        if (target == nullptr || link->Is(kLinkDetached)) {
            TakeOut(link);
            continue;
        }
        target->Clear(kNodeClean);
        Node* source = link->source;
        source->links.Append(link);
        // A node enters the graph with its first outgoing link. An object that refers to nothing
        // can be no part of a cycle and stays out.
        if (!source->Linked()) {
            nodes_.Append(source);
        }
    }
}

void Heap::RetireNode(Node* node) noexcept {
    // Links its object left behind (normally none: the object's member references went first).
    while (!node->links.Empty()) {
        Link* link = First<Link>(node->links);
        // Without a source the link is outside the graph, so a later Retarget will not queue it on
        // the node that is about to be recycled.
        link->source = nullptr;
        TakeOut(link);
    }
    if (node->Linked()) {
        node->Unlink();
    }
    FreeNode(node);
}

void Heap::ReturnGarbage() noexcept {
    nodes_.Splice(garbage_);
}

void Heap::ProcessPending() noexcept {
    Pending* records;
    {
        // Taking the list in one step lets other threads go on pushing while these records are
        // worked off.
        Common::MutexLock lock(pendingMutex_);
        records = pending_;
        pending_ = nullptr;
    }
    if (records == nullptr) {
        return;
    }
    Common::ExclusiveLock a(lockA_);
    EnterQueuedLinks();
    Pending* kept = nullptr;
    Pending** keptTail = &kept;
    {
        Common::MutexLock death(nodeDeath_);
        Common::ExclusiveLock b(lockB_);
        // The first walk only clears weak links and sorts the records; nodes are freed in the
        // second. A node may have two records in one batch, one from its release and one from its
        // destructor, and must stay valid for both.
        while (records != nullptr) {
            Pending* record = records;
            records = record->next;
            bool keep = true;
            if ((record->flags & kPendingMemory) == 0) {
                auto* node = static_cast<Node*>(record->what);
                if (node->Has(kNodeCandidate | kNodeDying)) {
                    ClearWeakLinks(node);  // weak references read null from now on
                    node->Set(kNodeDead);
                    // A release record (flags 0) whose destructor has not reported is dropped
                    // here, leaving the node dead but allocated. The destructor's own record,
                    // flagged kPendingDestructor, retires it later.
                    keep = record->flags != 0;
                } else {
                    keep = false;  // the object survived
                }
            }
            if (keep) {
                record->next = nullptr;
                *keptTail = record;
                keptTail = &record->next;
            } else {
                FreePending(record);
            }
        }
    }
    if (kept == nullptr) {
        return;
    }
    // An orphaned link keeps its old target pointer, so such links leave the graph before the
    // nodes they may name are recycled.
    ForEach<Node>(nodes_, [this](Node* node) { TakeOutDetached(node); });
    while (kept != nullptr) {
        Pending* record = kept;
        kept = record->next;
        if ((record->flags & kPendingMemory) != 0) {
            // Lock A is still held: the node's refCount points into this memory, and MarkCounts
            // reads it under the same lock.
            std::free(record->what);
        } else {
            RetireNode(static_cast<Node*>(record->what));
        }
        FreePending(record);
    }
}

bool Heap::HasWork() noexcept {
    {
        Common::MutexLock lock(queueMutex_);
        if (!newLinks_.Empty()) {
            return true;
        }
    }
    Common::MutexLock lock(pendingMutex_);
    return pending_ != nullptr;
}

// Leaves in scratch the references that graph edges do not explain. If a and b hold only each
// other, both counts are 1 and both end at 0; one more reference to a from outside makes its count
// 2 and leaves 1. A node whose count is not positive gets -1 and is treated as live.
void Heap::MarkCounts(uint32_t epoch, bool final) noexcept {
    // Every node's working count starts at its object's count...
    ForEach<Node>(nodes_, [epoch](Node* node) {
        node->stamp = epoch;
        // Set before the count is read: a touch after this point clears the bit again, and so is
        // not missed by the later checks.
        node->Set(kNodeClean);
        const int32_t count = node->Count();
        node->markedCount = count;
        node->scratch = count > 0 ? count : -1;
    });
    // ...less one for every edge from a node of the graph.
    ForEach<Node>(nodes_, [this, epoch, final](Node* node) {
        ForEach<Link>(node->links, [this, epoch, final](Link* link) {
            Node* target = link->target.load(std::memory_order_acquire);
            if (target == nullptr || link->Is(kLinkDetached)) {
                TakeOut(link);
                return;
            }
            // Outside the final pass a type 0 edge is not subtracted, so its target looks
            // externally held and survives. The final pass subtracts it too.
            if (!final && link->Type() == 0) {
                return;
            }
            // The stamp shows that the target was given its scratch value in this pass; one that
            // was not in nodes_ has an old stamp and is left alone.
            if (target->stamp == epoch && target->Linked()) {
                // More edges than counts cannot be explained: treat the target as live.
                target->scratch = target->scratch > 0 ? target->scratch - 1 : -1;
            }
        });
        // A node without outgoing links leaves the graph; EnterQueuedLinks brings it back with its
        // next link.
        if (node->links.Empty()) {
            node->Unlink();
        }
    });
}

// Walks with an explicit stack instead of recursion. Setting scratch to -1 marks a node as
// visited, so each is pushed at most once. With a at 1, b at 0 and links both ways, a is pushed
// first and rescues b. False means memory ran out, with all nodes still in nodes_.
bool Heap::RestoreLive(uint32_t epoch) noexcept {
    // Whatever is referenced from outside, or was touched since marking, is live, and so is
    // everything it reaches.
    try {
        work_.clear();
        ForEach<Node>(nodes_, [this](Node* node) {
            if (node->scratch != 0 || !node->Has(kNodeClean)) {
                node->scratch = -1;
                work_.push_back(node);
            }
        });
        while (!work_.empty()) {
            Node* node = work_.back();
            work_.pop_back();
            ForEach<Link>(node->links, [this, epoch](Link* link) {
                Node* target = link->target.load(std::memory_order_acquire);
                if (target != nullptr && !link->Is(kLinkDetached) && target->stamp == epoch &&
                    target->Linked() && target->scratch == 0) {
                    target->scratch = -1;
                    work_.push_back(target);
                }
            });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// After RestoreLive a scratch of 0 means that no live node reaches this one, so these nodes are
// held only by each other.
bool Heap::SelectGarbage() noexcept {
    ForEach<Node>(nodes_, [this](Node* node) {
        if (node->scratch == 0) {
            node->Unlink();
            garbage_.Append(node);
        }
    });
    return !garbage_.Empty();
}

bool Heap::MarkUntouchedCandidates() noexcept {
    // Strong links cannot change while lock A is held; lock B keeps weak readers out while the
    // candidates are marked, and from then on they read null.
    Common::ExclusiveLock b(lockB_);
    bool untouched = true;
    ForEach<Node>(garbage_, [](Node* node) {
        node->Set(kNodeCandidate);
        node->order = 0;
    });
    ForEach<Node>(garbage_, [&untouched](Node* node) {
        // The clean bit catches touches through links, and the count catches references taken or
        // dropped in other ways. One touched node sends the whole set back, since it may reach the
        // others.
        if (!node->Has(kNodeClean) || node->Count() != node->markedCount) {
            untouched = false;
        }
    });
    if (!untouched) {
        ForEach<Node>(garbage_, [](Node* node) { node->Clear(kNodeCandidate); });
        ReturnGarbage();
    }
    return untouched;
}

Node* Heap::PickVictim() noexcept {
    // Each garbage node is reached through its oldest link from the garbage...
    ForEach<Node>(garbage_, [](Node* node) {
        ForEach<Link>(node->links, [](Link* link) {
            Node* target = link->target.load(std::memory_order_acquire);
            if (target == nullptr || link->Is(kLinkDetached) || !target->Has(kNodeCandidate)) {
                return;
            }
            const uint32_t word = link->word.load(std::memory_order_acquire);
            // Words are compared, so the smallest is the oldest link; 0 stands for none found yet.
            // If a is reached by words 5 and 9 and b by 7, their orders are 5 and 7, and b becomes
            // the victim.
            if (target->order == 0 || word < target->order) {
                target->order = word;
            }
        });
    });
    // ...and the victim is the one whose oldest such link is the newest.
    Node* victim = nullptr;
    uint32_t bestWord = 0;
    int32_t bestCount = 0;
    ForEach<Node>(garbage_, [&](Node* node) {
        const uint32_t word = node->order;
        const int32_t count = node->Count();
        // Equal words are decided by the smaller count. A node with order 0 and a positive count
        // never passes, so a victim has a link from the garbage to release; if none qualifies the
        // result is null.
        if (count != 0 && word >= bestWord && (word != bestWord || count < bestCount)) {
            victim = node;
            bestWord = word;
            bestCount = count;
        }
    });
    return victim;
}

// Copies the nodes and the victim's incoming links into vectors, because the lists may change once
// BreakCycle runs without lock A. With no victim or no memory it unmarks the candidates, returns
// them to nodes_ and answers false.
bool Heap::CollectVictimLinks(Node* victim) noexcept {
    work_.clear();
    calls_.clear();
    try {
        ForEach<Node>(garbage_, [this](Node* node) { work_.push_back(node); });
        if (victim != nullptr) {
            ForEach<Node>(garbage_, [this, victim](Node* node) {
                ForEach<Link>(node->links, [this, victim](Link* link) {
                    if (link->target.load(std::memory_order_acquire) == victim &&
                        !link->Is(kLinkDetached)) {
                        calls_.push_back(link);
                    }
                });
            });
        }
    } catch (const std::bad_alloc&) {
        calls_.clear();
        victim = nullptr;
    }
    if (victim == nullptr) {
        Common::ExclusiveLock b(lockB_);
        ForEach<Node>(garbage_, [](Node* node) { node->Clear(kNodeCandidate); });
        ReturnGarbage();
        work_.clear();
        return false;
    }
    return true;
}

void Heap::BreakCycle(Node* victim) noexcept {
    // Releasing the last reference ends the walk, since the victim's destruction may take the
    // other links with it.
    collection_.Unlock();
    // Releasing may run destructors that come back into the heap, and DetachObject takes
    // collection_ itself, so the lock is not held during the calls.
    for (Link* link : calls_) {
        // Read before the call, since the victim may be gone after it.
        const bool last = victim->Count() == 1;
        link->callback(link->owner, kRelease, nullptr);
        if (last) {
            break;
        }
    }
    collection_.Lock();
    calls_.clear();
    {
        Common::ExclusiveLock b(lockB_);
        // Nodes that survived the break can be read through weak references again; those that were
        // released stay hidden by their dying bit.
        for (Node* node : work_) {
            node->Clear(kNodeCandidate);
        }
    }
    work_.clear();
    breaks_.fetch_add(1, std::memory_order_relaxed);
}

// Breaks at most one cycle per call; kMoreWork asks for another pass. Suppose a and b hold each
// other, b's link being the newer: a is the victim, releasing b's link takes a's count from 1 to
// 0, and a's destruction then drops its reference to b.
Heap::PassResult Heap::RunPass(bool final) noexcept {
    Node* victim = nullptr;
    {
        Common::ExclusiveLock a(lockA_);
        EnterQueuedLinks();
        // A new epoch makes the stamps of earlier passes stale without a walk to reset them.
        const uint32_t epoch = ++epoch_;
        MarkCounts(epoch, final);
        if (!RestoreLive(epoch)) {
            return PassResult::kMoreWork;  // nothing selected yet
        }
        if (!SelectGarbage()) {
            return PassResult::kNoGarbage;
        }
        // Make sure no mutator reached the garbage since marking.
        if (!MarkUntouchedCandidates()) {
            return PassResult::kMoreWork;
        }
        victim = PickVictim();
        if (!CollectVictimLinks(victim)) {
            return PassResult::kMoreWork;
        }
        // The candidates stay marked until the break is over, so weak readers cannot
        // resurrect a part of the cycle meanwhile.
        ReturnGarbage();
    }
    // Runs after lock A is released, because destroyed objects give back their strong links
    // through FreeLink, which takes that lock exclusively.
    BreakCycle(victim);
    return PassResult::kMoreWork;
}

}  // namespace Processor::GC
