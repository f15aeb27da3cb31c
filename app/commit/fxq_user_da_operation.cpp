/*
 * Registers each operation in the process-wide list from its constructor and takes it out in its
 * destructor, so the look-ups find an object just between those two points. The list, the ids and
 * the keys share one mutex that is not recursive: code that holds it must not call a function that
 * locks it again. The look-ups release it before they return a bare pointer, so a caller has to
 * ensure that the operation outlives its use.
 */
#include "app/commit/fxq_user_da_operation.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The living operations in creation order. The registry does not own them; at program exit it
// deletes those still alive, one at a time from the front (each destructor takes its operation
// out), and only then goes itself.
class UserOperationRegistry {
public:
    std::mutex mutex;
    std::vector<FXQUserDAOperation*> living;

    ~UserOperationRegistry() {
        // The mutex is free again before the delete, because the operation's destructor locks it
        // to erase its entry. That erasure also ends the loop.
        while (FXQUserDAOperation* front = takeFront()) {
            delete front;
        }
    }

private:
    // Leaves the entry in the list; two calls without a delete between them give the same pointer.
    FXQUserDAOperation* takeFront() {
        const std::lock_guard guard(mutex);
        return living.empty() ? nullptr : living.front();
    }
};

UserOperationRegistry& Registry() {
    // Made by the first use, which the static initialiser below makes happen before main.
    static UserOperationRegistry registry;
    return registry;
}

[[maybe_unused]] const bool kRegistryMade = (Registry(), true);

}  // namespace

FXQUserDAOperation::FXQUserDAOperation() {
    UserOperationRegistry& registry = Registry();
    const std::lock_guard guard(registry.mutex);
    // Counts up from 1 until no living operation has the id: with 1, 2 and 4 alive the new one
    // gets 3. The lock is held until the push_back, so two threads cannot pick the same id. Ids
    // are reused after deletion.
    int32_t id = 1;
    for (;;) {
        const bool taken =
            std::any_of(registry.living.begin(), registry.living.end(),
                        [id](const FXQUserDAOperation* op) { return op->id_ == id; });
        if (!taken) {
            break;
        }
        ++id;
    }
    id_ = id;
    registry.living.push_back(this);
}

FXQUserDAOperation::~FXQUserDAOperation() {
    UserOperationRegistry& registry = Registry();
    const std::lock_guard guard(registry.mutex);
    const auto found =
        std::find_if(registry.living.begin(), registry.living.end(),
                     [this](const FXQUserDAOperation* op) { return op->id_ == id_; });
    if (found != registry.living.end()) {
        registry.living.erase(found);
    }
}

int32_t FXQUserDAOperation::value() {
    return 0;
}

void FXQUserDAOperation::reset() {}

bool FXQUserDAOperation::proceed() {
    return true;
}

uint32_t FXQUserDAOperation::getKey() const {
    // The key is locked like the list because findByKey reads it from whichever thread looks an
    // operation up.
    const std::lock_guard guard(Registry().mutex);
    return key_;
}

void FXQUserDAOperation::setKey(uint32_t key) {
    const std::lock_guard guard(Registry().mutex);
    key_ = key;
}

// The predicate runs with the mutex held, so it must read id_ or key_ directly; getKey would lock
// a second time.
template <class Match>
FXQUserDAOperation* FXQUserDAOperation::findFirst(Match match) {
    UserOperationRegistry& registry = Registry();
    const std::lock_guard guard(registry.mutex);
    const auto found = std::find_if(registry.living.begin(), registry.living.end(), match);
    return found != registry.living.end() ? *found : nullptr;
}

FXQUserDAOperation* FXQUserDAOperation::findById(int32_t id) {
    return findFirst([id](const FXQUserDAOperation* op) { return op->id_ == id; });
}

FXQUserDAOperation* FXQUserDAOperation::findByKey(uint32_t key) {
    // Keys are not checked for uniqueness. With several equal keys the oldest operation wins, and
    // key 0 also matches operations whose key was never set.
    return findFirst([key](const FXQUserDAOperation* op) { return op->key_ == key; });
}

size_t FXQUserDAOperation::count() {
    UserOperationRegistry& registry = Registry();
    const std::lock_guard guard(registry.mutex);
    return registry.living.size();
}
