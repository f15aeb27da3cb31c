/*
 * Keeps two process-wide stores, each behind its own mutex: an owned, linked list of operation
 * descriptions and a registry of live user operations. ReplaceOperationDescriptions fills the
 * list, NextOperationDescription moves a cursor along it, and the getters read the entry under the
 * cursor and the weight passed so far. User operations enter the registry on construction and
 * leave it on destruction. AddToPending hands the layer an operation's key and stores the handle
 * that comes back, so the operation can be found again by either number.
 */
#include "processor/diskadm/operation_descriptions.h"

#include <algorithm>
#include <mutex>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"

namespace DaProcessor {

namespace {

// The one description list. Every field is read and written under `mutex`.
struct DescriptionList {
    std::mutex mutex;
    OperationDescription* head = nullptr;
    OperationDescription* tail = nullptr;
    // Given by the caller, not counted from the entries; it limits how far
    // NextOperationDescription steps.
    uint32_t count = 0;
    // Null until the first step after a clear or replace.
    OperationDescription* current = nullptr;
    uint32_t position = 0;
    // Sum of the weights of the entries before the current one, so the current entry's own weight
    // is not in it.
    uint32_t base = 0;
    uint32_t totalWeight = 0;
    uint32_t weightDivisor = 1;

    // The caller holds the mutex, except at exit. The count, total weight and divisor keep their
    // values here; ReplaceOperationDescriptions sets them itself.
    void ClearLocked() {
        for (OperationDescription* entry = tail; entry != nullptr;) {
            OperationDescription* previous = entry->previous;
            delete entry;
            entry = previous;
        }
        head = tail = current = nullptr;
        position = 0;
        base = 0;
    }

    // The exit handler: the entries go with the program.
    ~DescriptionList() { ClearLocked(); }
};

DescriptionList& List() {
    static DescriptionList list;
    return list;
}

// The registry of user operations, in order of registration; it does not own them, but at exit
// it deletes those still registered before it empties itself.
struct Registry {
    // Guards each operation's handle_ as well as the vector.
    std::mutex mutex;
    std::vector<UserOperation*> operations;

    ~Registry() {
        for (;;) {
            UserOperation* first = nullptr;
            {
                const std::lock_guard lock(mutex);
                if (operations.empty())
                    break;
                first = operations.front();
            }
            // Runs with the mutex released, since the destructor locks it again and std::mutex is
            // not recursive. Operations still registered at exit must therefore come from new.
            delete first;  // its destructor leaves the registry
        }
        const std::lock_guard lock(mutex);
        operations.clear();
    }
};

Registry& Users() {
    static Registry registry;
    return registry;
}

}  // namespace

void ClearOperationDescriptions() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    list.ClearLocked();
}

// The list keeps ownership: the pointer is good only until the next clear or replace.
OperationDescription* GetFirstOperationDescription() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    return list.head;
}

// A null entry leaves the output untouched; any other must still be in the list.
void GetOperationDescriptionText(const OperationDescription* entry, Processor::String& out,
                                 bool title) {
    if (entry == nullptr)
        return;
    const std::lock_guard lock(List().mutex);
    out = title ? entry->title : entry->text;
}

// With weights 3 and 5 and a count of 2, the first call gives base 0 and position 1, the second
// base 3 and position 2, and a third changes nothing.
void NextOperationDescription() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    if (list.position >= list.count)
        return;
    if (list.current != nullptr) {
        list.base += list.current->weight;
        list.current = list.current->next;
    } else {
        list.base = 0;
        list.current = list.head;
    }
    ++list.position;
}

// Without a current entry the output keeps what it held.
void GetCurrentOperationText(Processor::String& out) {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    if (list.current != nullptr)
        out = list.current->text;
}

void GetCurrentOperationTitle(Processor::String& out) {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    if (list.current != nullptr)
        out = list.current->title;
}

uint32_t GetCurrentOperationKind() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    return list.current != nullptr ? list.current->kind : 0;
}

// One lock covers all three values, so base and position belong to the same step.
OperationProgressScale GetOperationProgressScale() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    return {list.base, list.totalWeight, list.position};
}

uint32_t GetOperationDescriptionCount() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    return list.count;
}

uint32_t GetOperationWeightDivisor() {
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    return list.weightDivisor;
}

// The callers move their lists in.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void ReplaceOperationDescriptions(std::vector<OperationDescription*> entries, uint32_t count,
                                  uint32_t totalWeight, uint32_t weightDivisor) {
    // Takes ownership of the entries, which must be non-null, made with new and not in the present
    // list, because that is deleted first.
    DescriptionList& list = List();
    const std::lock_guard lock(list.mutex);
    list.ClearLocked();
    OperationDescription* previous = nullptr;
    for (OperationDescription* entry : entries) {
        entry->previous = previous;
        entry->next = nullptr;
        if (previous != nullptr)
            previous->next = entry;
        else
            list.head = entry;
        previous = entry;
    }
    list.tail = previous;
    list.count = count;
    list.totalWeight = totalWeight;
    // At least 1, so a caller can divide by it even when given 0.
    list.weightDivisor = std::max<uint32_t>(weightDivisor, 1);
}

UserOperation::UserOperation() {
    Registry& users = Users();
    const std::lock_guard lock(users.mutex);
    // Takes the lowest free key from 1 up: with 1 and 3 in use, the next is 2. Search and
    // insertion share one lock, so two threads cannot pick the same key; a key may return once its
    // operation is gone.
    uint32_t key = 1;
    while (std::any_of(users.operations.begin(), users.operations.end(),
                       [key](const UserOperation* op) { return op->key_ == key; }))
        ++key;
    key_ = key;
    users.operations.push_back(this);
}

UserOperation::~UserOperation() {
    Registry& users = Users();
    const std::lock_guard lock(users.mutex);
    for (size_t i = 0; i < users.operations.size(); ++i) {
        if (users.operations[i]->key_ == key_) {
            users.operations.erase(users.operations.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    }
}

uint32_t UserOperation::Handle() const {
    const std::lock_guard lock(Users().mutex);
    return handle_;
}

void UserOperation::AddToPending() {
    (void)da_set_value(da::DAC_SAVE, da::DAV_MODEL_ONLY);
    (void)da_set_value(da::DAC_MODEL_ONLY, 0);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    const auto handle = static_cast<uint32_t>(da_set_value(da::DAC_UI_OPERATION, key_));
    (void)da_set_value(da::DAC_RESTORE, da::DAC_MODEL_ONLY);
    // Locked only after the layer's calls, so a lookup made from within them could still take the
    // mutex.
    const std::lock_guard lock(Users().mutex);
    handle_ = handle;
}

// The registry lock ends with the return, so the caller must make sure the operation outlives its
// use of the pointer.
UserOperation* FindUserOperationByKey(uint32_t key) {
    Registry& users = Users();
    const std::lock_guard lock(users.mutex);
    for (UserOperation* op : users.operations)
        if (op->key_ == key)
            return op;
    return nullptr;
}

// Nothing here keeps handles unique as keys are; the earliest registered match wins.
UserOperation* FindUserOperationByHandle(uint32_t handle) {
    Registry& users = Users();
    const std::lock_guard lock(users.mutex);
    for (UserOperation* op : users.operations)
        if (op->handle_ == handle)
            return op;
    return nullptr;
}

size_t RegisteredUserOperationCount() {
    Registry& users = Users();
    const std::lock_guard lock(users.mutex);
    return users.operations.size();
}

}  // namespace DaProcessor
