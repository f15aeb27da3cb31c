#include "processor/reflection/verb_processor.h"

#include <algorithm>
#include <vector>

#include "processor/reflection/verb_reflection.h"

namespace Processor {
namespace {

// The processors that are forwarding a call on this thread, innermost last. A call that reaches
// a processor already on the chain (two processors that target each other, or a longer ring) is
// answered by that processor itself instead of going round again.
thread_local std::vector<const VerbProcessorImpl*> t_forwarding;

bool IsForwarding(const VerbProcessorImpl* processor) {
    return std::find(t_forwarding.begin(), t_forwarding.end(), processor) != t_forwarding.end();
}

class ForwardingScope {
public:
    explicit ForwardingScope(const VerbProcessorImpl* processor) {
        t_forwarding.push_back(processor);
    }
    ~ForwardingScope() { t_forwarding.pop_back(); }
    ForwardingScope(const ForwardingScope&) = delete;
    ForwardingScope& operator=(const ForwardingScope&) = delete;
};

class LockScope {
public:
    explicit LockScope(const ProtectedObject& object) : object_(object) { object_.Lock(); }
    ~LockScope() { object_.Unlock(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    const ProtectedObject& object_;
};

}  // namespace

Ref<> VerbProcessor::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<VerbProcessor>(this);
    }
    return Ref<>();
}

ObjectRef<VerbProcessor> VerbProcessor::Create() {
    return ObjectRef<VerbProcessor>(new VerbProcessorImpl());
}

VerbProcessorImpl::~VerbProcessorImpl() {
    handlers_.clear();
    target_.Clear();
}

Ref<> VerbProcessorImpl::QueryInterface(InterfaceId id) {
    if (id == InterfaceIds::kMemberList) {
        return Ref<MemberList>(new VerbMemberList(ObjectRef<VerbProcessorImpl>(this)));
    }
    return VerbProcessor::QueryInterface(id);
}

int32_t VerbProcessorImpl::RegisterHandler(const std::string& name, VerbHandler* handler) {
    const int32_t id = GetVerbId(name);
    std::unique_ptr<VerbHandler>& slot = handlers_[id];
    // Registering the handler that is already in place keeps it: deleting "the earlier one"
    // would delete the handler just stored.
    if (slot.get() != handler) {
        slot.reset(handler);
    }
    return id;
}

int32_t VerbProcessorImpl::GetVerbId(const std::string& name) {
    const auto found = verbs_.find(name);
    if (found != verbs_.end()) {
        return found->second;
    }
    const auto id = static_cast<int32_t>(verbs_.size() + 1);
    verbs_.emplace(name, id);
    return id;
}

int32_t VerbProcessorImpl::Execute(const std::string& name, const std::string& argument) {
    return Execute(GetVerbId(name), argument);
}

int32_t VerbProcessorImpl::Execute(int32_t id, const std::string& argument) {
    return DoExecute(id, argument);
}

void VerbProcessorImpl::Update(const std::string& name, VerbControl& control) {
    Update(GetVerbId(name), control);
}

void VerbProcessorImpl::Update(int32_t id, VerbControl& control) {
    DoUpdate(id, control);
}

void VerbProcessorImpl::SetTarget(const Ref<VerbProcessor>& target) {
    ObjectRef<VerbProcessor> old;
    {
        LockScope lock(*this);
        old = target_.Get();
        target_.Assign(target.Get());
    }
    // The old target is released outside the lock: its last release may run code of its own.
}

ObjectRef<VerbProcessor> VerbProcessorImpl::Target() {
    LockScope lock(*this);
    return target_.Get();
}

bool VerbProcessorImpl::FindName(int32_t id, std::string& name) const {
    for (const auto& [verb, verbId] : verbs_) {
        if (verbId == id) {
            name = verb;
            return true;
        }
    }
    return false;
}

VerbHandler* VerbProcessorImpl::FindHandler(int32_t id) {
    const auto found = handlers_.find(id);
    return found != handlers_.end() ? found->second.get() : nullptr;
}

int32_t VerbProcessorImpl::DoExecute(int32_t id, const std::string& argument) {
    const ObjectRef<VerbProcessor> target =
        IsForwarding(this) ? ObjectRef<VerbProcessor>() : Target();
    std::string name;
    if (target && FindName(id, name)) {
        ForwardingScope scope(this);
        return target->Execute(name, argument);
    }
    VerbHandler* handler = nullptr;
    {
        LockScope lock(*this);
        handler = FindHandler(id);
    }
    // The handler runs without this processor's lock: a handler may run a modal loop for as
    // long as a wizard is open, and holding the lock across it would nest it around every lock
    // the loop takes (the GUI lock, released and taken again while the loop waits), the reverse
    // of the order in which the loop's updates take this lock. The table itself changes only
    // while no other thread executes verbs, so the handler stays valid.
    return handler != nullptr ? handler->Execute(argument) : 0;
}

void VerbProcessorImpl::DoUpdate(int32_t id, VerbControl& control) {
    // The target is called without this processor's lock held, as in DoExecute: holding it would
    // nest the locks of two processors, and two processors that target each other, updated from
    // two threads, would wait for each other for ever.
    const ObjectRef<VerbProcessor> target =
        IsForwarding(this) ? ObjectRef<VerbProcessor>() : Target();
    if (target) {
        std::string name;
        if (FindName(id, name)) {
            ForwardingScope scope(this);
            target->Update(name, control);
        }
        return;
    }
    LockScope lock(*this);
    if (VerbHandler* handler = FindHandler(id)) {
        handler->Update(control);
    } else {
        control.Enable(false);
    }
}

}  // namespace Processor
