// FXQVerbProcessor: the GUI's verb processor, the base of every rich-text layout. A layout turns
// the verbs of its links and controls into message identifiers for its owner window; activating
// a link executes its verb. Only the operations the layout needs are declared here: the widget
// library's verb processor implements them over the runtime's verb table, and the layout's tests
// link a recording stand-in.
#pragma once

#include <cstdint>
#include <string>

class FXApp;
class FXObject;
class FXWindow;

namespace Processor {
class VerbHandler;
}

class FXQVerbProcessor {
public:
    explicit FXQVerbProcessor(FXApp* app);
    virtual ~FXQVerbProcessor();
    FXQVerbProcessor(const FXQVerbProcessor&) = delete;
    FXQVerbProcessor& operator=(const FXQVerbProcessor&) = delete;

    // The message identifier of a verb: the same identifier every time it is asked.
    [[nodiscard]] virtual int32_t getVerbId(const std::string& verb);
    // Runs the verb and answers what running it answered; 0 when no verb of that name ran.
    [[nodiscard]] virtual int32_t executeVerb(const std::string& verb);

    // Bindings of verbs to the windows and handlers that carry them out:
    // executing the verb sends SEL_COMMAND with the identifier to the target;
    virtual void bindCommand(const std::string& verb, FXObject* target, uint32_t identifier);
    // executing the verb sends SEL_COMMAND with the identifier to the window the field holds at
    // that moment (nothing while it holds none);
    virtual void bindWindowField(const std::string& verb, FXWindow** field, uint32_t identifier);
    // executing the verb calls the handler, which the processor takes over.
    virtual void bindHandler(const std::string& verb, Processor::VerbHandler* handler);
    // Whether the verb identifier has a fixed binding (a target or a window field); the target
    // (null for a field that holds none) and the message identifier when asked.
    [[nodiscard]] virtual bool findBinding(int32_t verbId, FXObject** target = nullptr,
                                           uint32_t* identifier = nullptr);

    // Target and message identifier of every command made for a verb and of a page's controls.
    void setCommandTarget(FXObject* target) { commandTarget_ = target; }
    FXObject* getCommandTarget() const { return commandTarget_; }
    void setCommandId(uint32_t id) { commandId_ = id; }
    uint32_t getCommandId() const { return commandId_; }

    FXApp* getProcessorApp() const { return app_; }

private:
    FXApp* app_;
    FXObject* commandTarget_ = nullptr;
    uint32_t commandId_ = 0;
};
