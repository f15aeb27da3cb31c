/*
 * Builds a shell with one text view on a scripted screen and drives it with mouse and key input.
 * Each input step runs the queued events before it returns, so a test can look at the recorded
 * messages or the pixels straight afterwards.
 */
#include "widgetlib/FXQTextLayout/testing/text_view_screen.h"

#include "platform/testing/scripted_mouse.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_selector.h"

FXIMPLEMENT(ViewTarget, FXObject, nullptr, 0)

std::unique_ptr<FXFontDevice> makeMonoFont(FXApp* app) {
    FXFontDesc desc;
    desc.setFace(FXString(u"courier"));
    desc.size = 140;
    desc.weight = 400;
    desc.slant = 1;
    desc.flags = 1;
    auto font = std::make_unique<FXFontDevice>(app, desc);
    font->create();
    return font;
}

// The argument is read as text for commands only; with other message types it may be something
// else. The message is stored before `answer` is called, so the callback already finds it in the
// list.
int32_t ViewTarget::onDefault(FXObject*, FXSelector selector, void* argument) {
    Message message{FXSELTYPE(selector), FXSELID(selector), {}};
    if (message.type == SEL_COMMAND && argument != nullptr) {
        message.text = static_cast<const char16_t*>(argument);
    }
    messages.push_back(message);
    return answer ? answer(message.type, message.id) : 0;
}

std::vector<ViewTarget::Message> ViewTarget::commands() const {
    std::vector<Message> out;
    for (const Message& m : messages) {
        if (m.type == SEL_COMMAND) {
            out.push_back(m);
        }
    }
    return out;
}

TextViewScreen::TextViewScreen(int32_t width, int32_t height, uint32_t options, int32_t depth)
    : screen(Platform::FramebufferMode::Standard(depth, width, height)) {
    shell = new FXShell(&screen.app, 0, 0, 0, width, height);
    view = new FXQTextView(shell, &target, 7, options);
    // The layout needs the created font, and both are in place before the shell is created and
    // shown.
    font = makeMonoFont(&screen.app);
    layout = new FixedFontLayoutView(view, font.get());
    view->setLayout(layout);
    advance = font->getTextWidth(u"x", 1);
    lineHeight = font->getFontHeight();
    shell->create();
    shell->show();
    screen.Settle();
}

TextViewScreen::~TextViewScreen() {
    // Members are destroyed after this body, so the font, the target and the screen are still
    // alive while the shell goes.
    delete shell;
}

// Markup is widened byte by byte, not decoded as UTF-8, so keep it to ASCII.
void TextViewScreen::Show(const std::string& markup, int32_t x, int32_t y, int32_t w, int32_t h) {
    view->position(x, y, w, h);
    (void)view->setText(FXString(std::u16string(markup.begin(), markup.end()).c_str()));
    view->layout();
    view->show();
    shell->setFocus();
    view->setFocus();
    screen.Settle();
}

// Moves with no button down first, then presses without movement. The buttons stay down until
// Release.
void TextViewScreen::Press(int32_t x, int32_t y, uint32_t buttons) {
    screen.PointerTo(x, y, 0);
    (void)screen.mouse().SendPs2(buttons, 0, 0);
    screen.RunQueued();
}

void TextViewScreen::Release() {
    (void)screen.mouse().SendPs2(0, 0, 0);
    screen.RunQueued();
}

void TextViewScreen::Click(int32_t x, int32_t y, int32_t count) {
    screen.PointerTo(x, y, 0);
    for (int32_t i = 0; i < count; ++i) {
        (void)screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0);
        screen.RunQueued();
        (void)screen.mouse().SendPs2(0, 0, 0);
        screen.RunQueued();
    }
}

void TextViewScreen::Type(std::initializer_list<uint8_t> codes) {
    (void)screen.display.console.Type(codes);
    screen.RunQueued();
}

std::vector<uint32_t> TextViewScreen::Pixels(int32_t x, int32_t y, int32_t w, int32_t h) {
    const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
    const int32_t width = shell->getWidth();
    std::vector<uint32_t> out;
    for (int32_t row = y; row < y + h; ++row) {
        for (int32_t col = x; col < x + w; ++col) {
            // Three bytes per pixel in rows as wide as the shell: at width 320, pixel (2,1) starts
            // at byte 966. Nothing is clipped, so the rectangle must lie on the screen.
            const size_t i = (static_cast<size_t>(row) * width + col) * 3;
            out.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
        }
    }
    return out;
}

void TextViewScreen::RepaintAll() {
    view->update();
    screen.Settle();
}
