/*
 * Builds a wizard page from data: a chain of items, each holding a list of sub-items, is turned
 * into toolkit windows and tied to the caller's variables. An item makes the container
 * (createFrame), and its sub-items make the controls inside (createLabel, then createControl in
 * the window that createLabel returned). Values pass through untyped pointers: update() writes the
 * variables into the controls, and the event methods read a control back into its variable and
 * report whether it changed. Windows exist only for part of an item's life, so the methods here
 * test their window pointers, and deactivate() drops them while items and values stay.
 */
#include "widgetlib/wizard/fxq_wizard_items.h"

#include <algorithm>
#include <climits>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/widgets/fx_group_box.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/widgets/fx_scroll_window.h"
#include "toolkit/widgets/fx_spinner.h"
#include "toolkit/widgets/fx_switcher.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/widgets/fxq_follow_box.h"
#include "widgetlib/widgets/fxq_sizer.h"

namespace {

// Composites start hidden in this toolkit; the parts built here are part of the page at once.
template <class Window>
Window* Shown(Window* window) {
    window->show();
    return window;
}

// The caption label (with a hot key) and the caption view (markup).
constexpr uint32_t kCaptionLabelOptions = 0x8401;
constexpr uint32_t kCaptionViewOptions = 0x340401;
// The label of a sub-item's row.
constexpr uint32_t kRowLabelOptions = 0x8000;
// The slider's column, its scale row and the scale's labels.
constexpr uint32_t kSliderColumnOptions = 0xC00;
constexpr uint32_t kSliderScaleOptions = 0x8400;
constexpr uint32_t kSliderScaleLabelOptions = 0x20400;
// The description's text view and the text view's own layout.
constexpr uint32_t kDescriptionViewOptions = 0x318C00;
constexpr uint32_t kFrameBits = 0x3000;
constexpr uint32_t kViewFill = 0xC00;
// What the frame around a framed text view takes from the view's options beside kFrameBits; higher
// bits reach the view alone.
constexpr uint32_t kLayoutHintBits = 0xFFF;
// Catalog number of the description's group title.
constexpr uint32_t kDescriptionTitle = 463;

// The font reference holds the pointer as a number, so an unset one comes out as null and the
// caller has to test for it.
FXFont* NormalFont(FXApp* app) {
    return reinterpret_cast<FXFont*>(app->getNormalFont().value());
}

// The control answers by writing through the pointer it is sent. One that does not handle the
// message leaves the 0, which the caller cannot tell from a real 0.
int32_t ReadInt(FXWindow* control, FXObject* asker) {
    int32_t value = 0;
    (void)control->handle(asker, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    return value;
}

}  // namespace

// Items.

FXQWizardBaseItem::FXQWizardBaseItem(FXQWizardBaseItem* previous, void* value,
                                     const FXString& caption)
    : value_(value), caption_(caption) {
    // The new item goes directly behind the given one, not at the chain's end: with A, C in the
    // chain, a B made with A as previous gives A, B, C. With null the item joins no chain.
    if (previous != nullptr) {
        next_ = previous->next_;
        previous->next_ = this;
    }
}

// The item owns its sub-items, so they must come from new and belong to one item only. The items
// behind it in the chain are not deleted.
FXQWizardBaseItem::~FXQWizardBaseItem() {
    FXQWizardBaseSubitem* sub = first_;
    while (sub != nullptr) {
        // Read before the delete, since the link lives in the object that goes away.
        FXQWizardBaseSubitem* next = sub->next();
        delete sub;
        sub = next;
    }
}

// Makes at most one of the two caption windows; both pointers are reset first, so an empty caption
// leaves both null.
void FXQWizardBaseItem::createLabel(FXComposite* parent) {
    captionLabel_ = nullptr;
    captionView_ = nullptr;
    if (caption_.empty()) {
        return;
    }
    // Any ampersand picks the label: "&Name" and "A & B" both go there, while "<b>Name</b>" goes
    // to the view. Markup that is to be rendered must therefore hold no ampersand.
    if (caption_.find(u'&') >= 0) {
        captionLabel_ =
            new FXLabel(parent, caption_, nullptr, kCaptionLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
        return;
    }
    captionView_ = Shown(new FXQTextView(parent, nullptr, 0, kCaptionViewOptions));
    (void)captionView_->setText(caption_);
}

void FXQWizardBaseItem::finishFrame(FXComposite*) {}

// Fills the controls from the variables, so it has its effect only once the controls have been
// made.
void FXQWizardBaseItem::activate() {
    update();
}

// Drops the window pointers without deleting any window. Variables keep what was read into them,
// and the frame and controls have to be made anew before values can be shown again.
void FXQWizardBaseItem::deactivate() {
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        sub->forgetControl();
    }
    captionLabel_ = nullptr;
    captionView_ = nullptr;
    container_ = nullptr;
}

void FXQWizardBaseItem::enable() {
    if (container_ != nullptr && !container_->isEnabled()) {
        container_->enable();
    }
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        sub->enable();
    }
}

// Like enable(), it can be called before the frame exists: a missing container is skipped, and the
// sub-items skip a missing control in the same way.
void FXQWizardBaseItem::disable() {
    if (container_ != nullptr && container_->isEnabled()) {
        container_->disable();
    }
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        sub->disable();
    }
}

// Stops at the first sub-item that refuses, so the ones behind it are not asked. An item without
// sub-items is valid.
bool FXQWizardBaseItem::validate() {
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        if (!sub->validate()) {
            return false;
        }
    }
    return true;
}

// The position tells which control sent the event; the event's data is not used, as the value is
// asked from the control itself. False means an unknown position, a sub-item without a variable,
// or a value that is the same as before.
bool FXQWizardBaseItem::onChanged(int32_t position, void*) {
    FXQWizardBaseSubitem* sub = findSubitem(position);
    return sub != nullptr && sub->readValue(sub->value());
}

bool FXQWizardBaseItem::onCommand(int32_t position, void* data) {
    return onChanged(position, data);
}

bool FXQWizardBaseItem::onSelected(int32_t position, void* data) {
    return onChanged(position, data);
}

// A radio button that loses its mark also ends here: its readValue() finds the control's value is
// not 1 and returns false, so the variable is left to the button that gained the mark.
bool FXQWizardBaseItem::onDeselected(int32_t position, void* data) {
    return onChanged(position, data);
}

void FXQWizardBaseItem::update() {
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        sub->refresh();
    }
}

// Appends, so sub-items are updated and validated in the order they were added. The link is
// cleared first, which means a sub-item already in a list would cut that list off behind itself;
// add each one once.
void FXQWizardBaseItem::addSubitem(FXQWizardBaseSubitem* subitem) {
    if (subitem == nullptr) {
        return;
    }
    subitem->setNext(nullptr);
    if (last_ == nullptr) {
        first_ = subitem;
    } else {
        last_->setNext(subitem);
    }
    last_ = subitem;
}

void FXQWizardBaseItem::setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    padLeft_ = left;
    padRight_ = right;
    padTop_ = top;
    padBottom_ = bottom;
}

// The vertical spacing comes first here, whereas the frame constructors take the horizontal one
// first. setSpacing(10, 4) means 10 between rows and 4 between columns.
void FXQWizardBaseItem::setSpacing(int32_t vertical, int32_t horizontal) {
    vSpacing_ = vertical;
    hSpacing_ = horizontal;
}

// If two sub-items share a position, the one added first is found and the other cannot be reached
// by events.
FXQWizardBaseSubitem* FXQWizardBaseItem::findSubitem(int32_t position) const {
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        if (sub->position() == position) {
            return sub;
        }
    }
    return nullptr;
}

// A container of the frame class with the item's options, paddings and spacings.
template <class Frame>
FXComposite* FXQWizardBaseItem::pack(FXComposite* parent) {
    // The frame class must accept this exact argument list, with hSpacing before vSpacing.
    container_ = Shown(new Frame(parent, options_, 0, 0, 0, 0, padLeft_, padRight_, padTop_,
                                 padBottom_, hSpacing_, vSpacing_));
    return container_;
}

FXQWizardHorizontalItem::FXQWizardHorizontalItem(FXQWizardBaseItem* previous, void* value,
                                                 const FXString& caption)
    : FXQWizardBaseItem(previous, value, caption) {
    options_ = 0x8C29;
}

FXComposite* FXQWizardHorizontalItem::createFrame(FXComposite* parent) {
    return pack<FXHorizontalFrame>(parent);
}

FXQWizardVerticalItem::FXQWizardVerticalItem(FXQWizardBaseItem* previous, void* value,
                                             const FXString& caption)
    : FXQWizardBaseItem(previous, value, caption) {
    options_ = 0xC2B;
}

FXComposite* FXQWizardVerticalItem::createFrame(FXComposite* parent) {
    return pack<FXVerticalFrame>(parent);
}

FXQWizardSwitcher::FXQWizardSwitcher(FXQWizardBaseItem* previous, void* value,
                                     const FXString& caption)
    : FXQWizardBaseItem(previous, value, caption) {
    options_ = 0xC2B;
}

// The switcher's constructor takes paddings but no spacings, so setSpacing() has no effect on this
// item.
FXComposite* FXQWizardSwitcher::createFrame(FXComposite* parent) {
    container_ = Shown(
        new FXSwitcher(parent, options_, 0, 0, 0, 0, padLeft_, padRight_, padTop_, padBottom_));
    return container_;
}

FXQWizardScrollItem::FXQWizardScrollItem(FXQWizardBaseItem* previous, void* value,
                                         const FXString& caption)
    : FXQWizardBaseItem(previous, value, caption) {
    options_ = 0x18C2B;
}

FXComposite* FXQWizardScrollItem::createFrame(FXComposite* parent) {
    // The paddings and spacings belong to this outer column, not to the scrolled content. What
    // createFrame returns is the scroll window inside it, so the controls land there.
    auto* column = Shown(new FXVerticalFrame(parent, 0x3C03, 0, 0, 0, 0, padLeft_, padRight_,
                                             padTop_, padBottom_, hSpacing_, vSpacing_));
    auto* scroll = Shown(new FXScrollWindow(column, options_));
    if (FXFont* font = NormalFont(parent->getApp())) {
        // One step of the scroll bar moves by a line of text. The lower bound of 1 keeps a font
        // height of 0 from making a step that does not move.
        scroll->verticalScrollBar()->setLine(std::max(1, font->getFontHeight()));
    }
    container_ = scroll;
    return container_;
}

FXQWizardMatrixItem::FXQWizardMatrixItem(FXQWizardBaseItem* previous, void* value,
                                         const FXString& caption, int32_t count)
    : FXQWizardBaseItem(previous, value, caption), count_(count) {
    options_ = 0x20C29;
}

FXComposite* FXQWizardMatrixItem::createFrame(FXComposite* parent) {
    container_ = Shown(new FXMatrix(parent, count_, options_, 0, 0, 0, 0, padLeft_, padRight_,
                                    padTop_, padBottom_, hSpacing_, vSpacing_));
    return container_;
}

FXQWizardChooseItem::FXQWizardChooseItem(FXQWizardBaseItem* previous, void* value,
                                         const FXString& caption)
    : FXQWizardBaseItem(previous, value, caption) {
    options_ = 0x401;
    // Left 30, right 20, top and bottom 10. The vertical spacing of 10 set next serves mainly as a
    // switch, since finishFrame() replaces any value but 0.
    setPadding(30, 20, 10, 10);
    setSpacing(10, 4);
}

FXComposite* FXQWizardChooseItem::createFrame(FXComposite* parent) {
    return pack<FXVerticalFrame>(parent);
}

// Spreads the choices over a fixed height, so it must run after the last addSubitem(). Setting the
// vertical spacing to 0 beforehand keeps the rows tight.
void FXQWizardChooseItem::finishFrame(FXComposite* container) {
    auto* packer = dynamic_cast<FXPacker*>(container);
    if (packer == nullptr || vSpacing_ == 0) {
        return;
    }
    int32_t count = 0;
    for (FXQWizardBaseSubitem* sub = first_; sub != nullptr; sub = sub->next()) {
        ++count;
    }
    // Two sub-items get 45 / 3 = 15, four get 45 / 5 = 9, and from 45 on the division gives 0. The
    // added 1 also prevents a division by zero for an empty item.
    packer->setVSpacing(45 / (count + 1));
}

FXQWizardItemsPacker::FXQWizardItemsPacker(FXQWizardBaseItem* previous, int32_t kind,
                                           uint32_t options, int32_t count, int32_t x, int32_t y,
                                           int32_t w, int32_t h, int32_t padLeft, int32_t padRight,
                                           int32_t padTop, int32_t padBottom, int32_t hSpacing,
                                           int32_t vSpacing)
    : FXQWizardBaseItem(previous, nullptr, FXString()), count_(count), x_(x), y_(y), w_(w), h_(h) {
    kind_ = kind;
    options_ = options;
    setPadding(padLeft, padRight, padTop, padBottom);
    // The order is swapped on purpose: this constructor takes the horizontal spacing first,
    // setSpacing() the vertical one.
    setSpacing(vSpacing, hSpacing);
}

FXComposite* FXQWizardItemsPacker::createFrame(FXComposite* parent) {
    // Only the scroll kind sets this again; activate() tells by it whether there is a scroll bar
    // to adjust.
    scroll_ = nullptr;
    switch (kind_) {
        case KIND_HORIZONTAL:
            container_ =
                Shown(new FXHorizontalFrame(parent, options_, x_, y_, w_, h_, padLeft_, padRight_,
                                            padTop_, padBottom_, hSpacing_, vSpacing_));
            break;
        case KIND_VERTICAL:
            container_ =
                Shown(new FXVerticalFrame(parent, options_, x_, y_, w_, h_, padLeft_, padRight_,
                                          padTop_, padBottom_, hSpacing_, vSpacing_));
            break;
        case KIND_MATRIX:
            container_ = Shown(new FXMatrix(parent, count_, options_, x_, y_, w_, h_, padLeft_,
                                            padRight_, padTop_, padBottom_, hSpacing_, vSpacing_));
            break;
        case KIND_SCROLL: {
            auto* scroll = Shown(new FXScrollWindow(parent, options_, x_, y_, w_, h_));
            scroll_ = scroll;
            // Here the column sits inside the scroll window and is the container, so the children
            // are scrolled together with their paddings. The position and size went to the scroll
            // window, hence the zeros.
            container_ = Shown(new FXVerticalFrame(scroll, 0xC00, 0, 0, 0, 0, padLeft_, padRight_,
                                                   padTop_, padBottom_, hSpacing_, vSpacing_));
            break;
        }
        default:
            // An unknown kind yields no container, and the caller receives null.
            container_ = nullptr;
            break;
    }
    return container_;
}

// The scrolled column steps by its smallest child.
void FXQWizardItemsPacker::activate() {
    // The values are written first, so the heights measured below are those of the filled
    // controls.
    FXQWizardBaseItem::activate();
    auto* scroll = dynamic_cast<FXScrollWindow*>(scroll_);
    if (scroll == nullptr || container_ == nullptr) {
        return;
    }
    // INT_MAX stands for "no child seen", in which case the bar keeps its step. Children of 24 and
    // 18 give a step of 18; a child of height 0 gives 1.
    int32_t step = INT_MAX;
    for (FXWindow* child = container_->getFirst(); child != nullptr; child = child->getNext()) {
        step = std::min(step, child->getDefaultHeight());
    }
    if (step != INT_MAX) {
        scroll->verticalScrollBar()->setLine(std::max(1, step));
    }
}

// Sub-items.

FXQWizardBaseSubitem::FXQWizardBaseSubitem(int32_t position, const FXString& label,
                                           const FXString& name, uint32_t options, void* value)
    : position_(position), label_(label), name_(name), options_(options), value_(value) {}

FXQWizardBaseSubitem::~FXQWizardBaseSubitem() = default;

// Returns the window in which the control has to be made: a new row already holding the label, or
// the parent itself if there is no label. Making the control in the parent regardless would put it
// outside the label's row.
FXComposite* FXQWizardBaseSubitem::createLabel(FXComposite* parent) {
    if (label_.empty()) {
        return parent;
    }
    auto* row = Shown(new FXHorizontalFrame(parent, rowOptions_, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    (void)new FXLabel(row, label_, nullptr, kRowLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    return row;
}

// A hook for sub-items that keep window pointers besides control_; they clear them here.
void FXQWizardBaseSubitem::release() {}

// Sub-items that only display something inherit this and so never report a change.
bool FXQWizardBaseSubitem::readValue(void*) {
    return false;
}

void FXQWizardBaseSubitem::writeValue() {}

void FXQWizardBaseSubitem::refresh() {
    writeValue();
}

void FXQWizardBaseSubitem::enable() {
    if (control_ != nullptr && !control_->isEnabled()) {
        control_->enable();
    }
}

void FXQWizardBaseSubitem::disable() {
    if (control_ != nullptr && control_->isEnabled()) {
        control_->disable();
    }
}

bool FXQWizardBaseSubitem::validate() {
    return true;
}

FXString FXQWizardBaseSubitem::getName() const {
    return name_;
}

// The item's value is ignored here; the radio button's override compares it with its position.
bool FXQWizardBaseSubitem::isInitial(void*) {
    return initial_;
}

FXQWizardChoose::FXQWizardChoose(int32_t position, const FXString& label, const FXString& name,
                                 uint32_t options, void* value)
    : FXQWizardBaseSubitem(position, label, name, options, value) {}

// Makes no control, so control_ is not set and reading or writing does nothing unless a derived
// class builds one.
void FXQWizardChoose::createControl(FXComposite*, FXObject*, uint32_t) {}

// The pointer must lead to an int32_t. With 3 in the variable and 5 in the control, the first call
// stores 5 and returns true, and a second one returns false.
bool FXQWizardChoose::readValue(void* value) {
    if (control_ == nullptr || value == nullptr) {
        return false;
    }
    const int32_t read = ReadInt(control_, nullptr);
    auto* variable = static_cast<int32_t*>(value);
    if (*variable == read) {
        return false;
    }
    *variable = read;
    return true;
}

void FXQWizardChoose::writeValue() {
    if (control_ == nullptr || value_ == nullptr) {
        return;
    }
    // The control is given the address of a copy, so its handler cannot alter the caller's
    // variable.
    int32_t value = *static_cast<int32_t*>(value_);
    (void)control_->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
}

// The button draws the label itself, so no row with a separate label is made.
FXComposite* FXQWizardCheck::createLabel(FXComposite* parent) {
    return parent;
}

void FXQWizardCheck::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ = new FXCheckButton(parent, label_, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2);
}

FXComposite* FXQWizardRadio::createLabel(FXComposite* parent) {
    return parent;
}

void FXQWizardRadio::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ = new FXRadioButton(parent, label_, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2);
}

// The buttons of a group share one variable, which holds the position of the chosen one. If it
// holds 0 and the button at position 2 is marked, that button stores 2 and returns true; an
// unmarked button leaves the variable alone.
bool FXQWizardRadio::readValue(void* value) {
    if (control_ == nullptr || value == nullptr) {
        return false;
    }
    auto* variable = static_cast<int32_t*>(value);
    if (ReadInt(control_, nullptr) != 1 || *variable == position_) {
        return false;
    }
    *variable = position_;
    return true;
}

// Each button compares the shared variable with its own position, so refreshing the whole group
// marks the chosen one and unmarks the others.
void FXQWizardRadio::writeValue() {
    if (control_ == nullptr || value_ == nullptr) {
        return;
    }
    const bool chosen = *static_cast<int32_t*>(value_) == position_;
    (void)control_->handle(nullptr, FXSEL(SEL_COMMAND, chosen ? ID_CHECK : ID_UNCHECK), nullptr);
}

bool FXQWizardRadio::isInitial(void* itemValue) {
    if (FXQWizardBaseSubitem::isInitial(itemValue)) {
        return true;
    }
    // The sub-item's own variable goes before the item's. With neither, only the flag tested above
    // can make the button initial.
    void* variable = value_ != nullptr ? value_ : itemValue;
    return variable != nullptr && *static_cast<int32_t*>(variable) == position_;
}

// The third number depends on the control: the slider takes it as its increment and the spinner as
// its width in columns. The progress bar and the follow box use only the high bound, as their
// total, and the sizer uses none of the three.
FXQWizardRangeChoose::FXQWizardRangeChoose(int32_t position, const FXString& label,
                                           const FXString& name, uint32_t options, void* value,
                                           int32_t low, int32_t high, int32_t third)
    : FXQWizardChoose(position, label, name, options, value),
      low_(low),
      high_(high),
      third_(third) {}

void FXQWizardSlider::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    auto* column =
        Shown(new FXVerticalFrame(parent, kSliderColumnOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    auto* slider = new FXSlider(column, target, id, options_);
    slider->setRange(low_, high_);
    // Zero or less keeps the slider's own increment.
    if (third_ > 0) {
        slider->setIncrement(third_);
    }
    if ((options_ & SLIDER_NO_SCALE) == 0) {
        auto* scale = Shown(
            new FXHorizontalFrame(column, kSliderScaleOptions, 0, 0, 0, 0, 2, 2, 0, 20, 4, 4));
        // Both ends are included: 1 to 5 makes five labels. Each number is a window of its own, so
        // a range of 0 to 100 would make 101 of them; SLIDER_NO_SCALE leaves the scale out.
        for (int32_t n = low_; n <= high_; ++n) {
            FXString number;
            (void)number.format(u"%d", n);
            (void)new FXLabel(scale, number, nullptr, kSliderScaleLabelOptions, 0, 0, 0, 0, 2, 2, 2,
                              2);
        }
    }
    // The slider, not the column around it, is the control, because it is the one that answers the
    // value messages.
    control_ = slider;
}

void FXQWizardSizer::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ = new FXQSizer(parent, target, id, options_);
}

void FXQWizardSpinner::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    auto* spinner =
        Shown(new FXSpinner(parent, third_, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2));
    // The range is set while the control is being made, before update() writes the variable's
    // value into it.
    spinner->setRange(low_, high_);
    control_ = spinner;
}

void FXQWizardProgressBar::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    auto* bar = new FXProgressBar(parent, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2);
    // A total of zero or less keeps the bar's own. The test also stops a negative bound from
    // turning into a huge unsigned one: -1 would become 4294967295.
    if (high_ > 0) {
        bar->setTotal(static_cast<uint32_t>(high_));
    }
    control_ = bar;
}

void FXQWizardFollowBox::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    auto* box = new FXQFollowBox(parent, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2);
    if (high_ > 0) {
        box->setTotal(static_cast<uint64_t>(high_));
    }
    control_ = box;
}

FXQWizardTextField::FXQWizardTextField(FXString* value, int32_t columns, const FXString& label,
                                       uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, label, FXString(), options, value), columns_(columns) {}

void FXQWizardTextField::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ = new FXTextField(parent, columns_, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2);
}

// The variable here is an FXString, not a number, so the pointer given to the constructor must
// stay valid while the field is in use. The cast yields null for a missing control too, so one
// test covers both.
bool FXQWizardTextField::readValue(void* value) {
    auto* field = dynamic_cast<FXTextField*>(control_);
    if (field == nullptr || value == nullptr) {
        return false;
    }
    const FXString text = field->getText();
    auto* variable = static_cast<FXString*>(value);
    if (*variable == text) {
        return false;
    }
    *variable = text;
    return true;
}

void FXQWizardTextField::writeValue() {
    auto* field = dynamic_cast<FXTextField*>(control_);
    if (field == nullptr || value_ == nullptr) {
        return;
    }
    const FXString& text = *static_cast<FXString*>(value_);
    // Equal text is not set again, so a refresh leaves an up-to-date field untouched.
    if (field->getText() != text) {
        field->setText(text);
    }
}

// The text is stored as the name, with an empty label; as a label it would make createLabel() add
// a row with the text in it, beside the one made in createControl().
FXQWizardStatic::FXQWizardStatic(const FXString& text, FXIcon* icon, uint32_t options,
                                 FXColor textColor, FXColor backColor)
    : FXQWizardBaseSubitem(kAutoPosition, FXString(), text, options, nullptr),
      icon_(icon),
      textColor_(textColor),
      backColor_(backColor) {}

void FXQWizardStatic::createControl(FXComposite* parent, FXObject*, uint32_t) {
    auto* label = new FXLabel(parent, name_, icon_, options_, 0, 0, 0, 0, 2, 2, 2, 2);
    // kDefaultColor means "leave the label's own colour", so that value itself cannot be asked for
    // as a colour.
    if (textColor_ != kDefaultColor) {
        label->setTextColor(FXResourceRef(textColor_));
    }
    if (backColor_ != kDefaultColor) {
        label->setBackColor(backColor_);
    }
    control_ = label;
}

// The value points to the variable in which the linked choices keep the chosen position; this
// sub-item reads it and never changes it.
FXQWizardDescription::FXQWizardDescription(FXQWizardBaseItem* linked, void* value, uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, FXString(), FXString(), options, value),
      linked_(linked) {}

void FXQWizardDescription::createControl(FXComposite* parent, FXObject*, uint32_t) {
    auto* group = Shown(new FXGroupBox(parent, FXString(catalog_message(kDescriptionTitle)),
                                       options_, 0, 0, 0, 0, 4, 0, 0, 0, 4, 4));
    view_ = Shown(new FXQTextView(group, nullptr, 0, kDescriptionViewOptions));
    view_->setBackColor(parent->getApp()->getBaseColor());
    control_ = group;
}

// Shows the name of the chosen sub-item. The search covers the linked item and the items chained
// behind it, and the first match wins: with 2 in the variable, the first sub-item at position 2
// supplies the text. If none matches, the view keeps its former text. The text follows a new
// choice only when this sub-item is refreshed.
void FXQWizardDescription::writeValue() {
    if (control_ == nullptr || view_ == nullptr || value_ == nullptr) {
        return;
    }
    const int32_t chosen = *static_cast<int32_t*>(value_);
    for (FXQWizardBaseItem* item = linked_; item != nullptr; item = item->next()) {
        for (FXQWizardBaseSubitem* sub = item->firstSubitem(); sub != nullptr; sub = sub->next()) {
            if (sub->position() == chosen) {
                (void)view_->setText(sub->getName());
                return;
            }
        }
    }
}

FXQWizardTextView::FXQWizardTextView(const FXString& markup, uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, FXString(), FXString(), options, nullptr),
      markup_(markup) {}

// The variable is copied at once, so the view has its text as soon as it is made, and writeValue()
// fetches later changes. The form with fixed markup has no source, and there writeValue() does
// nothing.
FXQWizardTextView::FXQWizardTextView(FXString* value, uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, FXString(), FXString(), options, value), source_(value) {
    if (source_ != nullptr) {
        markup_ = *source_;
    }
}

void FXQWizardTextView::createControl(FXComposite* parent, FXObject*, uint32_t) {
    FXWindow* outer = nullptr;
    if ((options_ & kFrameBits) != 0) {
        auto* frame = Shown(new FXVerticalFrame(parent, (options_ & (kFrameBits | kLayoutHintBits)),
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        // The frame receives both frame bits as they are set, while the view inside loses 0x1000
        // but keeps 0x2000, and gains kViewFill.
        view_ = Shown(new FXQTextView(frame, nullptr, 0, (options_ & ~0x1000u) | kViewFill));
        outer = frame;
    } else {
        view_ = Shown(new FXQTextView(parent, nullptr, 0, options_));
        outer = view_;
    }
    (void)view_->setText(markup_);
    // With a frame, enabling and disabling act on the frame; the text always goes through view_.
    control_ = outer;
}

void FXQWizardTextView::writeValue() {
    if (source_ == nullptr || view_ == nullptr || control_ == nullptr) {
        return;
    }
    // The copy is renewed along with the view, because setText() compares with it to decide
    // whether anything has to be done.
    markup_ = *source_;
    (void)view_->setText(markup_);
}

void FXQWizardTextView::release() {
    view_ = nullptr;
}

// May be called before the view exists: the text is kept, and createControl() puts it in. If the
// sub-item has a source variable, the next writeValue() replaces this text with the variable's.
void FXQWizardTextView::setText(const FXString& markup) {
    if (markup == markup_) {
        return;
    }
    markup_ = markup;
    if (view_ != nullptr && control_ != nullptr) {
        (void)view_->setText(markup_);
    }
}
