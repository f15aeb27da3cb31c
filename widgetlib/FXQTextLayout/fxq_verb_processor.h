// FXQVerbProcessor: the GUI's verb processor, joining the runtime's verb table to the toolkit's
// messages. Every widget that carries a verb has the processor's core as target and the verb's
// id as message id: the core turns the widget's SEL_UPDATE into an update of the verb's handler
// (with a control wrapped around the widget) and its SEL_COMMAND into an execution of the verb.
// A verb can also be bound to a toolkit target, or to the window a field holds, instead of a
// handler. Every shell window owns one; every rich-text layout is one, so that its links and
// controls run verbs.
#pragma once

#include <cstdint>
#include <string>

#include "processor/interface/interface.h"

class FXApp;
class FXObject;
class FXWindow;
class FXQVerbProcessorCore;

namespace Processor {
class VerbControl;
class VerbHandler;
class VerbProcessor;
}  // namespace Processor

class FXQVerbProcessor {
public:
    explicit FXQVerbProcessor(FXApp* app);
    virtual ~FXQVerbProcessor();
    FXQVerbProcessor(const FXQVerbProcessor&) = delete;
    FXQVerbProcessor& operator=(const FXQVerbProcessor&) = delete;

    // The message identifier of a verb: the same identifier every time it is asked; a name not
    // known yet gets the next one, so widgets can be made before their handlers exist.
    [[nodiscard]] virtual int32_t getVerbId(const std::string& verb);
    // Runs the verb by name and answers what running it answered; 0 when nothing ran it.
    [[nodiscard]] virtual int32_t executeVerb(const std::string& verb);
    // Runs the verb of the id; the argument is not passed on (verbs run with an empty one).
    [[nodiscard]] int32_t executeVerb(int32_t verbId, const std::string& argument);
    // Asks the verb's handler to bring the control up to date; a verb without one is disabled.
    void updateVerb(const std::string& verb, Processor::VerbControl& control);
    void updateVerb(int32_t verbId, Processor::VerbControl& control);
    // A processor that sees every execution and update first (null: none).
    void setHook(const Processor::Ref<Processor::VerbProcessor>& hook);

    // Bindings of verbs to the windows and handlers that carry them out:
    // executing the verb sends SEL_COMMAND with the identifier to the target;
    virtual void bindTarget(const std::string& verb, FXObject* target, uint32_t identifier);
    // executing the verb sends SEL_COMMAND with the identifier to the window the field holds at
    // that moment (nothing while it holds none); the field's owner clears it when the window
    // goes;
    virtual void bindWindow(const std::string& verb, FXWindow** field, uint32_t identifier);
    // executing the verb calls the handler, which the processor takes over (replacing and
    // deleting an earlier handler of the verb; the verb keeps its id).
    virtual void bindHandler(const std::string& verb, Processor::VerbHandler* handler);
    // Whether the verb identifier has a fixed binding (a target or a window field); the target
    // (null for a field that holds none) and the message identifier when asked.
    [[nodiscard]] virtual bool findBinding(int32_t verbId, FXObject** target = nullptr,
                                           uint32_t* identifier = nullptr);

    // The toolkit target of every widget that carries a verb.
    [[nodiscard]] FXQVerbProcessorCore* getCore() const { return core_; }
    // The runtime's verb table behind the processor; asked for an interface, the processor
    // answers with it.
    [[nodiscard]] Processor::Ref<Processor::VerbProcessor> getRuntimeProcessor() const;
    [[nodiscard]] Processor::Ref<> queryInterface(Processor::InterfaceId id) const;

    // Target and message identifier of every command made for a verb and of a page's controls:
    // the core and 0 unless set otherwise.
    void setCommandTarget(FXObject* target) { commandTarget_ = target; }
    FXObject* getCommandTarget() const { return commandTarget_; }
    void setCommandId(uint32_t id) { commandId_ = id; }
    uint32_t getCommandId() const { return commandId_; }

    FXApp* getProcessorApp() const { return app_; }

private:
    FXApp* app_;
    FXQVerbProcessorCore* core_;
    FXObject* commandTarget_;
    uint32_t commandId_ = 0;
};
