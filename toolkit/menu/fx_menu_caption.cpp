/*
 * Paints a menu entry as a label whose colours follow its enabled and active state, and a
 * separator line that shows or hides itself according to the entries before it. Painting keeps a
 * region of what is still bare: icon and text are drawn first and taken out of it, and the
 * remainder is filled with the same back colour. The update pass reaches both classes through
 * their message maps and may hide an entry, after which a recalc is requested so the pane closes
 * the gap. Streams hold the fields in a fixed order that save and load must share.
 */
#include "toolkit/menu/fx_menu_caption.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"

namespace {

const FXMapEntry FXMenuCaptionMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXMenuCaption::onUpdate),
};

const FXMapEntry FXMenuSeparatorMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXMenuSeparator::onUpdate),
};

FXFont* MenuFont(FXApp* app, uint32_t index) {
    return reinterpret_cast<FXFont*>(app->getFont(index).value());
}

}  // namespace

FXIMPLEMENT(FXMenuCaption, FXLabel, FXMenuCaptionMap, ARRAYNUMBER(FXMenuCaptionMap))
FXIMPLEMENT(FXMenuSeparator, FXWindow, FXMenuSeparatorMap, ARRAYNUMBER(FXMenuSeparatorMap))

FXMenuCaption::FXMenuCaption() = default;

FXMenuCaption::FXMenuCaption(FXWindow* parent, const FXString& text, FXIcon* icon, uint32_t options)
    : FXLabel(parent, text, icon, options, 0, 0, 0, 0, 2, 2, 2, 2),
      selbackColor_(getApp()->getColor(FX_COLOR_SELBACK)),
      seltextColor_(getApp()->getColor(FX_COLOR_SELFORE)) {
    hiliteColor_ = getApp()->getColor(FX_COLOR_HILITE);
    shadowColor_ = getApp()->getColor(FX_COLOR_SHADOW);
    setFlags(FLAG_SHOWN);
    // The entry takes over the pane's back colour once, here; a later change of the parent's
    // colour does not reach it by this route.
    if (parent != nullptr) {
        FXWindow::setBackColor(parent->getBackColor());
    }
    if ((options & ENTRY_NO_WRAP) != 0) {
        setTextStyle(getTextStyle() | TEXT_NO_WRAP);
    }
    font_ = MenuFont(getApp(), 3);
}

FXMenuCaption::~FXMenuCaption() = default;

void FXMenuCaption::setSelBackColor(FXColor color) {
    fxrecolor(this, selbackColor_, color);
}

void FXMenuCaption::setSelTextColor(FXColor color) {
    fxrecolor(this, seltextColor_, color);
}

// The base called is FXWindow, not FXLabel, so the label's own fields are written here by hand. A
// field added here must be added at the same place in load, or what follows it is misread.
void FXMenuCaption::save(FXStream& store) const {
    FXWindow::save(store);
    store << label_ << help_;
    store.saveObject(icon_);
    store.saveObject(font_);
    store << hotoff_ << hotkey_ << textColor_ << selbackColor_ << seltextColor_ << hiliteColor_
          << shadowColor_;
}

void FXMenuCaption::load(FXStream& store) {
    FXWindow::load(store);
    label_.clear();
    help_.clear();
    store >> label_ >> help_;
    fxloadobject(store, icon_);
    fxloadobject(store, font_);
    store >> hotoff_ >> hotkey_ >> textColor_ >> selbackColor_ >> seltextColor_ >> hiliteColor_ >>
        shadowColor_;
    // Goes through the setter after the stream is read, although label_ already holds the text, so
    // that the setter's own work is done for the loaded caption too.
    setCaption(label_);
}

void FXMenuCaption::create() {
    FXWindow::create();
    if (hotkey_ != 0) {
        addHotKey(hotkey_);
    }
    fxcreateparts(font_, icon_);
}

void FXMenuCaption::detach() {
    FXWindow::detach();
    fxdetachparts(font_, icon_);
}

void FXMenuCaption::destroy() {
    // The hot key is given back while the window still exists, the reverse of the order in create.
    if (hotkey_ != 0) {
        removeHotKey(hotkey_);
    }
    FXWindow::destroy();
}

void FXMenuCaption::enable() {
    fxrepaintenabled<FXWindow>(this, true);
}

void FXMenuCaption::disable() {
    fxrepaintenabled<FXWindow>(this, false);
}

void FXMenuCaption::computeLabelSize(int32_t width) {
    FXLabel::computeLabelSize(width);
    // Overrides the vertical icon position the label has just worked out: the icon sits at the top
    // padding whatever the height of the entry.
    iy_ = static_cast<int16_t>(padtop_);
}

// The two flags move in opposition. An active entry has FLAG_UPDATE cleared, so the update pass
// cannot hide or disable it while it is highlighted; losing the highlight puts it back under
// updates.
void FXMenuCaption::setActive(bool active) {
    if (active) {
        setFlags(FLAG_ACTIVE);
        clearFlags(FLAG_UPDATE);
    } else {
        clearFlags(FLAG_ACTIVE);
        setFlags(FLAG_UPDATE);
    }
    update();
}

int32_t FXMenuCaption::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    // A non-zero answer means the update was handled, and the two options for unhandled entries
    // are then skipped.
    if (FXWindow::onUpdate(sender, selector, argument) != 0) {
        return 1;
    }
    // Testing shown() limits the recalc to the pass that really hides the entry. Nothing in this
    // method shows it again.
    if ((getOptions() & ENTRY_HIDE_UNHANDLED) != 0 && shown()) {
        hide();
        recalc();
    }
    if ((getOptions() & ENTRY_DISABLE_UNHANDLED) != 0) {
        disable();
    }
    return 1;
}

FXColor FXMenuCaption::stateBackColor() const {
    return isActive() ? selbackColor_.color() : getBackColor();
}

bool FXMenuCaption::drawCaption(FXDC* dc, const FXRectangle& rectangle) {
    if (label_.empty()) {
        return false;
    }
    dc->setTextFont(font_);
    // Disabled wins over active: an entry that is both gets the shadow colour for its text, on the
    // selected back colour from stateBackColor.
    if (isEnabled()) {
        dc->setForeground(isActive() ? seltextColor_.color() : getTextColor());
    } else {
        dc->setForeground(shadowColor_.color());
    }
    drawLabel(dc, rectangle, isWindowless());
    return true;
}

void FXMenuCaption::drawStateIcon(FXDC* dc) {
    drawIconAt(dc, ix_, iy_, isEnabled(), isActive());
}

FXColor FXMenuCaption::drawIconAndCaption(FXDC* dc, const FXRectangle& rectangle, FXRegion& rest) {
    const FXColor back = stateBackColor();
    // Set before either part is drawn, so icon and text are painted against the colour that
    // drawDefault later fills around them.
    dc->setBackground(back);
    if (icon_ != nullptr) {
        drawStateIcon(dc);
        rest -= FXRegion(ix_, iy_, icon_->getWidth(), icon_->getHeight());
    }
    // An empty caption answers false and its rectangle stays in the region, so that it is still
    // filled.
    if (drawCaption(dc, rectangle)) {
        rest -= FXRegion(tx_, ty_, tw_, th_);
    }
    return back;
}

void FXMenuCaption::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    FXRegion rest(rectangle);
    const FXColor back = drawIconAndCaption(dc, rectangle, rest);
    // A windowless entry leaves the uncovered part unpainted, so what lies beneath it shows
    // through.
    if (!isWindowless()) {
        dc->setForeground(back);
        dc->fillRegion(rest);
    }
}

FXMenuSeparator::FXMenuSeparator() = default;

FXMenuSeparator::FXMenuSeparator(FXWindow* parent, uint32_t options)
    : FXWindow(parent, options),
      hiliteColor_(getApp()->getColor(FX_COLOR_HILITE)),
      shadowColor_(getApp()->getColor(FX_COLOR_SHADOW)) {
    setFlags(FLAG_SHOWN);
}

FXMenuSeparator::~FXMenuSeparator() = default;

void FXMenuSeparator::setHiliteColor(FXColor color) {
    fxrecolor(this, hiliteColor_, color);
}

void FXMenuSeparator::setShadowColor(FXColor color) {
    fxrecolor(this, shadowColor_, color);
}

void FXMenuSeparator::save(FXStream& store) const {
    FXWindow::save(store);
    store << hiliteColor_ << shadowColor_;
}

void FXMenuSeparator::load(FXStream& store) {
    FXWindow::load(store);
    store >> hiliteColor_ >> shadowColor_;
}

int32_t FXMenuSeparator::getDefaultWidth() {
    return 38;
}

int32_t FXMenuSeparator::getDefaultHeight(int32_t) {
    return 2;
}

void FXMenuSeparator::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRegion(FXRegion(rectangle));
    dc->setForeground(shadowColor_.color());
    // Two one-pixel rows, shadow above hilite, give an etched line and use up the default height
    // of 2. Both start at x = 1, so column 0 keeps the back colour.
    dc->fillRectangle(1, 0, getWidth(), 1);
    dc->setForeground(hiliteColor_.color());
    dc->fillRectangle(1, 1, getWidth(), 1);
}

int32_t FXMenuSeparator::onUpdate(FXObject*, FXSelector, void*) {
    const FXWindow* owner = getOwner();
    if (owner == nullptr || !owner->shown()) {
        return 0;
    }
    const FXWindow* previous = getPrev();
    // Hidden neighbours are passed over, so the test is on what the user sees. With a shown
    // command, a separator, a hidden command and a second separator, the second one steps back
    // over the hidden command, meets the first separator and hides.
    while (previous != nullptr && !previous->shown()) {
        previous = previous->getPrev();
    }
    if (previous != nullptr && !previous->isMemberOf(&FXMenuSeparator::metaClass)) {
        // Show and hide run on a change of state alone; otherwise each update pass would ask for a
        // new layout.
        if (!shown()) {
            show();
            recalc();
        }
    } else if (shown()) {
        hide();
        recalc();
    }
    return 1;
}
