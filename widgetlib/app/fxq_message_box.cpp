// FXQMessageBox: showing a request from any thread, the kind's defaults, the remembered choice
// not to show a message again, and the text of error-like boxes.
#include "widgetlib/app/fxq_message_box.h"

#include <memory>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

constexpr uint32_t kTextMessage = 277;
// Icon options of the kinds' icons: one picture each (not three stacked frames, which showed
// only the top third of it), blended over the background, a colour key that no pixel has; as
// the error dialog makes the same shared icon.
constexpr uint32_t kIconOptions = 0x10;
constexpr FXColor kIconTransparent = 0xFF000000;
// Stands for the details while the text is formatted: a character of the markup's private
// range that outside texts lose when they are quoted.
constexpr char16_t kDetailsMark = 0xF8FE;

FXString Without(const FXString& text, char16_t unit) {
    FXString out;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (text.at(i) != unit) {
            out.append(text.at(i));
        }
    }
    return out;
}

// The buttons of a button word (OK to the fourth custom button).
constexpr uint32_t kButtonBits = 0x1FFF;

struct KindDefaults {
    uint32_t caption;
    uint32_t buttons;
    char16_t letter;
};
// By kind 1 to 4: error, information, confirmation, warning.
constexpr KindDefaults kKinds[] = {
    {1419, FXQMessageBox::BUTTON_OK, u'E'},
    {1420, FXQMessageBox::BUTTON_OK, u'I'},
    {1418, FXQMessageBox::BUTTON_YES | FXQMessageBox::BUTTON_NO, u'C'},
    {1421, FXQMessageBox::BUTTON_OK, u'W'},
};

const KindDefaults* DefaultsOf(uint32_t kind) {
    return kind >= 1 && kind <= 4 ? &kKinds[kind - 1] : nullptr;
}

FXQuelmarApp* QuelmarApp(FXWindow* owner) {
    FXApp* app = owner != nullptr                   ? owner->getApp()
                 : FXAppCore::instance() != nullptr ? FXAppCore::instance()->getApp()
                                                    : nullptr;
    return dynamic_cast<FXQuelmarApp*>(app);
}

bool DontShowStored(FXApp* app, const FXQMessageBox::Request& request) {
    const bool offered = (request.options & FXQMessageBox::OPTION_DONT_SHOW) != 0 ||
                         (request.buttons & FXQMessageBox::BUTTON_DONT_SHOW) != 0;
    if (!offered || request.key.empty() || app == nullptr || app->reg() == nullptr) {
        return false;
    }
    return app->reg()->readIntEntry(FXQMessageBox::dontShowSection(), request.key, 0) == 1;
}

// Runs under the GUI lock: the stored choice is read here, where the GUI thread cannot be
// writing the registry at the same time.
int32_t ShowLocked(void* argument) {
    const auto& request = *static_cast<const FXQMessageBox::Request*>(argument);
    if (DontShowStored(QuelmarApp(request.owner), request)) {
        return 1;
    }
    return FXQMessageBox::showNow(request);
}

// The first shown window from the owner up its owner chain, else the root window.
FXWindow* ShownOwner(FXApp* app, FXWindow* owner) {
    for (FXWindow* window = owner; window != nullptr; window = window->getOwner()) {
        if (window->shown()) {
            return window;
        }
    }
    return app->core()->getRootWindow();
}

}  // namespace

FXIMPLEMENT(FXQMessageBox, FXDialogBox, nullptr, 0)

FXQMessageBox::FXQMessageBox(FXWindow* owner, const FXString& caption, uint32_t options)
    : FXDialogBox(owner, caption, options, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {}

int32_t FXQMessageBox::showMessage(FXWindow* owner, uint32_t options, const FXString& text,
                                   const FXString& caption, uint32_t buttons,
                                   const FXString& customButtons, const FXString& checkText) {
    Request request;
    request.owner = owner;
    request.options = options;
    request.text = text;
    request.caption = caption;
    request.buttons = buttons;
    request.customButtons = customButtons;
    request.checkText = checkText;
    return show(request);
}

int32_t FXQMessageBox::show(const Request& request) {
    FXQuelmarApp* app = QuelmarApp(request.owner);
    if (app == nullptr) {
        return ShowLocked(const_cast<Request*>(&request));
    }
    return app->callLocked(&ShowLocked, const_cast<Request*>(&request));
}

int32_t FXQMessageBox::showNow(const Request& request) {
    FXApp* app =
        request.owner != nullptr ? request.owner->getApp() : FXAppCore::instance()->getApp();
    Request shown = request;
    shown.owner = ShownOwner(app, request.owner);
    std::unique_ptr<FXQMessageBox> box(build(shown));
    if (!box) {
        return 0;
    }
    const int32_t result = fxqExecuteBox(box.get(), PLACEMENT_SCREEN);
    const auto bits = static_cast<uint32_t>(result);
    if ((bits & BUTTON_DONT_SHOW) != 0 && (bits & BUTTON_OK) != 0 && !request.key.empty() &&
        app->reg() != nullptr) {
        (void)app->reg()->writeIntEntry(dontShowSection(), request.key, 1);
    }
    return result;
}

FXQMessageBox* FXQMessageBox::build(const Request& given) {
    Request request = given;
    if (request.owner == nullptr) {
        request.owner = FXAppCore::instance()->getRootWindow();
    }
    FXApp* app = request.owner->getApp();
    const uint32_t kind = request.options & KIND_MASK;
    if (const KindDefaults* defaults = DefaultsOf(kind)) {
        if (request.caption.empty()) {
            request.caption = FXString(catalog_message(defaults->caption));
        }
        if ((request.buttons & kButtonBits) == 0) {
            request.buttons |= defaults->buttons;
        }
        auto* quelmar = dynamic_cast<FXQuelmarApp*>(app);
        if (request.icon == nullptr && quelmar != nullptr &&
            (request.options & OPTION_NO_ICON) == 0) {
            const FXArtData& art = fxMessageBoxIconArt[kind - 1];
            request.icon =
                quelmar->getSharedIcon(art.data, kIconOptions, kIconTransparent, false, art.size);
        }
    }
    if ((request.options & OPTION_COUNTDOWN) != 0 && request.countdown == 0) {
        request.countdown = kDefaultCountdown;
    }
    if ((request.buttons & BUTTON_DONT_SHOW) != 0) {
        request.options |= OPTION_DONT_SHOW;
    }
    if (const auto maker = fxqdialogmakers().messageBox) {
        return maker(app, request);
    }
    return new FXQMessageBoxImpl(request);
}

FXString FXQMessageBox::formatText(uint32_t kind, uint32_t codeHigh, uint32_t codeLow,
                                   const FXString& message, const FXString& details) {
    const uint32_t code = (codeHigh << 16) | codeLow;
    char16_t hex[9];
    for (int i = 0; i < 8; ++i) {
        hex[i] = u"0123456789ABCDEF"[(code >> (28 - 4 * i)) & 0xF];
    }
    hex[8] = 0;
    const KindDefaults* defaults = DefaultsOf(kind);
    const char16_t letter[2] = {defaults != nullptr ? defaults->letter : u'\0', 0};
    FXString bold;
    if (!details.empty()) {
        bold.append(FXString(u"<bold>"));
    }
    bold.append(FXQTextLayout::literal(Without(message, kDetailsMark)));
    // The details sit inside a choice, whose text the message format reads as a pattern again,
    // which would take their quotes off: they go in as a mark that is replaced afterwards.
    const FXQFormatArg hasCode(int32_t{code != 0 ? 1 : 0});
    const FXQFormatArg codeText{FXString(hex)};
    const FXQFormatArg messageText(bold);
    const FXQFormatArg hasDetails(int32_t{details.empty() ? 0 : 1});
    const char16_t mark[2] = {kDetailsMark, 0};
    const FXQFormatArg detailsText{FXString(details.empty() ? u"" : mark)};
    const FXQFormatArg letterText{FXString(letter)};
    const FXQFormatArg* const arguments[] = {&hasCode,    &codeText,    &messageText,
                                             &hasDetails, &detailsText, &letterText};
    FXString formatted;
    (void)formatMessage(formatted, FXString(catalog_message(kTextMessage)), arguments, 6);
    FXString out;
    for (int32_t i = 0; i < formatted.length(); ++i) {
        if (formatted.at(i) == kDetailsMark) {
            out.append(FXQTextLayout::literal(Without(details, kDetailsMark)));
        } else {
            out.append(formatted.at(i));
        }
    }
    return out;
}

FXString FXQMessageBox::dontShowSection() {
    return FXString(u"DontShow");
}

int32_t FXQMessageBox::execute(int32_t placement) {
    create();
    showPlacement(placement);
    const int32_t result = getApp()->runModalFor(this);
    destroy();
    return result;
}
