/*
 * Runs a wizard window: navigation buttons, a switcher with two panels, and a list of page records
 * of which at most one is current. Next and Back arrive as mapped messages, go past a nested
 * wizard, the page's controller and the virtual hooks, and end in setPage, which leaves one page
 * and builds or reshows another. The history, pushed by Next and popped by Back, decides where
 * Back leads. A nested wizard borrows its host's widgets, so both act on the same buttons and
 * header. create() sends the first Next itself, so the pages should be added before it.
 */
#include "widgetlib/wizard/fxq_wizard_dialog.h"

#include <algorithm>
#include <initializer_list>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/widgets/fx_switcher.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/widgets/fxq_gradient_frame.h"
#include "widgetlib/wizard/fxq_wizard_items.h"
#include "widgetlib/wizard/fxq_wizard_page.h"

// The frame of one page: it fills its parent and keeps no geometry in the settings; its key
// (the page's step) only names its children's settings sections.
class FXPagePacker : public FXPacker {
    FXDECLARE(FXPagePacker)
public:
    explicit FXPagePacker(FXComposite* parent)
        : FXPacker(parent, 0xC00, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4) {}
    void saveSettings() override {}
    bool loadSettings() override { return false; }

protected:
    // The class macros make instances through the metaclass, which needs a constructor without
    // arguments.
    FXPagePacker() = default;
};

namespace {

// Composites start hidden in this toolkit; the parts built here are part of the page at once.
template <class Window>
Window* Shown(Window* window) {
    // Handing back the same pointer with its own type lets a new expression be wrapped and
    // assigned in one statement.
    window->show();
    return window;
}

const FXMapEntry FXQWizardButtonMap[] = {};

const FXMapEntry FXPagePackerMap[] = {};

// The three range entries tie in with createPageObject, which hands a page the id ID_PAGE_FIRST
// plus its page id. A page's id must therefore stay within the distance from ID_PAGE_FIRST to
// ID_PAGE_LAST, or the messages of its controls find no handler here.
const FXMapEntry FXQWizardDialogMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, FXQWizardDialog::onClose),
    FXMAPFUNC(SEL_COMMAND, ID_GET_SHELL_TOPIC, FXQWizardDialog::onCmdGetHelpId),
    FXMAPFUNC(SEL_COMMAND, ID_SHELL_HELP, FXQWizardDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXQWizardDialog::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_BACK, FXQWizardDialog::onCmdBack),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_NEXT, FXQWizardDialog::onCmdNext),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_GET_TITLE, FXQWizardDialog::onCmdGetTitle),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_GET_DESCRIPTION,
              FXQWizardDialog::onCmdGetDescription),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_ABOUT, FXQWizardDialog::onCmdAbout),
    FXMAPFUNCS(SEL_UPDATE, FXQWizardDialog::ID_PAGE_FIRST, FXQWizardDialog::ID_PAGE_LAST,
               FXQWizardDialog::onUpdPageRange),
    FXMAPFUNCS(SEL_COMMAND, FXQWizardDialog::ID_PAGE_FIRST, FXQWizardDialog::ID_PAGE_LAST,
               FXQWizardDialog::onCmdPageRange),
    FXMAPFUNCS(SEL_CHANGED, FXQWizardDialog::ID_PAGE_FIRST, FXQWizardDialog::ID_PAGE_LAST,
               FXQWizardDialog::onChgPageRange),
};

// Catalog numbers of the buttons' captions and help texts.
constexpr uint32_t kMsgAbout = 0;
constexpr uint32_t kMsgBack = 2359;
constexpr uint32_t kMsgCancel = 2360;
constexpr uint32_t kMsgFinish = 2361;
constexpr uint32_t kMsgHelp = 2362;
constexpr uint32_t kMsgNext = 2363;
constexpr uint32_t kMsgProceed = 2364;
constexpr uint32_t kHelpBack = 1711;
constexpr uint32_t kHelpCancel = 1712;
constexpr uint32_t kHelpFinish = 1714;
constexpr uint32_t kHelpHelp = 1715;
constexpr uint32_t kHelpNext = 1716;
constexpr uint32_t kHelpProceed = 1718;

// Keys of the buttons in the shell's help table.
constexpr int32_t kKeyCancel = 1;
constexpr int32_t kKeyNext = 2;
constexpr int32_t kKeyBack = 3;
constexpr int32_t kKeyHelp = 4;

// Button and frame options.
constexpr uint32_t kButtonOptions = 0x6100;
constexpr uint32_t kNextOptions = 0xC006100;
constexpr uint32_t kHelpOptions = 0x108020;
constexpr uint32_t kButtonBarOptions = 5;
constexpr uint32_t kHelpFrameOptions = 0x20;
constexpr uint32_t kSeparatorOptions = 0x8401;
constexpr uint32_t kFill = 0xC00;
constexpr uint32_t kFillX = 0x400;
constexpr uint32_t kSideColumnOptions = 0x800 | 0x2000;
constexpr uint32_t kBottomCentred = 0x1 | 0x10;
constexpr uint32_t kFixedSize = 0x300;
constexpr uint32_t kTitleViewOptions = 0x250400;
constexpr uint32_t kDescriptionViewOptions = 0x250420;
constexpr uint32_t kDragCornerRowOptions = 0x401;
// The smallest width of the navigation buttons.
constexpr int32_t kMinButtonWidth = 70;

// The application's banner colours: gradient, back, title and text.
constexpr uint32_t kBannerGradient = 15;
constexpr uint32_t kBannerBack = 16;
constexpr uint32_t kBannerTitle = 17;
constexpr uint32_t kBannerText = 18;

FXString Msg(uint32_t number) {
    return FXString(catalog_message(number));
}

// A title or description that consists of this one marker character asks for the text to be
// fetched by message. The length is tested first, so an empty text is never indexed.
bool IsAsk(const FXString& text) {
    return text.length() == 1 && text[0] == FXQWizardPageInfo::kAskController;
}

// The window of a page that takes the focus: the one marked initial, else the first shown,
// enabled window below that can take the focus, children before their parent. Hidden windows
// (a list's closed label editor) are passed over: keys typed into them would be lost.
FXWindow* PageFocus(FXWindow* window) {
    // A hidden window closes off its whole branch; nothing below it is searched.
    if (!window->shown()) {
        return nullptr;
    }
    // The initial mark wins outright: neither canFocus nor isEnabled is asked for such a window.
    if (window->isInitial()) {
        return window;
    }
    FXWindow* found = nullptr;
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        FXWindow* inside = PageFocus(child);
        // An initial window deeper down ends the search even if an ordinary candidate came first.
        // With children A (focusable) and B (initial), A is remembered in found, but B is
        // returned.
        if (inside != nullptr && inside->isInitial()) {
            return inside;
        }
        if (found == nullptr) {
            found = inside;
        }
    }
    // The window itself is a candidate only when nothing below it qualified, so a focusable
    // container does not take the focus from its own controls.
    if (found == nullptr && window->canFocus() && window->isEnabled()) {
        found = window;
    }
    return found;
}

}  // namespace

FXIMPLEMENT(FXQWizardButton, FXButton, FXQWizardButtonMap, 0)
FXIMPLEMENT(FXPagePacker, FXPacker, FXPagePackerMap, 0)
FXIMPLEMENT(FXQWizardDialog, FXDialogBox, FXQWizardDialogMap, ARRAYNUMBER(FXQWizardDialogMap))

// Navigation buttons.

FXQWizardButton::FXQWizardButton(FXWindow* parent, const FXString& text, FXIcon* icon,
                                 FXObject* target, uint32_t message, uint32_t options,
                                 int32_t padleft, int32_t padright, int32_t padtop,
                                 int32_t padbottom)
    : FXButton(parent, text, icon, target, message, options, 0, 0, 0, 0, padleft, padright, padtop,
               padbottom) {}

// Derives the real state from two independent bits: the button is enabled only if it is wanted and
// not locked. The base class is named in the calls because plain enable() would come back here
// through FXQWizardButton::enable and recurse without end.
void FXQWizardButton::apply() {
    if ((state_ & kWanted) != 0 && (state_ & kLocked) == 0) {
        FXButton::enable();
    } else {
        FXButton::disable();
    }
}

// Locking leaves kWanted alone, so the wish survives the lock. The lock is one bit and not a
// count: after two calls of lock() a single unlock() frees the button.
void FXQWizardButton::lock() {
    state_ |= kLocked;
    apply();
}

// Applies whatever was last wished for. A button that was enabled, locked, then told to disable()
// comes out of the lock disabled.
void FXQWizardButton::unlock() {
    state_ &= ~kLocked;
    apply();
}

// While the button is locked this records the wish and nothing else; the visible change waits for
// unlock().
void FXQWizardButton::enable() {
    state_ |= kWanted;
    if ((state_ & kLocked) == 0) {
        apply();
    }
}

void FXQWizardButton::disable() {
    state_ &= ~kWanted;
    if ((state_ & kLocked) == 0) {
        apply();
    }
}

// Construction.

FXQWizardDialog::FXQWizardDialog(FXWindow* owner, const FXString& title, FXIcon* sideImage,
                                 FXIcon* headerIcon, FXIcon* sideBottomImage, const FXString& first,
                                 const FXString& second, uint32_t, uint32_t options, int32_t x,
                                 int32_t y, int32_t w, int32_t h, int32_t hspacing,
                                 int32_t vspacing)
    : FXDialogBox(owner, title, options, x, y, w, h, 0, 0, 0, 0, hspacing, vspacing) {
    build(owner, sideImage, headerIcon, sideBottomImage, first, second, options, w, h);
}

FXQWizardDialog::FXQWizardDialog(FXApp* app, const FXString& title, FXIcon* sideImage,
                                 FXIcon* headerIcon, FXIcon* sideBottomImage, const FXString& first,
                                 const FXString& second, uint32_t, uint32_t options, int32_t x,
                                 int32_t y, int32_t w, int32_t h, int32_t hspacing,
                                 int32_t vspacing)
    : FXDialogBox(app, title, options, x, y, w, h, 0, 0, 0, 0, hspacing, vspacing) {
    // Without an owner the wizard counts as ownerless, so finishing and cancelling go through
    // onClose instead of ending a modal run with their own result.
    build(nullptr, sideImage, headerIcon, sideBottomImage, first, second, options, w, h);
}

// Shared by both constructors. It ends with no page entered: current_ stays at -1 until create()
// sends the first Next.
void FXQWizardDialog::build(FXWindow* owner, FXIcon* sideImage, FXIcon* headerIcon,
                            FXIcon* sideBottomImage, const FXString& first, const FXString& second,
                            uint32_t options, int32_t w, int32_t h) {
    // The pictures must be stored before buildFrame runs, because it hands these members to the
    // labels.
    sideImage_ = sideImage;
    headerIcon_ = headerIcon;
    sideBottomImage_ = sideBottomImage;
    first_ = first;
    second_ = second;
    ownerless_ = owner == nullptr;
    // The given size is a lower bound that grows with the font. At a font height of 16 the floor
    // is 576 by 512, so a width of 400 becomes 576 while 600 stays. Without a font the size is
    // left as given.
    if (auto* font = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())) {
        const int32_t unit = font->getFontHeight();
        setWidth(std::max(w, 36 * unit));
        setHeight(std::max(h, 32 * unit));
    }
    minWidth_ = 500;
    minHeight_ = 400;
    // Starting at 0 rather than -1 makes getNextPage(-1) answer 0, so the first Next begins its
    // walk at page 0.
    maxPageId_ = 0;
    active_ = this;
    // The cast gives null for a null owner or one that is no wizard; WIZARD_NESTED is then ignored
    // and the wizard builds a frame of its own.
    auto* hostWizard = dynamic_cast<FXQWizardDialog*>(owner);
    if ((options & WIZARD_NESTED) != 0 && hostWizard != nullptr) {
        // A nested wizard shows its pages in the host's frame.
        host_ = hostWizard;
        // These are borrowed pointers; the widgets belong to the window tree of the outermost
        // wizard, and a button the host lacks is null here too. The buttons keep the outermost
        // wizard as their target, which is why it forwards Next, Back and help to the active
        // nested wizard.
        cancelButton_ = host_->cancelButton_;
        nextButton_ = host_->nextButton_;
        backButton_ = host_->backButton_;
        helpButton_ = host_->helpButton_;
        header_ = host_->header_;
        switcher_ = host_->switcher_;
        sidePanel_ = host_->sidePanel_;
        headerPanel_ = host_->headerPanel_;
        sideImageLabel_ = host_->sideImageLabel_;
        sideBottomLabel_ = host_->sideBottomLabel_;
        headerIconLabel_ = host_->headerIconLabel_;
        titleView_ = host_->titleView_;
        descriptionView_ = host_->descriptionView_;
        headerTextFrame_ = host_->headerTextFrame_;
        sideColumn_ = host_->sideColumn_;
        headerRow_ = host_->headerRow_;
    } else {
        buildFrame(options);
    }
    pageCount_ = 0;
    // For current_, -1 means that no page has been entered yet; for groupAnchor_ it means that the
    // last page left was outside a group.
    current_ = -1;
    groupAnchor_ = -1;
}

// Builds the widgets from the bar down to the header's icon label. The order of creation matters,
// because a parent arranges its children in that order and the switcher numbers its panels by it.
void FXQWizardDialog::buildFrame(uint32_t options) {
    FXComposite* barParent = this;
    // With a drag corner, the button bar and the help frame move into a strip that they share with
    // the corner; otherwise they are children of the dialog itself.
    if ((options & WIZARD_DRAGCORNER) != 0) {
        auto* strip =
            Shown(new FXHorizontalFrame(this, kDragCornerRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
        (void)new FXDragCorner(strip);
        barParent = strip;
    }
    auto* bar =
        Shown(new FXHorizontalFrame(barParent, kButtonBarOptions, 0, 0, 0, 0, 0, 0, 4, 4, 0, 0));
    // The help button also depends on the application having help. If the application is not an
    // FXQuelmarApp the icon stays null and the button shows its caption alone.
    if ((options & WIZARD_HELP) != 0 && getApp()->hasHelp()) {
        FXIcon* icon = nullptr;
        if (auto* app = dynamic_cast<FXQuelmarApp*>(getApp())) {
            icon = app->getSharedIcon(fxWizardHelpIconArt.data, 0, 0xFF000000, false,
                                      fxWizardHelpIconArt.size);
        }
        auto* helpFrame = Shown(
            new FXHorizontalFrame(barParent, kHelpFrameOptions, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0));
        helpButton_ = new FXQWizardButton(helpFrame, Msg(kMsgHelp), icon, this, ID_SHELL_HELP,
                                          kHelpOptions, 2, 2, 2, 2);
        addHelpEntry(kKeyHelp, helpButton_, Msg(kHelpHelp));
    }
    // A button is made only when its option asks for it, so code elsewhere in the class tests the
    // pointer before use.
    if ((options & WIZARD_BACK) != 0) {
        (void)new FXFrame(bar, kFixedSize, 0, 0, 10, 10);
        backButton_ = new FXQWizardButton(bar, Msg(kMsgBack), nullptr, this, ID_BACK,
                                          kButtonOptions, 2, 2, 2, 2);
        addHelpEntry(kKeyBack, backButton_, Msg(kHelpBack));
    }
    if ((options & WIZARD_NEXT) != 0) {
        nextButton_ = new FXQWizardButton(bar, Msg(kMsgNext), nullptr, this, ID_NEXT, kNextOptions,
                                          2, 2, 2, 2);
        addHelpEntry(kKeyNext, nextButton_, Msg(kHelpNext));
    }
    if ((options & WIZARD_CANCEL) != 0) {
        (void)new FXFrame(bar, kFixedSize, 0, 0, 10, 10);
        cancelButton_ = new FXQWizardButton(bar, Msg(kMsgCancel), nullptr, this, ID_CANCEL,
                                            kButtonOptions, 2, 2, 2, 2);
        addHelpEntry(kKeyCancel, cancelButton_, Msg(kHelpCancel));
    }
    (void)new FXHorizontalSeparator(this, kSeparatorOptions, 0, 0, 0, 0, 1, 1, 0, 0);
    // The panels must be created in this order: formatPageHeader selects them by number, 0 for
    // pages with PAGE_SIDEBAR and 1 for the others.
    switcher_ = Shown(new FXSwitcher(this, kFill));
    // Panel 0: the side column beside the page area.
    sidePanel_ = Shown(new FXHorizontalFrame(switcher_, kFill, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    sideColumn_ =
        Shown(new FXVerticalFrame(sidePanel_, kSideColumnOptions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    sideImageLabel_ = new FXLabel(sideColumn_, FXString(), sideImage_, 0);
    sideBottomLabel_ = new FXLabel(sideColumn_, FXString(), sideBottomImage_, kBottomCentred);
    // Panel 1: the header band above the page area.
    headerPanel_ = Shown(new FXVerticalFrame(switcher_, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    header_ = Shown(new FXQGradientFrame(headerPanel_, kFillX, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    header_->setGradientColor(getApp()->getColor(kBannerGradient).color());
    header_->setBackColor(getApp()->getColor(kBannerBack).color());
    headerRow_ = Shown(new FXHorizontalFrame(header_, kFillX, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    headerTextFrame_ = Shown(new FXVerticalFrame(headerRow_, kFillX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    titleView_ = Shown(new FXQTextView(headerTextFrame_, nullptr, 0, kTitleViewOptions));
    descriptionView_ =
        Shown(new FXQTextView(headerTextFrame_, nullptr, 0, kDescriptionViewOptions));
    titleView_->setTextColor(getApp()->getColor(kBannerTitle));
    descriptionView_->setTextColor(getApp()->getColor(kBannerText));
    headerIconLabel_ =
        new FXLabel(headerRow_, FXString(), headerIcon_, 0x4 | 0x20, 0, 0, 0, 0, 2, 2, 2, 2);
    headerIconLabel_->setBackColor(getApp()->getColor(kBannerBack).color());
}

// Frees the controllers and frames of all pages, first those of nested wizards, whose frames sit
// in this window's panels. The pointers are nulled because a nested wizard's own destructor runs
// this again later.
void FXQWizardDialog::releasePages() {
    // The target may be one of the controllers about to be deleted.
    setTarget(nullptr);
    for (FXQWizardPageInfo& page : pages_) {
        // The nested wizard belongs to whoever made it and may have gone first.
        if (page.kind == FXQWizardPageInfo::PAGE_WIZARD && FXObject::isLive(page.wizard)) {
            page.wizard->releasePages();
        }
        delete page.controller;
        page.controller = nullptr;
        delete page.frame;
        page.frame = nullptr;
    }
}

FXQWizardDialog::~FXQWizardDialog() {
    history_.clear();
    // A nested wizard's frames live in this wizard's panels, which go with this window.
    releasePages();
    for (FXQWizardPageInfo& page : pages_) {
        // The wizard owns the item list of a choose page unless PAGE_SHARED_ITEMS is set. The
        // lists go after releasePages, because the controllers were handed these same items and
        // must be gone first.
        if (page.kind == FXQWizardPageInfo::PAGE_CHOOSE &&
            (page.flags & FXQWizardPageInfo::PAGE_SHARED_ITEMS) == 0) {
            FXQWizardBaseItem* item = page.items;
            while (item != nullptr) {
                // The link has to be read before the item that holds it is deleted.
                FXQWizardBaseItem* next = item->next();
                delete item;
                item = next;
            }
            page.items = nullptr;
        }
    }
}

// Pages.

int32_t FXQWizardDialog::addPage(const FXQWizardPageInfo& info) {
    // Stores a copy and resets its frame and controller, so a record taken from another wizard
    // does not bring that wizard's objects along. Ids may have gaps, but they should be unique:
    // findPage returns the first match, so a second page with the same id would not be found.
    pages_.push_back(info);
    FXQWizardPageInfo& copy = pages_.back();
    copy.frame = nullptr;
    copy.controller = nullptr;
    copy.requestedId = info.id;
    maxPageId_ = std::max(maxPageId_, info.id);
    ++pageCount_;
    return info.id;
}

// Copies a page record out and passes on its item list: with items nulled here, the destructor no
// longer deletes it and the receiver has to. The page itself stays in this wizard, now without
// items.
bool FXQWizardDialog::takePageInfo(int32_t id, FXQWizardPageInfo& out) {
    FXQWizardPageInfo* page = findPage(id);
    if (page == nullptr) {
        return false;
    }
    out = *page;
    page->items = nullptr;
    return true;
}

FXQWizardPageInfo* FXQWizardDialog::findPage(int32_t id) {
    for (FXQWizardPageInfo& page : pages_) {
        if (page.id == id) {
            return &page;
        }
    }
    return nullptr;
}

// Maps a step to its page record and notes the step in requestedId, so even a lookup changes the
// record. Several steps may share a page: if an override sends steps 10 to 12 to page 2, asking
// for 11 yields page 2 with requestedId 11.
FXQWizardPageInfo* FXQWizardDialog::pageOfStep(int32_t step) {
    if (step == -1 || step == kFinished) {
        return nullptr;
    }
    FXQWizardPageInfo* page = findPage(getPageOfStep(step));
    if (page != nullptr) {
        page->requestedId = step;
    }
    return page;
}

FXQWizardPageInfo* FXQWizardDialog::currentPage() {
    return pageOfStep(current_);
}

// Null is a normal answer: before the first page, after the finish, on a page that holds a nested
// wizard, and where createPageObject made nothing.
FXQWizardPage* FXQWizardDialog::currentController() {
    FXQWizardPageInfo* page = currentPage();
    return page != nullptr ? page->controller : nullptr;
}

// Lists the steps newest first: after visiting 0, 1 and 3 and moving on, the result is 3, 1, 0.
std::vector<int32_t> FXQWizardDialog::historyIds() const {
    std::vector<int32_t> ids;
    for (auto entry = history_.rbegin(); entry != history_.rend(); ++entry) {
        ids.push_back(entry->requestedId);
    }
    return ids;
}

// Does nothing in a nested wizard, since the labels there are the host's; the setters still store
// the picture.
void FXQWizardDialog::putPicture(FXLabel* label, FXIcon* icon) {
    if (host_ != nullptr || label == nullptr) {
        return;
    }
    // An icon given to a label that already exists on screen has to be created by hand, as the
    // label's own create() has already run.
    if (icon != nullptr && label->isCreated()) {
        icon->create();
    }
    label->setIcon(icon);
    recalc();
    update();
}

void FXQWizardDialog::setSideImage(FXIcon* icon) {
    sideImage_ = icon;
    putPicture(sideImageLabel_, icon);
}

void FXQWizardDialog::setHeaderIcon(FXIcon* icon) {
    headerIcon_ = icon;
    putPicture(headerIconLabel_, icon);
}

void FXQWizardDialog::setSideBottomImage(FXIcon* icon) {
    sideBottomImage_ = icon;
    putPicture(sideBottomLabel_, icon);
}

// In a nested wizard header_ is the host's band, so this recolours the outer window. The text
// views on the band are not touched here; formatPageHeader sets their background for each page.
void FXQWizardDialog::setHeaderColors(FXColor gradient, FXColor back) {
    if (header_ == nullptr) {
        return;
    }
    header_->setGradientColor(gradient);
    header_->setBackColor(back);
}

void FXQWizardDialog::setHeaderTextColor(FXColor color) {
    if (titleView_ != nullptr) {
        titleView_->setTextColor(FXResourceRef(color));
    }
    if (descriptionView_ != nullptr) {
        descriptionView_->setTextColor(FXResourceRef(color));
    }
}

// In a nested wizard these are the host's buttons, so locking here locks the outer window's
// buttons as well.
void FXQWizardDialog::lockButtons() {
    for (FXQWizardButton* button : {cancelButton_, nextButton_, backButton_, helpButton_}) {
        if (button != nullptr) {
            button->lock();
        }
    }
}

void FXQWizardDialog::unlockButtons() {
    for (FXQWizardButton* button : {cancelButton_, nextButton_, backButton_, helpButton_}) {
        if (button != nullptr) {
            button->unlock();
        }
    }
}

void FXQWizardDialog::beginBusy() {
    // A step's check may run its own busy stretch inside the step's: only the outermost one
    // remembers Next, which the inner ones have disabled.
    if (busyDepth_++ == 0) {
        // The wish is stored, not the visible state: a Next button that is merely locked at this
        // moment still counts as enabled and comes back in endBusy.
        nextWasEnabled_ = nextButton_ != nullptr && nextButton_->isWanted();
    }
    getApp()->beginWaitCursor();
    if (nextButton_ != nullptr) {
        nextButton_->disable();
    }
}

// Each call pairs with one beginBusy. After two begins the first call lowers the depth to 1 and
// returns; the second reaches 0 and re-enables Next if it was wanted at the outermost begin.
void FXQWizardDialog::endBusy() {
    getApp()->endWaitCursor();
    if (busyDepth_ > 0 && --busyDepth_ > 0) {
        return;
    }
    if (nextButton_ != nullptr && nextWasEnabled_) {
        nextButton_->enable();
    }
}

void FXQWizardDialog::notifyPageChanged() {
    if (FXQWizardPage* controller = currentController()) {
        (void)controller->handle(this, FXSEL(SEL_CHANGED, 0), nullptr);
    }
}

// Takes leave of a page in a fixed order: the hook, the deactivate message, then, unless the page
// is marked PAGE_KEEP, the destroy message while the windows still exist, and last the windows and
// the controller. A kept page stays built and visible; setPage hides it.
void FXQWizardDialog::leavePage(FXQWizardPageInfo* page) {
    if (page == nullptr || page->controller == nullptr) {
        return;
    }
    // This relies on setPage calling leavePage before it changes current_, which still names the
    // step being left.
    onStepHidden(current_);
    (void)page->controller->handle(this, FXSEL(SEL_COMMAND, ID_PAGE_DEACTIVATE), nullptr);
    if ((page->flags & FXQWizardPageInfo::PAGE_KEEP) != 0) {
        return;
    }
    (void)page->controller->handle(this, FXSEL(SEL_COMMAND, ID_PAGE_DESTROY), nullptr);
    if (page->frame != nullptr) {
        // The parent is fetched now because the frame is gone by the time the panel has to be laid
        // out again.
        FXWindow* parent = page->frame->getParent();
        page->frame->destroy();
        delete page->frame;
        page->frame = nullptr;
        if (parent != nullptr) {
            parent->recalc();
        }
    }
    // The controller outlives the frame, because it is the frame's target while the frame is torn
    // down.
    delete page->controller;
    page->controller = nullptr;
    // The dialog's target was this controller; left in place, onClose would send its question to a
    // deleted object.
    setTarget(nullptr);
}

// Switches to a step without touching the history, which onCmdNext and onCmdBack must update first
// because Back's state is derived from it in here. Asking for the current step does nothing.
// current_ takes the new value even for -1, kFinished or a step without a page.
void FXQWizardDialog::setPage(int32_t id) {
    if (id == current_) {
        return;
    }
    FXQWizardPageInfo* left = currentPage();
    leavePage(left);
    // A kept page's frame is hidden only after the new page has been set up. The comparison with
    // page matters when two steps share a kept page: going from one to the other must not hide the
    // frame that was just shown.
    FXQWizardPageInfo* kept =
        left != nullptr && (left->flags & FXQWizardPageInfo::PAGE_KEEP) != 0 ? left : nullptr;
    current_ = id;
    if (id == -1 || id == kFinished) {
        if (kept != nullptr && kept->frame != nullptr) {
            kept->frame->hide();
        }
        return;
    }
    FXQWizardPageInfo* page = pageOfStep(id);
    if (page == nullptr) {
        return;
    }
    if (page->kind == FXQWizardPageInfo::PAGE_WIZARD && page->wizard != nullptr) {
        active_ = page->wizard;
        if (kept != nullptr && kept != page && kept->frame != nullptr) {
            kept->frame->hide();
        }
        // A nested wizard at -1 has not begun, so it gets a Next to enter its first page. If that
        // fails with a negative answer, this wizard becomes active again and steps back to where
        // it came from.
        if (active_->current_ == -1) {
            if (active_->handle(this, FXSEL(SEL_COMMAND, ID_NEXT), nullptr) < 0) {
                active_ = this;
                (void)handle(this, FXSEL(SEL_COMMAND, ID_BACK), nullptr);
            }
        } else {
            (void)active_->handle(this, FXSEL(SEL_COMMAND, ID_BACK), nullptr);
        }
        return;
    }
    active_ = this;
    // Builds the page on first use or after it was torn down. The frame comes first because the
    // controller receives it in its init message.
    if (page->controller == nullptr) {
        const bool side = (page->flags & FXQWizardPageInfo::PAGE_SIDEBAR) != 0;
        page->frame = Shown(new FXPagePacker(side ? static_cast<FXComposite*>(sidePanel_)
                                                  : static_cast<FXComposite*>(headerPanel_)));
        page->controller = createPageObject(*page);
        page->frame->setTarget(page->controller);
        // The key is the step in decimal: step 12 gives "12". pageOfStep has just stored it in
        // requestedId.
        FXString key;
        (void)key.format(u"%d", page->requestedId);
        page->frame->setSettingsKey(key);
    } else if (page->frame != nullptr) {
        page->frame->show();
    }
    // This hook runs before the header is formatted, so what it changes in the page's record still
    // shows in the title and captions; onPageShown runs later, once the frame is created.
    onStepShown(id);
    setTarget(page->controller);
    formatPageHeader(*page);
    if (header_ != nullptr) {
        header_->recalc();
    }
    // Before the panel exists on screen nothing is created here; the frame is then created along
    // with its parent.
    if (page->frame != nullptr && page->frame->getParent()->isCreated()) {
        page->frame->create();
    }
    onPageShown(id);
    if (page->controller != nullptr) {
        (void)page->controller->handle(this, FXSEL(SEL_COMMAND, ID_PAGE_ACTIVATE), nullptr);
    }
    if (page->frame != nullptr) {
        page->frame->recalc();
        // The page is laid out before its focus is chosen: a text view not yet placed counts
        // its scroll bars as shown and would take the focus from the page's first control.
        if (isCreated() && shown()) {
            layout();
        }
        FXWindow* initial = PageFocus(page->frame);
        // A window that has not been created cannot take the focus.
        if (initial != nullptr && initial->isCreated()) {
            initial->setFocus();
        }
    }
    if (kept != nullptr && kept != page && kept->frame != nullptr) {
        kept->frame->hide();
    }
}

// Makes and starts the controller of a page, or returns null when the page has no class, the class
// is no FXQWizardPage, or the init message is answered with 0. Choose pages always use
// FXQWizardChoosePage, whatever class their record names.
FXQWizardPage* FXQWizardDialog::createPageObject(FXQWizardPageInfo& page) {
    const FXMetaClass* metaClass = page.kind == FXQWizardPageInfo::PAGE_CHOOSE
                                       ? &FXQWizardChoosePage::metaClass
                                       : page.metaClass;
    if (metaClass == nullptr) {
        return nullptr;
    }
    FXObject* object = metaClass->makeInstance();
    auto* controller = dynamic_cast<FXQWizardPage*>(object);
    if (controller == nullptr) {
        delete object;
        return nullptr;
    }
    // Items and extension are handed over before the init message, so its handler can already work
    // with them.
    if (page.kind != FXQWizardPageInfo::PAGE_OBJECT) {
        controller->setItems(page.items);
    }
    controller->setExtension(page.extension);
    // The step and the message id differ when steps share a page: step 12 on page 2 passes 12 as
    // the step and ID_PAGE_FIRST + 2 as the id.
    PageInit init{this,
                  page.requestedId,
                  page.frame,
                  this,
                  static_cast<int32_t>(ID_PAGE_FIRST) + page.id,
                  page.flags,
                  page.extra};
    if (controller->handle(this, FXSEL(SEL_COMMAND, ID_PAGE_INIT), &init) == 0) {
        delete controller;
        return nullptr;
    }
    for (const auto& [key, text] : page.helpTexts) {
        controller->setHelpEntry(key, text);
    }
    return controller;
}

// Brings the surroundings of the page into line with its record: header texts, colours, the
// visible panel, the button captions and the state of Back.
void FXQWizardDialog::formatPageHeader(FXQWizardPageInfo& page) {
    FXString title = page.title;
    // The marker is cleared before the question goes out, so a title that nobody supplies ends up
    // empty instead of showing the marker. The message goes through the wizard's own handler,
    // which passes it to the controller.
    if (IsAsk(title)) {
        title = FXString();
        (void)handle(this, FXSEL(SEL_COMMAND, ID_GET_TITLE), &title);
    }
    FXString description = page.description;
    if (IsAsk(description)) {
        description = FXString();
        (void)handle(this, FXSEL(SEL_COMMAND, ID_GET_DESCRIPTION), &description);
    }
    if (header_ != nullptr) {
        if (!title.empty() || !description.empty()) {
            FXString titleMarkup(u"<bold>");
            titleMarkup.append(title);
            (void)titleView_->setText(titleMarkup);
            FXString descriptionMarkup(u"<indent value=3>");
            descriptionMarkup.append(description);
            descriptionMarkup.append(FXString(u"</indent>"));
            (void)descriptionView_->setText(descriptionMarkup);
            header_->show();
        } else {
            header_->hide();
        }
    }
    // The colours are set anew for each page, so one without PAGE_OWN_COLORS returns to the
    // application's banner colours after one that had its own.
    const bool own = (page.flags & FXQWizardPageInfo::PAGE_OWN_COLORS) != 0;
    const FXColor gradient = own ? page.backColor : getApp()->getColor(kBannerGradient).color();
    const FXColor back = own ? page.backColor : getApp()->getColor(kBannerBack).color();
    // This test must agree with setPage, which chose the frame's parent by the same flag;
    // otherwise the switcher would show the panel that does not hold the page.
    if ((page.flags & FXQWizardPageInfo::PAGE_SIDEBAR) == 0) {
        // The element type is spelled out because the pointers have different classes and the
        // list's type could not be deduced.
        for (FXWindow* w : std::initializer_list<FXWindow*>{titleView_, descriptionView_,
                                                            headerTextFrame_, headerRow_}) {
            if (w != nullptr) {
                w->setBackColor(gradient);
            }
        }
        if (headerIconLabel_ != nullptr) {
            headerIconLabel_->setBackColor(back);
        }
        if (switcher_ != nullptr) {
            switcher_->setCurrent(1);
        }
    } else {
        for (FXWindow* w :
             std::initializer_list<FXWindow*>{sideImageLabel_, sideBottomLabel_, sideColumn_}) {
            if (w != nullptr) {
                w->setBackColor(gradient);
            }
        }
        if (switcher_ != nullptr) {
            switcher_->setCurrent(0);
        }
    }
    if (cancelButton_ != nullptr) {
        cancelButton_->setText(Msg(kMsgCancel));
        setHelpEntry(kKeyCancel, Msg(kHelpCancel));
    }
    if (nextButton_ != nullptr) {
        // PAGE_FINISH is tested before PAGE_PROCEED, and both before PAGE_KEEP_NEXT. With the last
        // flag alone, the caption and its help text stay as they were, so a text set elsewhere
        // survives.
        if ((page.flags & FXQWizardPageInfo::PAGE_FINISH) != 0) {
            nextButton_->setText(Msg(kMsgFinish));
            setHelpEntry(kKeyNext, Msg(kHelpFinish));
        } else if ((page.flags & FXQWizardPageInfo::PAGE_PROCEED) != 0) {
            nextButton_->setText(Msg(kMsgProceed));
            setHelpEntry(kKeyNext, Msg(kHelpProceed));
        } else if ((page.flags & FXQWizardPageInfo::PAGE_KEEP_NEXT) == 0) {
            nextButton_->setText(Msg(kMsgNext));
            setHelpEntry(kKeyNext, Msg(kHelpNext));
        }
    }
    updateBackButton();
}

// Back is possible if this wizard or one of its hosts has history. On the first page of a nested
// wizard the own history is empty, but one page visited in the host is enough to enable the
// button.
void FXQWizardDialog::updateBackButton() {
    if (backButton_ == nullptr) {
        return;
    }
    bool any = false;
    for (FXQWizardDialog* w = this; w != nullptr && !any; w = w->host_) {
        any = !w->history_.empty();
    }
    if (any) {
        backButton_->enable();
    } else {
        backButton_->disable();
    }
}

// Navigation.

int32_t FXQWizardDialog::getNextPage(int32_t id) {
    // Default order: ids count up to the largest one added. With a largest id of 3, step 2 leads
    // to 3 and step 3 to kFinished. Gaps are left to nextExistingPage.
    return id < maxPageId_ ? id + 1 : kFinished;
}

// Normally the newest history entry. From a page that starts a group, Back skips the group's inner
// pages and goes to the nearest entry that is outside a group, starts another group, or is the
// oldest one.
int32_t FXQWizardDialog::getPrevPage(int32_t id) {
    if (history_.empty()) {
        return -1;
    }
    FXQWizardPageInfo* page = id == -1 || id == kFinished ? nullptr : findPage(getPageOfStep(id));
    if (page == nullptr || (page->flags & FXQWizardPageInfo::PAGE_GROUP_START) == 0) {
        return history_.back().requestedId;
    }
    // With history 1, 2 (start), 3, 4 (inside) and the current step 5 starting a new group, 4 and
    // 3 are passed over and 2 is the answer. Returning to the same start, with history 1, 5, 6 and
    // 5 current, passes 6 and 5 and gives 1.
    for (auto entry = history_.rbegin(); entry != history_.rend(); ++entry) {
        const bool inGroup = (entry->flags & FXQWizardPageInfo::PAGE_IN_GROUP) != 0;
        const bool otherStart =
            (entry->flags & FXQWizardPageInfo::PAGE_GROUP_START) != 0 && entry->requestedId != id;
        if (!inGroup || otherStart || std::next(entry) == history_.rend()) {
            return entry->requestedId;
        }
    }
    return history_.back().requestedId;
}

// By default a step is its page's id; an override can put several steps on one page.
int32_t FXQWizardDialog::getPageOfStep(int32_t step) {
    return step;
}

// Walks on from a step until one has a page. With pages 0, 1 and 4, step 2 leads through 3 to 4.
// kFinished and kStopStep pass straight through, and a negative step whose page exists keeps its
// sign, which onCmdNext takes as a refusal.
int32_t FXQWizardDialog::nextExistingPage(int32_t step) {
    for (;;) {
        if (step == kFinished || step == kStopStep) {
            return step;
        }
        // The sign is changed in 64 bits because the smallest 32-bit value has no positive
        // counterpart.
        const int64_t wide = step;
        const int32_t absolute = static_cast<int32_t>(wide < 0 ? -wide : wide);
        if (absolute == kFinished || findPage(getPageOfStep(absolute)) != nullptr) {
            return step;
        }
        const int32_t next = getNextPage(absolute);
        // A hook that answers the step itself would never end the walk.
        if (next == absolute) {
            return kStopStep;
        }
        step = next;
    }
}

// Asks everybody who may object before anything changes. The answer matters to a host wizard:
// kFinished means this wizard is through, a negative value that no step was taken, and 1 that the
// message was dealt with.
int32_t FXQWizardDialog::onCmdNext(FXObject*, FXSelector, void*) {
    if (isNestedActive()) {
        const int32_t answer = active_->handle(this, FXSEL(SEL_COMMAND, ID_NEXT), nullptr);
        // Any other answer means the nested wizard dealt with Next itself. On kFinished this
        // wizard takes over again and carries on to its own next step.
        if (answer != kFinished) {
            return answer;
        }
        active_ = this;
    }
    if (FXQWizardPage* controller = currentController()) {
        // A controller that answers 0 keeps the wizard on its page.
        if (controller->handle(this, FXSEL(SEL_COMMAND, ID_NEXT), nullptr) == 0) {
            return 1;
        }
    }
    ButtonLock lock(this);
    int32_t next = nextExistingPage(getNextPage(current_));
    if (next < 0) {
        return -1;
    }
    for (;;) {
        // Only the outermost wizard finishes here. The last page is left before onFinish runs, and
        // an owned dialog ends its modal run with 1, where onClose gives 0. A nested wizard goes
        // on below and reports kFinished to its host.
        if (next == kFinished && host_ == nullptr) {
            setPage(kFinished);
            onFinish();
            if (ownerless_) {
                return onClose(this, FXSEL(SEL_CLOSE, 0), nullptr);
            }
            getApp()->core()->stopModal(this, 1);
            hide();
            return 1;
        }
        getApp()->beginWaitCursor();
        const int32_t answer = onEnterStep(next);
        getApp()->endWaitCursor();
        if (answer == 0 || answer == kStopStep) {
            return -1;
        }
        if (answer > 0) {
            break;
        }
        // A negative answer redirects: -7 makes step 7 the next candidate, or the next step after
        // it that has a page. The loop then asks the hook about the new step too, and a redirect
        // to kFinished finishes on the following turn.
        const int32_t target = -answer;
        const int32_t found = nextExistingPage(target);
        next = found == kStopStep ? target : found;
    }
    if (current_ != -1 && current_ != kFinished) {
        if (FXQWizardPageInfo* left = currentPage()) {
            // The history keeps a bare copy. The frame and controller may be deleted when the page
            // is left, and the items still belong to the record in pages_.
            FXQWizardPageInfo copy = *left;
            copy.requestedId = current_;
            copy.frame = nullptr;
            copy.controller = nullptr;
            copy.items = nullptr;
            // The anchor is the step that started the group. Leaving steps 1 (plain), 2 (start), 3
            // (inside) and 5 (plain) stores the anchors -1, 2, 2 and -1.
            if ((left->flags & FXQWizardPageInfo::PAGE_GROUP_START) != 0) {
                groupAnchor_ = current_;
            } else if ((left->flags & FXQWizardPageInfo::PAGE_IN_GROUP) == 0) {
                groupAnchor_ = -1;
            }
            copy.anchor = groupAnchor_;
            // The entry must be there before setPage runs, because that is where Back is enabled
            // from the history.
            history_.push_back(copy);
        }
    }
    getApp()->beginWaitCursor();
    setPage(next);
    getApp()->endWaitCursor();
    // current_ is read instead of next because setPage may itself have stepped back from a nested
    // wizard that would not start.
    return current_ == kFinished ? kFinished : 1;
}

// An answer of 0 tells a host that no step back was taken here, so the host goes on with its own
// Back; 1 ends the matter.
int32_t FXQWizardDialog::onCmdBack(FXObject*, FXSelector, void*) {
    if (FXQWizardPage* controller = currentController()) {
        if (controller->handle(this, FXSEL(SEL_COMMAND, ID_BACK), nullptr) == 0) {
            return 1;
        }
    }
    if (isNestedActive() && active_->handle(this, FXSEL(SEL_COMMAND, ID_BACK), nullptr) != 0) {
        return 1;
    }
    ButtonLock lock(this);
    // With nothing to go back to, a nested wizard leaves its page and returns to -1, so the next
    // entry begins again with its first page.
    if (history_.empty()) {
        if (host_ != nullptr && onBackStep(-1)) {
            setPage(-1);
        }
        return 0;
    }
    const int32_t target = getPrevPage(current_);
    // The hook is asked before the history gives anything up: a refused Back leaves the page
    // and its way back as they were.
    if (!onBackStep(target)) {
        return 0;
    }
    // Entries are dropped up to and including the target, since the target becomes the current
    // page again. With history 1, 2, 3, 4 and target 2, only 1 remains.
    while (!history_.empty()) {
        const int32_t left = history_.back().requestedId;
        history_.pop_back();
        if (left == target) {
            break;
        }
    }
    // The anchor returns to the value stored with the entry now on top, as if the dropped steps
    // had not been taken.
    groupAnchor_ = history_.empty() ? -1 : history_.back().anchor;
    // The page being left may have disabled Next; the page returned to starts with it enabled.
    if (nextButton_ != nullptr) {
        nextButton_->enable();
    }
    setPage(target);
    return 1;
}

int32_t FXQWizardDialog::onCmdNextNotify(FXObject* sender, FXSelector selector, void* argument) {
    (void)onCmdNext(sender, selector, argument);
    // The target is read after the step because setPage may have made the new page's controller
    // the target.
    if (getTarget() == nullptr) {
        return 0;
    }
    return getTarget()->handle(this, FXSEL(19, getSelector()), argument) != 0 ? 1 : 0;
}

// The target, normally the page's controller, is asked first, and here a nonzero answer means that
// it took care of the matter. This is the reverse of Next, Back and Cancel, where 0 holds the
// wizard back. After that canClose has to agree.
int32_t FXQWizardDialog::onClose(FXObject*, FXSelector, void*) {
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_CLOSE, getSelector()), nullptr) != 0) {
        return 1;
    }
    if (canClose()) {
        getApp()->core()->stopModal(this, 0);
        hide();
    }
    return 1;
}

int32_t FXQWizardDialog::onCmdCancel(FXObject* sender, FXSelector selector, void* argument) {
    if (FXQWizardPage* controller = currentController()) {
        if (controller->handle(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr) == 0) {
            return 1;
        }
    }
    // A wizard without an owner closes through onClose, so the target and canClose are asked as
    // well.
    if (ownerless_) {
        return onClose(sender, FXSEL(SEL_CLOSE, 0), argument);
    }
    return FXDialogBox::onCmdCancel(sender, selector, argument);
}

int32_t FXQWizardDialog::onCmdHelp(FXObject* sender, FXSelector selector, void* argument) {
    if (isNestedActive()) {
        return active_->handle(sender, selector, argument);
    }
    if (FXQWizardPage* controller = currentController()) {
        if (controller->handle(this, FXSEL(SEL_COMMAND, ID_SHELL_HELP), nullptr) == 0) {
            return 1;
        }
    }
    return FXShell::onCmdShellHelp(sender, selector, argument);
}

int32_t FXQWizardDialog::onCmdGetHelpId(FXObject* sender, FXSelector selector, void* argument) {
    if (isNestedActive()) {
        return active_->handle(sender, selector, argument);
    }
    // The answer is the help id itself, so 0 stands for a page without one and leads to the base
    // class.
    if (FXQWizardPageInfo* page = currentPage(); page != nullptr && page->helpId != 0) {
        return page->helpId;
    }
    return FXShell::onCmdGetShellTopic(sender, selector, argument);
}

// The argument is the string to be filled in; formatPageHeader passes the address of its title.
// Without a controller the answer is 0 and the string stays untouched.
int32_t FXQWizardDialog::onCmdGetTitle(FXObject* sender, FXSelector selector, void* argument) {
    if (isNestedActive()) {
        return active_->handle(sender, selector, argument);
    }
    FXQWizardPage* controller = currentController();
    return controller != nullptr ? controller->handle(this, selector, argument) : 0;
}

int32_t FXQWizardDialog::onCmdGetDescription(FXObject*, FXSelector selector, void* argument) {
    FXQWizardPage* controller = currentController();
    return controller != nullptr ? controller->handle(this, selector, argument) : 0;
}

int32_t FXQWizardDialog::onCmdAbout(FXObject*, FXSelector, void*) {
    onAbout();
    return 1;
}

// The hooks behind the three range handlers receive the current step and not the id of the
// message, so pages shared by several steps can tell them apart.
int32_t FXQWizardDialog::onUpdPageRange(FXObject* sender, FXSelector, void* argument) {
    return onUpdPageControl(sender, current_, argument);
}

int32_t FXQWizardDialog::onCmdPageRange(FXObject* sender, FXSelector, void* argument) {
    return onCmdPageControl(sender, current_, argument);
}

int32_t FXQWizardDialog::onChgPageRange(FXObject* sender, FXSelector, void* argument) {
    return onChgPageControl(sender, current_, argument);
}

// Hooks.

void FXQWizardDialog::onFinish() {}

FXMenuPane* FXQWizardDialog::createWindowMenu(FXWindow* owner, uint32_t options) {
    auto* pane = new FXMenuPane(owner, options);
    (void)new FXMenuCommand(pane, Msg(kMsgAbout), nullptr, this, ID_ABOUT);
    return pane;
}

void FXQWizardDialog::onAbout() {}

int32_t FXQWizardDialog::onUpdPageControl(FXObject*, int32_t, void*) {
    return 1;
}

int32_t FXQWizardDialog::onCmdPageControl(FXObject*, int32_t, void*) {
    return 1;
}

int32_t FXQWizardDialog::onChgPageControl(FXObject*, int32_t, void*) {
    return 1;
}

// A positive answer lets the step be entered, 0 or kStopStep keeps the current page, and a
// negative one names another step to try, as -7 does for step 7.
int32_t FXQWizardDialog::onEnterStep(int32_t) {
    return 1;
}

// Called before the history is touched; the argument is the step to return to, or -1 when a nested
// wizard is about to be left backwards.
bool FXQWizardDialog::onBackStep(int32_t) {
    return true;
}

void FXQWizardDialog::onStepShown(int32_t) {}
void FXQWizardDialog::onStepHidden(int32_t) {}
void FXQWizardDialog::onPageShown(int32_t) {}

bool FXQWizardDialog::canClose() {
    return true;
}

bool FXQWizardDialog::hasHostDialog() {
    return host_ != nullptr;
}

// The window.

void FXQWizardDialog::create() {
    // A nested wizard has no window of its own on screen; its pages appear in the host's panels.
    if (host_ != nullptr) {
        return;
    }
    if (!started_) {
        // The captions are measured with the buttons' font, which must be ready for that.
        if (auto* font = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())) {
            font->create();
        }
        // Every navigation button gets the width of the widest caption any of them can show.
        int32_t width = kMinButtonWidth;
        // The trial buttons get the same parent as Next; if there is no Next button, the dialog
        // serves.
        FXComposite* scratchParent =
            nextButton_ != nullptr ? static_cast<FXComposite*>(nextButton_->getParent()) : this;
        for (uint32_t caption : {kMsgCancel, kMsgNext, kMsgBack, kMsgProceed, kMsgFinish}) {
            auto* scratch = new FXButton(scratchParent, Msg(caption), nullptr, nullptr, 0,
                                         kButtonOptions, 0, 0, 0, 0, 2, 2, 2, 2);
            // Ten is added to the widest caption. A default width of 85 gives 95, while captions
            // of up to 60 leave the minimum of 70 in force.
            width = std::max(width, scratch->getDefaultWidth() + 10);
            // The trial button is deleted before the dialog is created, so it takes no part in the
            // layout of the bar.
            delete scratch;
        }
        for (FXQWizardButton* button : {cancelButton_, nextButton_, backButton_, helpButton_}) {
            if (button != nullptr) {
                button->setWidth(width);
            }
        }
    }
    // The window has to exist before the first Next, because setPage creates page frames and sets
    // the focus only where the windows are created.
    FXDialogBox::create();
    if (!started_) {
        // Set before the message goes out, so a create() called while the first page is built does
        // not send a second Next.
        started_ = true;
        (void)handle(this, FXSEL(SEL_COMMAND, ID_NEXT), nullptr);
    }
    recalc();
}

// Leaves the current page the ordinary way, then deals with the pages that PAGE_KEEP left
// standing. The controllers and frames that remain lose their windows but not their objects; those
// are deleted in releasePages.
void FXQWizardDialog::destroyPages() {
    if (current_ != kFinished) {
        setPage(kFinished);
    }
    for (FXQWizardPageInfo& page : pages_) {
        if (page.controller != nullptr) {
            (void)page.controller->handle(this, FXSEL(SEL_COMMAND, ID_PAGE_DESTROY), nullptr);
        }
        if (page.frame != nullptr) {
            page.frame->destroy();
        }
        if (page.kind == FXQWizardPageInfo::PAGE_WIZARD && FXObject::isLive(page.wizard)) {
            page.wizard->destroyPages();
        }
    }
}

void FXQWizardDialog::destroy() {
    // A nested wizard is skipped because its host's destroyPages reaches it. The pages go before
    // the base class takes down the window, so their handlers still find it.
    if (host_ == nullptr && isCreated()) {
        destroyPages();
    }
    FXDialogBox::destroy();
}

void FXQWizardDialog::show() {
    if (host_ != nullptr) {
        host_->show();
        return;
    }
    FXDialogBox::show();
}

// Forwarded from host to host up to the outermost wizard, which owns the only window; show and
// showPlacement work alike.
void FXQWizardDialog::hide() {
    if (host_ != nullptr) {
        host_->hide();
        return;
    }
    FXDialogBox::hide();
}

void FXQWizardDialog::showPlacement(int32_t placement) {
    if (host_ != nullptr) {
        host_->showPlacement(placement);
        return;
    }
    FXDialogBox::showPlacement(placement);
}

void FXQWizardDialog::applyDecorations() {
    if (host_ != nullptr) {
        return;
    }
    FXDialogBox::applyDecorations();
}

// The height makes no difference: the answer is the fixed minimum that build sets.
int32_t FXQWizardDialog::getWidthForHeight(int32_t) {
    return minWidth_;
}

int32_t FXQWizardDialog::getMinimumHeight() {
    return minHeight_;
}

// The help table is kept by the outermost wizard, where the buttons live, so entries made by a
// nested wizard travel up to it.
void FXQWizardDialog::addHelpEntry(int32_t key, FXWindow* window, const FXString& text) {
    if (host_ != nullptr) {
        host_->addHelpEntry(key, window, text);
        return;
    }
    FXDialogBox::addHelpEntry(key, window, text);
}

void FXQWizardDialog::setHelpEntry(int32_t key, const FXString& text) {
    if (host_ != nullptr) {
        host_->setHelpEntry(key, text);
        return;
    }
    FXDialogBox::setHelpEntry(key, text);
}

FXString FXQWizardDialog::getHelpText(FXWindow* window) {
    if (host_ != nullptr) {
        return host_->getHelpText(window);
    }
    return FXDialogBox::getHelpText(window);
}
