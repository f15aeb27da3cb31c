// FXQMessenger: message records become message boxes shown under the GUI lock.
#include "widgetlib/app/fxq_messenger.h"

#include <memory>

#include "processor/messenger/messenger_flags.h"
#include "processor/nls/number_format.h"
#include "processor/variant/variant.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

const FXMapEntry CoreMap[] = {
    FXMAPFUNC(SEL_CHORE, FXQMessenger::Core::ID_CLOSE_MESSAGE, FXQMessenger::Core::onCloseMessage),
    FXMAPFUNC(SEL_CHORE, FXQMessenger::Core::ID_CLOSE_ALL_MESSAGES,
              FXQMessenger::Core::onCloseAllMessages),
};

// Record flag bits and the button bits of the request they give.
struct ButtonBit {
    uint32_t flag;
    uint32_t button;
};
constexpr ButtonBit kButtonBits[] = {
    {1u << 5, 1u << 0}, {1u << 17, 1u << 1}, {1u << 6, 1u << 2},
    {1u << 7, 1u << 3}, {1u << 16, 1u << 4},
};

// A box's result bit and the messenger answer it gives.
struct Answer {
    uint32_t result;
    uint32_t answer;
};
constexpr Answer kAnswers[] = {
    {1, 0x20},      {2, 0x20000},   {4, 0x40},      {8, 0x80},    {16, 0x10000},
    {32, 0x100},    {64, 0x200},    {128, 0x400},   {256, 0x800}, {512, 0x1000},
    {1024, 0x2000}, {2048, 0x4000}, {4096, 0x8000},
};

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQMessenger::Core, FXId, CoreMap, ARRAYNUMBER(CoreMap))

int32_t FXQMessenger::Core::onCloseMessage(FXObject*, FXSelector, void* argument) {
    const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    if (auto box = messenger_->openBoxes_.find(id);
        box != messenger_->openBoxes_.end() && box->second != nullptr) {
        getApp()->core()->stopModal(box->second, 0);
    }
    return 1;
}

int32_t FXQMessenger::Core::onCloseAllMessages(FXObject*, FXSelector, void*) {
    for (auto& [id, box] : messenger_->openBoxes_) {
        if (box != nullptr) {
            getApp()->core()->stopModal(box, 0);
        }
    }
    return 1;
}

FXQMessenger::FXQMessenger(FXQuelmarApp* application)
    : application_(application), core_(new Core(application, this)), owner_(nullptr) {}

FXQMessenger::FXQMessenger(FXWindow* owner)
    : application_(static_cast<FXQuelmarApp*>(owner->getApp())),
      core_(new Core(owner->getApp(), this)),
      owner_(owner) {}

FXQMessenger::~FXQMessenger() {
    if (application_ != nullptr) {
        application_->removePostedChores(core_, 0);
    }
    delete core_;
}

void FXQMessenger::clearApplication() {
    if (application_ != nullptr) {
        application_->removePostedChores(core_, 0);
    }
    application_ = nullptr;
    owner_ = nullptr;
}

Processor::Ref<> FXQMessenger::QueryInterface(Processor::InterfaceId id) {
    if (id == kInterfaceId) {
        return Processor::Ref<Processor::Messenger>(this);
    }
    return Processor::Ref<>();
}

FXQMessageBox::Request FXQMessenger::requestFor(const Message& message, FXWindow* owner) {
    FXQMessageBox::Request request;
    request.owner = owner;
    const uint32_t flags = message.flags;
    const uint32_t kind = flags & 0x7;
    request.options = kind >= 1 && kind <= 4 ? kind : 0;
    if ((flags & 0x8) != 0) {
        request.options |= FXQMessageBox::OPTION_DONT_SHOW;
    }
    for (const ButtonBit& bit : kButtonBits) {
        if ((flags & bit.flag) != 0) {
            request.buttons |= bit.button;
        }
    }
    request.buttons |= ((flags >> 8) & 0xFF) << 5;
    request.buttons |= ((flags >> 20) & 0x3) << 28;
    const FXString first = fxqToFXString(message.text);
    const FXString second = fxqToFXString(message.secondText);
    request.text = FXQMessageBox::formatText(request.options & FXQMessageBox::KIND_MASK, 0,
                                             message.code, first, second);
    request.caption = fxqToFXString(message.caption);
    std::unique_ptr<Processor::NumberFormat> hex(
        Processor::NumberFormat::Create(Processor::kFormatHex));
    icu::UnicodeString key;
    (void)hex->Format(key, Processor::Variant(message.code), 0);
    request.key = fxqToFXString(key);
    request.number = message.code;
    return request;
}

uint32_t FXQMessenger::answerFor(uint32_t result) {
    for (const Answer& answer : kAnswers) {
        if (answer.result == result) {
            return answer.answer;
        }
    }
    return 0;
}

bool FXQMessenger::dontShowStored(const FXString& key) {
    FXRegistry* registry = application_->reg();
    return registry != nullptr &&
           registry->readIntEntry(FXQMessageBox::dontShowSection(), key, 0) == 1;
}

int32_t FXQMessenger::ShowMessage(const Message& message) {
    if ((message.flags & Processor::MessageFlags::kLogFirst) != 0) {
        LogMessage(message);
    }
    if (application_ == nullptr) {
        return 0;
    }
    const FXQMessageBox::Request request = requestFor(message, owner_);
    if ((request.options & FXQMessageBox::OPTION_DONT_SHOW) != 0 && !request.key.empty()) {
        const bool stored =
            application_->callLockedMember(this, &FXQMessenger::dontShowStored, request.key);
        if (stored) {
            return 0x20;
        }
    }
    ShowCall call{this, message.id, &request};
    const auto result = static_cast<uint32_t>(application_->callLocked(&showBoxCall, &call));
    return static_cast<int32_t>(answerFor(result & ~FXQMessageBox::BUTTON_DONT_SHOW));
}

int32_t FXQMessenger::showBoxCall(void* record) {
    auto* call = static_cast<ShowCall*>(record);
    return static_cast<int32_t>(call->messenger->showBox(call->id, *call->request));
}

uint32_t FXQMessenger::showBox(uint32_t id, const FXQMessageBox::Request& given) {
    FXQMessageBox::Request request = given;
    if (request.owner == nullptr) {
        request.owner = application_->core()->getActiveWindow();
    }
    std::unique_ptr<FXQMessageBox> box(FXQMessageBox::build(request));
    if (!box) {
        return 0;
    }
    openBoxes_[id] = box.get();
    uint32_t result = 0;
    try {
        result = static_cast<uint32_t>(fxqExecuteBox(box.get(), PLACEMENT_SCREEN));
    } catch (...) {
        openBoxes_.erase(id);
        throw;
    }
    if ((result & FXQMessageBox::BUTTON_DONT_SHOW) != 0 && (result & 1) != 0 &&
        !request.key.empty() && application_->reg() != nullptr) {
        (void)application_->reg()->writeIntEntry(FXQMessageBox::dontShowSection(), request.key, 1);
    }
    box.reset();
    openBoxes_.erase(id);
    return result;
}

void FXQMessenger::CloseMessage(uint32_t id) {
    if (application_ != nullptr) {
        application_->postChore(core_, Core::ID_CLOSE_MESSAGE, nullptr,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(id)), false);
    }
}

void FXQMessenger::CloseAllMessages() {
    if (application_ != nullptr) {
        application_->postChore(core_, Core::ID_CLOSE_ALL_MESSAGES, nullptr, nullptr, false);
    }
}
