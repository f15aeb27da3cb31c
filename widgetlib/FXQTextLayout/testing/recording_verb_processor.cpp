// A stand-in for the widget library's verb processor in the layout's tests: verbs get ids in the
// order they are first asked for, and every execution is recorded. Verbs bound to a target, a
// window field or a handler are carried out the way the processor carries them out.
#include "widgetlib/FXQTextLayout/testing/recording_verb_processor.h"

#include <map>
#include <memory>

#include "processor/reflection/verb_processor.h"
#include "toolkit/app/fx_window.h"

namespace {

// Shared by all processors, so a verb has the same id whichever processor is asked.
std::map<std::string, int32_t>& verbIds() {
    static std::map<std::string, int32_t> ids;
    return ids;
}

// At most one way of carrying out the verb is set: a handler is tried first, then the field, then
// the target.
struct Binding {
    FXObject* target = nullptr;
    FXWindow** field = nullptr;
    uint32_t identifier = 0;
    std::shared_ptr<Processor::VerbHandler> handler;
};

// The bindings of every live processor, by processor and verb id.
std::map<const FXQVerbProcessor*, std::map<int32_t, Binding>>& bindings() {
    static std::map<const FXQVerbProcessor*, std::map<int32_t, Binding>> all;
    return all;
}

}  // namespace

std::vector<std::string>& recordedVerbs() {
    static std::vector<std::string> verbs;
    return verbs;
}

FXQVerbProcessor::FXQVerbProcessor(FXApp* app) : app_(app) {}

FXQVerbProcessor::~FXQVerbProcessor() {
    // The map is keyed by address; without this a later processor at the same address would
    // inherit these bindings.
    bindings().erase(this);
}

int32_t FXQVerbProcessor::getVerbId(const std::string& verb) {
    auto& ids = verbIds();
    auto found = ids.find(verb);
    if (found != ids.end()) {
        return found->second;
    }
    // Entries are never removed, so the count gives a fresh id: the first verb gets 1000, the
    // second 1001.
    const int32_t id = 1000 + static_cast<int32_t>(ids.size());
    ids[verb] = id;
    return id;
}

int32_t FXQVerbProcessor::executeVerb(const std::string& verb) {
    // Recorded before the lookup, so verbs without an id or a binding appear as well. Without an
    // id the answer is 0; with an id but no binding it is 1.
    recordedVerbs().push_back(verb);
    const auto known = verbIds().find(verb);
    if (known == verbIds().end()) {
        return 0;
    }
    auto& mine = bindings()[this];
    const auto found = mine.find(known->second);
    if (found == mine.end()) {
        return 1;
    }
    // A copy, whose shared pointer keeps the handler alive even if running it rebinds the verb.
    const Binding binding = found->second;
    if (binding.handler) {
        return binding.handler->Execute(std::string());
    }
    // The field is read at execution time, so the window may be created or replaced after binding.
    // While it is null the answer is 0.
    FXObject* target = binding.field != nullptr ? *binding.field : binding.target;
    if (target == nullptr) {
        return 0;
    }
    return target->handle(nullptr, FXSEL(SEL_COMMAND, binding.identifier), nullptr);
}

void FXQVerbProcessor::bindCommand(const std::string& verb, FXObject* target, uint32_t identifier) {
    Binding& binding = bindings()[this][getVerbId(verb)];
    // Clears what an earlier binding left; an old handler would otherwise still take precedence
    // over the new target.
    binding = Binding{};
    binding.target = target;
    binding.identifier = identifier;
}

void FXQVerbProcessor::bindWindowField(const std::string& verb, FXWindow** field,
                                       uint32_t identifier) {
    Binding& binding = bindings()[this][getVerbId(verb)];
    binding = Binding{};
    binding.field = field;
    binding.identifier = identifier;
}

void FXQVerbProcessor::bindHandler(const std::string& verb, Processor::VerbHandler* handler) {
    Binding& binding = bindings()[this][getVerbId(verb)];
    binding = Binding{};
    // Takes ownership: the handler is deleted with its last binding, so the caller must not delete
    // it.
    binding.handler.reset(handler);
}

bool FXQVerbProcessor::findBinding(int32_t verbId, FXObject** target, uint32_t* identifier) {
    auto& mine = bindings()[this];
    const auto found = mine.find(verbId);
    // A handler has no target to report, so it counts as not found. A field binding answers true
    // even while its window is null.
    if (found == mine.end() || found->second.handler) {
        return false;
    }
    if (target != nullptr) {
        *target = found->second.field != nullptr ? *found->second.field : found->second.target;
    }
    if (identifier != nullptr) {
        *identifier = found->second.identifier;
    }
    return true;
}
