// FXQMessenger: the user interface's Processor::Messenger. A message record from any thread
// becomes a message box shown under the GUI lock on the calling thread; the choice not to see a
// message again is kept in the settings section "DontShow"; open boxes can be closed from any
// thread through chores that its Core receives on the GUI thread.
#pragma once

#include <cstdint>
#include <map>

#include "processor/messenger/messenger.h"
#include "toolkit/app/fx_id.h"
#include "widgetlib/app/fxq_dialogs.h"

class FXQuelmarApp;
class FXWindow;

class FXQMessenger final : public Processor::Messenger {
public:
    // The object that gets the messenger's chores on the GUI thread.
    class Core : public FXId {
        FXDECLARE_ABSTRACT(Core)
    public:
        enum { ID_CLOSE_MESSAGE = 0, ID_CLOSE_ALL_MESSAGES = 1 };
        Core(FXApp* app, FXQMessenger* messenger) : FXId(app), messenger_(messenger) {}
        int32_t onCloseMessage(FXObject* sender, FXSelector selector, void* argument);
        int32_t onCloseAllMessages(FXObject* sender, FXSelector selector, void* argument);

    private:
        FXQMessenger* messenger_;
    };

    explicit FXQMessenger(FXQuelmarApp* application);
    // Boxes owned by the window, shown through the window's application.
    explicit FXQMessenger(FXWindow* owner);
    ~FXQMessenger() override;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;
    int32_t ShowMessage(const Message& message) override;
    void CloseMessage(uint32_t id) override;
    void CloseAllMessages() override;

    // The application goes: later messages answer 0 without a box.
    void clearApplication();

    // The request a record becomes, and the answer a box's result becomes.
    static FXQMessageBox::Request requestFor(const Message& message, FXWindow* owner);
    static uint32_t answerFor(uint32_t result);

private:
    struct ShowCall {
        FXQMessenger* messenger;
        uint32_t id;
        const FXQMessageBox::Request* request;
    };
    static int32_t showBoxCall(void* record);
    uint32_t showBox(uint32_t id, const FXQMessageBox::Request& request);
    bool dontShowStored(const FXString& key);

    FXQuelmarApp* application_;
    Core* core_;
    FXWindow* owner_;
    std::map<uint32_t, FXQMessageBox*> openBoxes_;
};
