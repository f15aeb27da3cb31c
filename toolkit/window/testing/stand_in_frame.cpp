#include "toolkit/window/testing/stand_in_frame.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"

namespace ToolkitTesting {

namespace {

// The content window: its surface becomes the top window's, which destroys it; the content
// window only lets go of it.
class StandInContent : public FXWindow {
public:
    explicit StandInContent(FXWindow* frame)
        : FXWindow(frame, 0, kFrameBorder, kFrameBorder + kFrameTitle, 0, 0) {
        setFlags(FLAG_SHOWN);
    }
    ~StandInContent() override { xid_ = nullptr; }
    void detach() override {
        xid_ = nullptr;
        clearFlags(FLAG_CREATED);
    }
    void destroy() override { detach(); }
};

ScopedStandInFrames* installed = nullptr;

FXTopFrame* MakeFrame(FXTopWindow* window) {
    return new StandInFrame(window, installed->log);
}

constexpr int32_t kWide = 2 * kFrameBorder;
constexpr int32_t kHigh = 2 * kFrameBorder + kFrameTitle;

}  // namespace

const FXMapEntry StandInFrameMap[] = {
    FXMAPTYPE(SEL_COMMAND, StandInFrame::onMessage),
    FXMAPTYPE(SEL_FOCUS_IN, StandInFrame::onMessage),
    FXMAPTYPE(SEL_FOCUS_OUT, StandInFrame::onMessage),
    FXMAPTYPE(SEL_DISPOSE, StandInFrame::onMessage),
};
FXIMPLEMENT_ABSTRACT(StandInFrame, FXComposite, StandInFrameMap, ARRAYNUMBER(StandInFrameMap))

StandInFrame::StandInFrame(FXTopWindow* window, std::vector<std::string>& log)
    : FXComposite(window->getApp()->core()->getRootWindow(), 0, window->getX() - kFrameBorder,
                  window->getY() - kFrameBorder - kFrameTitle, window->getWidth() + kWide,
                  window->getHeight() + kHigh),
      window_(window),
      content_(new StandInContent(this)),
      log_(log) {
    content_->position(kFrameBorder, kFrameBorder + kFrameTitle, window->getWidth(),
                       window->getHeight());
    normal_ = FXRectangle{static_cast<int16_t>(getX()), static_cast<int16_t>(getY()),
                          static_cast<int16_t>(getWidth()), static_cast<int16_t>(getHeight())};
}

StandInFrame::~StandInFrame() = default;

void StandInFrame::placeAroundContent(int32_t x, int32_t y, int32_t w, int32_t h) {
    position(x - kFrameBorder, y - kFrameBorder - kFrameTitle, w + kWide, h + kHigh);
    content_->position(kFrameBorder, kFrameBorder + kFrameTitle, w, h);
}

void StandInFrame::contentToFrame(FXRectangle& rectangle) {
    rectangle.w = static_cast<int16_t>(rectangle.w + kWide);
    rectangle.h = static_cast<int16_t>(rectangle.h + kHigh);
}

void StandInFrame::placeFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    log_.push_back("place " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(w) + " " + std::to_string(h));
    position(x, y, w, h);
    content_->position(kFrameBorder, kFrameBorder + kFrameTitle, w - kWide, h - kHigh);
    window_->position(x + kFrameBorder, y + kFrameBorder + kFrameTitle, w - kWide, h - kHigh);
}

bool StandInFrame::maximize(bool) {
    log_.push_back("maximize");
    full_ = true;
    minimized_ = false;
    const FXWindow* root = getParent();
    placeFrame(0, 0, root->getWidth(), root->getHeight());
    return true;
}

bool StandInFrame::minimize(bool) {
    log_.push_back("minimize");
    minimized_ = true;
    full_ = false;
    return true;
}

void StandInFrame::setTitle(const FXString& text) {
    title = text;
}

void StandInFrame::setIcon(FXIcon* shown) {
    icon = shown;
}

void StandInFrame::setDecorations(uint32_t bits) {
    decorations = bits;
}

void StandInFrame::show() {
    if (!shown()) {
        log_.push_back("show");
    }
    FXComposite::show();
}

void StandInFrame::hide() {
    if (shown()) {
        log_.push_back("hide");
    }
    FXComposite::hide();
}

void StandInFrame::raise() {
    log_.push_back("raise");
    FXComposite::raise();
}

void StandInFrame::lower() {
    log_.push_back("lower");
    FXComposite::lower();
}

int32_t StandInFrame::onMessage(FXObject*, FXSelector selector, void*) {
    switch (FXSELTYPE(selector)) {
        case SEL_FOCUS_IN:
            log_.push_back("focus in");
            return 1;
        case SEL_FOCUS_OUT:
            log_.push_back("focus out");
            return 1;
        case SEL_DISPOSE:
            log_.push_back("dispose");
            destroy();
            delete this;
            return 1;
        default:
            break;
    }
    const uint32_t id = FXSELID(selector);
    log_.push_back("command " + std::to_string(id));
    if (id == ID_FRAME_MAXIMIZE) {
        maximize(true);
    } else if (id == ID_FRAME_MINIMIZE) {
        minimize(true);
    } else if (id == ID_FRAME_RESTORE) {
        full_ = minimized_ = false;
        placeFrame(normal_.x, normal_.y, normal_.w, normal_.h);
    }
    return 1;
}

ScopedStandInFrames::ScopedStandInFrames() : previous_(FXTopWindowCore::frameMaker()) {
    installed = this;
    FXTopWindowCore::frameMaker() = &MakeFrame;
}

ScopedStandInFrames::~ScopedStandInFrames() {
    FXTopWindowCore::frameMaker() = previous_;
    installed = nullptr;
}

StandInFrame* ScopedStandInFrames::frameOf(FXTopWindow* window) {
    return static_cast<StandInFrame*>(window->frame());
}

}  // namespace ToolkitTesting
