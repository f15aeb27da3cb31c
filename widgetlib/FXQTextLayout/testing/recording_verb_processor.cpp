// A stand-in for the widget library's verb processor in the tests: verbs get ids in the order
// they are first asked for, and every execution is recorded. A verb bound to a target, to a
// window field or to a handler reaches it when executed.
#include "widgetlib/FXQTextLayout/testing/recording_verb_processor.h"

#include <map>
#include <memory>
#include <utility>

#include "processor/reflection/verb_processor.h"
#include "toolkit/app/fx_window.h"

namespace {

std::map<std::string, int32_t>& verbIds() {
    static std::map<std::string, int32_t> ids;
    return ids;
}

struct Binding {
    FXObject* target = nullptr;
    FXWindow** field = nullptr;
    uint32_t message = 0;
    std::shared_ptr<Processor::VerbHandler> handler;
};

// The bindings of every live processor, by processor and verb id.
std::map<std::pair<const FXQVerbProcessor*, int32_t>, Binding>& bindings() {
    static std::map<std::pair<const FXQVerbProcessor*, int32_t>, Binding> all;
    return all;
}

}  // namespace

std::vector<std::string>& recordedVerbs() {
    static std::vector<std::string> verbs;
    return verbs;
}

FXQVerbProcessor::FXQVerbProcessor(FXApp* app) : app_(app) {}

FXQVerbProcessor::~FXQVerbProcessor() {
    auto& all = bindings();
    for (auto it = all.begin(); it != all.end();) {
        it = it->first.first == this ? all.erase(it) : std::next(it);
    }
}

int32_t FXQVerbProcessor::getVerbId(const std::string& verb) {
    auto& ids = verbIds();
    auto found = ids.find(verb);
    if (found != ids.end()) {
        return found->second;
    }
    const int32_t id = 1000 + static_cast<int32_t>(ids.size());
    ids[verb] = id;
    return id;
}

bool FXQVerbProcessor::executeVerb(const std::string& verb) {
    recordedVerbs().push_back(verb);
    if (verbIds().count(verb) == 0) {
        return false;
    }
    const auto found = bindings().find({this, getVerbId(verb)});
    if (found == bindings().end()) {
        return true;
    }
    const Binding binding = found->second;
    if (binding.handler) {
        return binding.handler->Execute(std::string()) != 0;
    }
    FXObject* target = binding.field != nullptr ? *binding.field : binding.target;
    return target != nullptr &&
           target->handle(nullptr, FXSEL(SEL_COMMAND, binding.message), nullptr) != 0;
}

void FXQVerbProcessor::bindCommand(const std::string& verb, FXObject* target, uint32_t id) {
    Binding& binding = bindings()[{this, getVerbId(verb)}];
    binding = Binding();
    binding.target = target;
    binding.message = id;
}

void FXQVerbProcessor::bindWindowField(const std::string& verb, FXWindow** field, uint32_t id) {
    Binding& binding = bindings()[{this, getVerbId(verb)}];
    binding = Binding();
    binding.field = field;
    binding.message = id;
}

bool FXQVerbProcessor::findBinding(int32_t id, FXObject** target, uint32_t* message) {
    const auto found = bindings().find({this, id});
    if (found == bindings().end() || found->second.handler) {
        return false;
    }
    if (target != nullptr) {
        *target = found->second.field != nullptr ? *found->second.field : found->second.target;
    }
    if (message != nullptr) {
        *message = found->second.message;
    }
    return true;
}

void FXQVerbProcessor::bindHandler(const std::string& verb, Processor::VerbHandler* handler) {
    Binding& binding = bindings()[{this, getVerbId(verb)}];
    binding = Binding();
    binding.handler.reset(handler);
}
