// The GUI's verb processor over the runtime's verb table held by its core.
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"

#include "processor/reflection/verb_processor.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"

// The members are initialised in declaration order, core_ before commandTarget_, so the default
// command target can be the core just made. app_ is only kept here, for the delegators that the
// bind methods create.
FXQVerbProcessor::FXQVerbProcessor(FXApp* app)
    : app_(app), core_(new FXQVerbProcessorCore()), commandTarget_(core_) {}

// getCore() and the default command target hand out this same plain pointer, so neither may be
// used once the processor is gone.
FXQVerbProcessor::~FXQVerbProcessor() {
    delete core_;
}

int32_t FXQVerbProcessor::getVerbId(const std::string& verb) {
    return core_->processor().GetVerbId(verb);
}

int32_t FXQVerbProcessor::executeVerb(const std::string& verb) {
    return core_->processor().Execute(verb, std::string());
}

int32_t FXQVerbProcessor::executeVerb(int32_t verbId, const std::string&) {
    return core_->processor().Execute(verbId, std::string());
}

void FXQVerbProcessor::updateVerb(const std::string& verb, Processor::VerbControl& control) {
    core_->processor().Update(verb, control);
}

void FXQVerbProcessor::updateVerb(int32_t verbId, Processor::VerbControl& control) {
    core_->processor().Update(verbId, control);
}

void FXQVerbProcessor::setHook(const Processor::Ref<Processor::VerbProcessor>& hook) {
    core_->processor().SetTarget(hook);
}

// A bound verb gets a handler too: executing it by name or id (from the runtime or a page) then
// comes to the core as a command of the verb, which the binding routes.
void FXQVerbProcessor::bindTarget(const std::string& verb, FXObject* target, uint32_t identifier) {
    // The id comes first because the delegator and the binding must carry the same one. Both take
    // it as 16 bits, as they do the message identifier, so values must stay within 65535: 65537
    // would arrive as 1.
    const int32_t id = getVerbId(verb);
    (void)core_->processor().RegisterHandler(
        verb, new FXQVerbHandlerDelegator(core_, app_, static_cast<uint16_t>(id)));
    core_->bindDirect(static_cast<uint16_t>(id), target, static_cast<uint16_t>(identifier));
}

void FXQVerbProcessor::bindWindow(const std::string& verb, FXWindow** field, uint32_t identifier) {
    const int32_t id = getVerbId(verb);
    (void)core_->processor().RegisterHandler(
        verb, new FXQVerbHandlerDelegator(core_, app_, static_cast<uint16_t>(id)));
    // The address of the field is passed on, not the window in it, so the field may still be null
    // here but must stay in place as long as the binding can be used.
    core_->bindWeak(static_cast<uint16_t>(id), field, static_cast<uint16_t>(identifier));
}

void FXQVerbProcessor::bindHandler(const std::string& verb, Processor::VerbHandler* handler) {
    (void)core_->processor().RegisterHandler(verb, handler);
}

bool FXQVerbProcessor::findBinding(int32_t verbId, FXObject** target, uint32_t* identifier) {
    FXObject* bound = nullptr;
    uint32_t message = 0;
    // The lookup fills locals, so on false the caller's variables keep their old values. True with
    // a null target is possible, for a field that holds no window.
    if (!core_->findBinding(verbId, bound, message)) {
        return false;
    }
    if (target != nullptr) {
        *target = bound;
    }
    if (identifier != nullptr) {
        *identifier = message;
    }
    return true;
}

Processor::Ref<Processor::VerbProcessor> FXQVerbProcessor::getRuntimeProcessor() const {
    return Processor::Ref<Processor::VerbProcessor>(&core_->processor());
}

Processor::Ref<> FXQVerbProcessor::queryInterface(Processor::InterfaceId id) const {
    return core_->processor().QueryInterface(id);
}
