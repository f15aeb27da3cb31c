// A text view on the stand-in screen for the view's tests: a shell of the screen's size holding
// one view whose layout measures and paints with one monospaced device font ("courier": every
// UTF-16 unit `advance` pixels, lines `lineHeight` high), a target that records and may answer
// the view's messages, and the screen's pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

// The monospaced device font of the view tests, created.
std::unique_ptr<FXFontDevice> makeMonoFont(FXApp* app);

// The view's layout measuring and painting every state with one font.
class FixedFontLayoutView : public FXQTextLayoutView {
public:
    FixedFontLayoutView(FXQTextView* view, FXFont* font) : FXQTextLayoutView(view, 0), font(font) {}
    FXFont* fontFor(const FormatState&) override { return font; }
    FXFont* defaultFont() const override { return font; }

    FXFont* font;
};

// Records every message from the view; answers `answer(type, id)` (default: nothing taken).
class ViewTarget : public FXObject {
    FXDECLARE(ViewTarget)
public:
    struct Message {
        uint32_t type;
        uint32_t id;
        std::u16string text;  // a command's NUL-terminated UTF-16 data
    };
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;

    std::vector<Message> messages;
    std::function<int32_t(uint32_t type, uint32_t id)> answer;
    // Commands only.
    std::vector<Message> commands() const;
};

class TextViewScreen {
public:
    TextViewScreen(int32_t width = 320, int32_t height = 240, uint32_t options = 0,
                   int32_t depth = 32);
    ~TextViewScreen();

    // Places the view at (x, y, w, h) of the shell, gives it the page and lays it out.
    void Show(const std::string& markup, int32_t x, int32_t y, int32_t w, int32_t h);
    void Settle() { screen.Settle(); }
    // One left click (or a double or triple one) at a point of the screen.
    void Click(int32_t x, int32_t y, int32_t count = 1);
    void Press(int32_t x, int32_t y, uint32_t buttons);
    void Release();
    // Keys by scan code through the recorded console, each pressed and released.
    void Type(std::initializer_list<uint8_t> codes);
    // The screen's pixels in a rectangle, as 0xRRGGBB words.
    std::vector<uint32_t> Pixels(int32_t x, int32_t y, int32_t w, int32_t h);
    // Repaints the whole view at once (the reference for scrolled pictures).
    void RepaintAll();

    ToolkitTesting::AppOnScreen screen;
    std::unique_ptr<FXFontDevice> font;
    FXShell* shell = nullptr;
    ViewTarget target;
    FXQTextView* view = nullptr;
    FixedFontLayoutView* layout = nullptr;
    // The font's advance and line height.
    int32_t advance = 0;
    int32_t lineHeight = 0;
};
