// The toolkit side of the GUI's verb processor: the core that widgets carrying a verb talk to,
// the control a verb handler changes a widget through, and the handler that makes a toolkit
// target act as a verb handler.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "processor/interface/ref_object.h"
#include "processor/reflection/verb_processor.h"
#include "toolkit/core/fx_object.h"

class FXApp;
class FXWindow;

// The target of every widget that carries a verb; the widget's message id is the verb's id.
// SEL_UPDATE becomes an update of the verb's handler, SEL_COMMAND an execution, unless the verb
// is bound to a toolkit target, to which both go instead.
class FXQVerbProcessorCore : public FXObject {
    FXDECLARE(FXQVerbProcessorCore)
public:
    FXQVerbProcessorCore();
    ~FXQVerbProcessorCore() override;

    // Verb ids above this one do not reach the handlers below.
    static constexpr uint32_t kLastVerbId = 10000;

    struct DirectBinding {
        FXObject* target = nullptr;
        uint16_t messageId = 0;
    };
    // The field holds the window while it lives and is cleared by its owner when it goes.
    struct WeakBinding {
        FXWindow** cell = nullptr;
        uint16_t messageId = 0;
    };

    // Binds the id, replacing an earlier binding of the same kind.
    void bindDirect(uint16_t verbId, FXObject* target, uint16_t messageId);
    void bindWeak(uint16_t verbId, FXWindow** cell, uint16_t messageId);
    // The bound target (a weak binding's window, null when it is gone) and message id; direct
    // bindings first. False without a binding.
    bool findBinding(int32_t verbId, FXObject*& target, uint32_t& messageId) const;

    Processor::VerbProcessorImpl& processor() const { return *processor_.Get(); }
    Processor::ObjectRef<Processor::VerbProcessorImpl> processorRef() const { return processor_; }

    int32_t onUpdVerb(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdVerb(FXObject* sender, FXSelector selector, void* data);

private:
    std::map<uint16_t, DirectBinding> directBindings_;
    std::map<uint16_t, WeakBinding> weakBindings_;
    Processor::ObjectRef<Processor::VerbProcessorImpl> processor_;
};

// One widget as a verb handler sees it, made on the stack for one update. Each change is a
// SEL_COMMAND with a null sender and null data to the widget (none without a widget).
class FXQVerbControl : public Processor::VerbControl {
public:
    explicit FXQVerbControl(FXObject* widget) : widget_(widget) {}

    void Enable(bool on) override;
    void Check(bool on) override;
    // The default mark: a menu command marked so is drawn as the default item.
    void SetDefault(bool on) override;
    void Show(bool on) override;

    // The message ids of the changes.
    static constexpr uint32_t kDisable = 7;
    static constexpr uint32_t kEnable = 8;
    static constexpr uint32_t kUncheck = 9;
    static constexpr uint32_t kCheck = 10;
    static constexpr uint32_t kClearDefault = 11;
    static constexpr uint32_t kSetDefault = 12;
    static constexpr uint32_t kHide = 1;
    static constexpr uint32_t kShow = 2;

private:
    void send(uint32_t id);

    FXObject* widget_;
};

// A toolkit target as a verb handler: executing sends it SEL_COMMAND, updating SEL_UPDATE, with
// the message id, a null sender and the argument text (or the control) as data. Both run under
// the application's GUI lock, so a worker thread may execute the verb; while the target handles
// a command the wait cursor is taken away and given back afterwards.
class FXQVerbHandlerDelegator : public Processor::VerbHandler {
public:
    FXQVerbHandlerDelegator(FXObject* target, FXApp* app, uint16_t messageId)
        : target_(target), app_(app), messageId_(messageId) {}

    int32_t Execute(const std::string& argument) override;
    void Update(Processor::VerbControl& control) override;

    // Run in the calling thread while it holds the GUI lock.
    virtual int32_t doExecute(const std::string& argument);
    virtual int32_t doUpdate(Processor::VerbControl& control);

    // How a call is run under an application's GUI lock. The program's application class
    // installs its locked call (it lives above this library); until then, and for an
    // application of another class, the call runs as it is.
    using Function = int32_t (*)(void*);
    using LockedCall = int32_t (*)(FXApp* app, Function function, void* argument);
    static void setLockedCall(LockedCall call);

private:
    FXObject* target_;
    FXApp* app_;
    uint16_t messageId_;
};
