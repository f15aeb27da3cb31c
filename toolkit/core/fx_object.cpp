// FXObject: dispatch through the class's selector index, and the record of live objects.
#include "toolkit/core/fx_object.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Every FXObject between its constructor and its destructor. Made on first use and kept to
// the end, so that objects destroyed by the exit handlers still find it.
struct LiveObjects {
    std::mutex lock;
    std::unordered_set<const FXObject*> objects;
};

LiveObjects& Live() {
    static auto* live = new LiveObjects;
    return *live;
}

void Enter(const FXObject* object) {
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    live.objects.insert(object);
}

}  // namespace

const FXMetaClass FXObject::metaClass("FXObject", sizeof("FXObject"), &FXObject::manufacture,
                                      nullptr, nullptr, 0);

FXObject* FXObject::manufacture() {
    return new FXObject;
}

FXObject::FXObject() {
    Enter(this);
}

FXObject::FXObject(const FXObject&) {
    Enter(this);
}

FXObject::~FXObject() {
    {
        LiveObjects& live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        live.objects.erase(this);
    }
    // The destructor's mark: the first word (the table reference) becomes all ones. Written
    // through a volatile pointer, so that the store is not dropped as dead.
    auto* first = reinterpret_cast<volatile uintptr_t*>(this);
    *first = ~uintptr_t{0};
}

const FXMetaClass* FXObject::getMetaClass() const {
    return &FXObject::metaClass;
}

int32_t FXObject::onDefault(FXObject*, FXSelector, void*) {
    return 0;
}

void FXObject::save(FXStream&) const {}

void FXObject::load(FXStream&) {}

int32_t FXObject::handle(FXObject* sender, FXSelector selector, void* argument) {
    FXMapFunc handler = getMetaClass()->search(selector);
    if (handler != nullptr) {
        return handler(this, sender, selector, argument);
    }
    return onDefault(sender, selector, argument);
}

const char* FXObject::getClassName() const {
    return getMetaClass()->getClassName();
}

bool FXObject::isMemberOf(const FXMetaClass* metaclass) const {
    for (const FXMetaClass* m = getMetaClass(); m != nullptr; m = m->getBaseClass()) {
        if (m == metaclass) {
            return true;
        }
    }
    return false;
}

bool FXObject::isLive(const FXObject* object) {
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    return live.objects.count(object) != 0;
}
