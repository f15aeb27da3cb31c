/*
 * Joins a text field, a menu button and a list in a popup pane into one control. The field holds
 * the text and the list holds the items and the current index; the item methods keep the two in
 * step. The parts send their messages to the combo box under ids of their own, and the handlers
 * pass them on to handle() with id 0, where onChanged() and onCommand() report to the target. The
 * pane needs separate calls for create, detach, destroy and delete.
 */
#include "toolkit/widgets/fx_combo_box.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/stream/fx_object_save.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_frame_bands.h"
#include "toolkit/window/fx_popup.h"

namespace {

// Entries with id 0 take the combo box's own messages, and those with an ID_COMBO_ id take
// messages from its parts. The value messages go to the text field unchanged.
const FXMapEntry FXComboBoxMap[] = {
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXComboBox::onFocusUp),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXComboBox::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXComboBox::onFocusSelf),
    FXMAPFUNC(SEL_CHANGED, 0, FXComboBox::onChanged),
    FXMAPFUNC(SEL_COMMAND, 0, FXComboBox::onCommand),
    FXMAPFUNC(SEL_COMMAND, ID_POST, FXComboBox::onCmdPost),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXComboBox::onCmdUnpost),
    FXMAPFUNC(SEL_UPDATE, ID_COMBO_TEXT, FXComboBox::onUpdFmText),
    FXMAPFUNC(SEL_CLICKED, ID_COMBO_LIST, FXComboBox::onListClicked),
    FXMAPFUNC(SEL_CHANGED, ID_COMBO_LIST, FXComboBox::onListChanged),
    FXMAPFUNC(SEL_LEAVE, ID_COMBO_LIST, FXComboBox::onListLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, ID_COMBO_TEXT, FXComboBox::onTextButton),
    FXMAPFUNC(SEL_CHANGED, ID_COMBO_TEXT, FXComboBox::onTextChanged),
    FXMAPFUNC(SEL_COMMAND, ID_COMBO_TEXT, FXComboBox::onTextCommand),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, 21, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, 26, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_COMMAND, 27, FXComboBox::onFwdToText),
    FXMAPFUNC(SEL_KEY_PRESS, ID_COMBO_BUTTON, FXComboBox::onButtonKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_COMBO_BUTTON, FXComboBox::onButtonKeyRelease),
};

// Message arguments are void*, so the const is cast away; the pointer is good only as long as the
// string lives and is left unchanged.
void* Units(const FXString& text) {
    return const_cast<char16_t*>(text.text());
}

}  // namespace

FXIMPLEMENT(FXComboBox, FXPacker, FXComboBoxMap, ARRAYNUMBER(FXComboBoxMap))

FXComboBox::FXComboBox() = default;

// The padding goes to the text field, while the packer itself gets none. The pane has to exist
// before the list, which is its child, and before the button, which pops it up.
FXComboBox::FXComboBox(FXComposite* parent, int32_t columns, int32_t visibleRows, FXObject* target,
                       uint32_t selector, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                       int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, 0, 0, 0, 0, 0, 0) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    setTarget(target);
    setSelector(selector);
    uint32_t fieldOptions = 0;
    // A static combo box lets the user pick but not type.
    if ((options & COMBOBOX_STATIC) != 0) {
        fieldOptions |= TEXTFIELD_NOSELECT | TEXTFIELD_READONLY;
    }
    if ((options & COMBOBOX_KEEP_FOCUS) != 0) {
        fieldOptions |= TEXTFIELD_NOFOCUS;
    }
    field = new FXTextField(this, columns, this, ID_COMBO_TEXT, fieldOptions, 0, 0, 0, 0, padleft,
                            padright, padtop, padbottom);
    pane = new FXPopup(this, FRAME_LINE);
    list = new FXList(pane, visibleRows, this, ID_COMBO_LIST, 0xA10C00);
    if ((options & COMBOBOX_STATIC) != 0) {
        list->setScrollStyle(HSCROLLING_OFF);
    }
    button = new FXMenuButton(this, FXString(), nullptr, pane,
                              PULLDOWN_THEMED | PULLDOWN_ATTACH_FAR | FRAME_RAISED);
    button->setTarget(this);
    button->setSelector(ID_COMBO_BUTTON);
    // Matches the border that layout() leaves around the button.
    button->setOffsetX(getBorderWidth());
    button->setOffsetY(getBorderWidth());
    clearFlags(FLAG_UPDATE);
}

// The pane is deleted by hand, and the list inside it must not be used afterwards. Field and
// button are only forgotten here, not deleted.
FXComboBox::~FXComboBox() {
    delete pane;
    pane = nullptr;
    list = nullptr;
    field = nullptr;
    button = nullptr;
}

void FXComboBox::save(FXStream& store) const {
    FXPacker::save(store);
    // load() must name the same parts in the same order, or the pointers would be read back into
    // the wrong members.
    fxsaveobjects(store, field, button, list, pane);
}

void FXComboBox::load(FXStream& store) {
    FXPacker::load(store);
    fxloadobjects(store, field, button, list, pane);
}

void FXComboBox::create() {
    FXPacker::create();
    pane->create();
}

void FXComboBox::detach() {
    FXPacker::detach();
    pane->detach();
}

// The reverse of create(): the pane goes before the combo box.
void FXComboBox::destroy() {
    pane->destroy();
    FXPacker::destroy();
}

// At least as wide as the pane wants to be, because layout() gives the pane the combo box's width.
int32_t FXComboBox::getDefaultWidth() {
    const int32_t w = field->getDefaultWidth() + button->getDefaultWidth() + 2 * getBorderWidth();
    return std::max(w, pane->getDefaultWidth());
}

int32_t FXComboBox::getDefaultHeight(int32_t) {
    return std::max(field->getDefaultHeight(), button->getDefaultHeight()) + 2 * getBorderWidth();
}

// Field and button share the inner width without a gap. With width 200, border 2 and a button of
// 16, the field covers 2 to 182 and the button starts at 182.
void FXComboBox::layout() {
    const int32_t b = getBorderWidth();
    const int32_t bw = button->getDefaultWidth();
    field->position(b, b, getWidth() - bw - 2 * b, getHeight() - 2 * b);
    button->position(getWidth() - bw - b, b, bw, getHeight() - 2 * b);
    // Done on each layout, even while the pane is hidden, so that it has the right width when it
    // opens.
    pane->resize(getWidth(), pane->getDefaultHeight());
    clearFlags(FLAG_DIRTY);
}

void FXComboBox::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp()->getTheme();
    // The theme may decline by returning false, and then the default drawing is used, as it is
    // without a theme.
    if (theme == nullptr || !theme->drawSpinner(dc, this)) {
        drawDefault(dc, rectangle);
    }
}

// The field decides, since onFocusSelf() hands the focus to it.
bool FXComboBox::canFocus() const {
    return field->canFocus();
}

// Acts only on a real change of state, and switches field and button along with the combo box so
// that they do not disagree.
void FXComboBox::enable() {
    if ((flags() & FLAG_ENABLED) == 0) {
        FXPacker::enable();
        field->enable();
        button->enable();
        update();
    }
}

void FXComboBox::disable() {
    if ((flags() & FLAG_ENABLED) != 0) {
        FXPacker::disable();
        field->disable();
        button->disable();
        update();
    }
}

// Colours the field and the list only; the packer's own background is not touched.
void FXComboBox::setBackColor(FXColor color) {
    field->setBackColor(color);
    list->setBackColor(color);
}

FXString FXComboBox::getText() const {
    return field->getText();
}
// Changes the field alone. The list keeps its current item, which for a static combo box
// onCmdPost() matches to the text when the pane opens.
void FXComboBox::setText(const FXString& text) {
    field->setText(text);
}
bool FXComboBox::isEditable() const {
    return field->isEditable();
}
void FXComboBox::setEditable(bool editable) {
    field->setEditable(editable);
}
void FXComboBox::selectAll() {
    field->selectAll();
}
void FXComboBox::setNumColumns(int32_t n) {
    field->setNumColumns(n);
}
int32_t FXComboBox::getNumColumns() const {
    return field->getNumColumns();
}
FXFont* FXComboBox::getFont() const {
    return field->getFont();
}

void FXComboBox::setFont(FXFont* font) {
    if (font == nullptr) {
        fxerror("%s::setFont: NULL font specified.\n", getClassName());
    }
    field->setFont(font);
    list->setFont(font);
    // The default sizes come from the parts, so a new font calls for a new layout.
    recalc();
}

void FXComboBox::setTextColor(FXColor color) {
    field->setTextColor(color);
    list->setTextColor(color);
}

void FXComboBox::setSelBackColor(FXColor color) {
    field->setSelBackColor(color);
    list->setSelBackColor(color);
}

void FXComboBox::setSelTextColor(FXColor color) {
    field->setSelTextColor(color);
    list->setSelTextColor(color);
}

// Acts only when a style bit in the mask really changes. Static turns off editing and the list's
// horizontal scrolling together, and leaving static turns both back.
void FXComboBox::setComboStyle(uint32_t style) {
    if (changeOptions(COMBOBOX_MASK, style)) {
        field->setEditable((style & COMBOBOX_STATIC) == 0);
        list->setScrollStyle((style & COMBOBOX_STATIC) != 0 ? HSCROLLING_OFF : HSCROLLER_NEVER);
        recalc();
    }
}

int32_t FXComboBox::getNumItems() const {
    return list->getNumItems();
}
int32_t FXComboBox::getNumVisible() const {
    return list->getNumVisible();
}
void FXComboBox::setNumVisible(int32_t rows) {
    list->setNumVisible(rows);
}
int32_t FXComboBox::getCurrentItem() const {
    return list->getCurrentItem();
}
bool FXComboBox::isItemCurrent(int32_t index) const {
    return list->isItemCurrent(index);
}

void FXComboBox::setCurrentItem(int32_t index) {
    // Choosing the current item again changes nothing, so text typed over it in the field stays.
    if (index == list->getCurrentItem()) {
        return;
    }
    list->setCurrentItem(index);
    if (index >= 0) {
        field->setText(list->getItemText(index));
    } else if ((getOptions() & COMBOBOX_STATIC) != 0) {
        field->setText(FXString());
    }
}

FXString FXComboBox::getItemText(int32_t index) const {
    return list->getItemText(index);
}

void FXComboBox::setItemText(int32_t index, const FXString& text) {
    // The field shows a copy of the current item's text, so it has to be changed along with the
    // item.
    if (isItemCurrent(index)) {
        field->setText(text);
    }
    list->setItemText(index, text);
    recalc();
}

void FXComboBox::setItemData(int32_t index, void* data) {
    list->setItemData(index, data);
}
void* FXComboBox::getItemData(int32_t index) const {
    return list->getItemData(index);
}

int32_t FXComboBox::replaceItem(int32_t index, const FXString& text, void* data) {
    if (isItemCurrent(index)) {
        field->setText(text);
    }
    const int32_t at = list->replaceItem(index, text, nullptr, data);
    recalc();
    return at;
}

int32_t FXComboBox::insertItem(int32_t index, const FXString& text, void* data) {
    // Asked before the insertion, while the index still names the old item. When that item is
    // current, the field takes the new text.
    if (isItemCurrent(index)) {
        field->setText(text);
    }
    const int32_t at = list->insertItem(index, text, nullptr, data);
    recalc();
    return at;
}

int32_t FXComboBox::appendItem(const FXString& text, void* data) {
    const int32_t at = list->appendItem(text, nullptr, data);
    // Asked after the append, because only then is the last index that of the new item. The field
    // follows only if the list has made that item current.
    if (isItemCurrent(list->getNumItems() - 1)) {
        field->setText(text);
    }
    recalc();
    return at;
}

int32_t FXComboBox::prependItem(const FXString& text, void* data) {
    // Index 0 is tested before the list changes, as in insertItem().
    if (isItemCurrent(0)) {
        field->setText(text);
    }
    const int32_t at = list->prependItem(text, nullptr, data);
    recalc();
    return at;
}

void FXComboBox::removeItem(int32_t index) {
    list->removeItem(index);
    const int32_t current = list->getCurrentItem();
    // The field follows whatever item the list has as current after the removal, or is emptied
    // when there is none. Text typed into an editable field is replaced too.
    field->setText(current >= 0 ? list->getItemText(current) : FXString());
    recalc();
}

void FXComboBox::clearItems() {
    list->clearItems();
    field->setText(FXString());
    recalc();
}

bool FXComboBox::isPaneShown() const {
    return pane->shown();
}

// Sends the text through the message map to onCommand(), the same path that a command from the
// field ends in. The caller's string has to live until this returns.
void FXComboBox::commandWith(const FXString& text) {
    handle(this, FXSEL(SEL_COMMAND, 0), Units(text));
}

int32_t FXComboBox::onFocusUp(FXObject* sender, FXSelector selector, void* argument) {
    if ((getOptions() & COMBOBOX_STATIC) != 0) {
        return FXPacker::onFocusUp(sender, selector, argument);
    }
    const int32_t n = list->getNumItems();
    const int32_t current = list->getCurrentItem();
    // With five items, no current item gives 4, current 3 gives 2, and current 0 stays at 0. An
    // empty list gives -1, which the check below turns away.
    const int32_t index = current < 0 ? n - 1 : current > 0 ? current - 1 : 0;
    if (index >= 0 && index < n) {
        setCurrentItem(index);
        // Sent even when the index did not move, so pressing up at the first item repeats the
        // command.
        commandWith(list->getItemText(index));
    }
    return 1;
}

int32_t FXComboBox::onFocusDown(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // A static combo box opens its pane on down, as does an editable one with Control or Alt held.
    // The event may be null, which counts as no modifier.
    if ((getOptions() & COMBOBOX_STATIC) != 0 ||
        (event != nullptr && (event->state & (KEY_CONTROL_MASK | KEY_ALT_MASK)) != 0)) {
        if (!pane->shown()) {
            button->handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
        }
        return 1;
    }
    const int32_t n = list->getNumItems();
    const int32_t current = list->getCurrentItem();
    // Stops at the last item instead of wrapping. An empty list gives index 0, which is not below
    // n, so nothing is sent.
    const int32_t index = current < 0 ? 0 : current < n - 1 ? current + 1 : current;
    if (index < n) {
        setCurrentItem(index);
        commandWith(list->getItemText(index));
    }
    return 1;
}

int32_t FXComboBox::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    return field->handle(sender, selector, argument);
}

int32_t FXComboBox::onChanged(FXObject*, FXSelector, void* argument) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument);
    }
    return 1;
}

// The target hears a change and then a command with the same argument, so a handler for changes
// alone also learns of a picked item.
int32_t FXComboBox::onCommand(FXObject*, FXSelector, void* argument) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument);
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), argument);
    }
    // The length is read after the target has run, so the cursor ends up behind the text even if
    // the target replaced it.
    field->setCursorPos(field->getText().length());
    return 1;
}

int32_t FXComboBox::onCmdPost(FXObject*, FXSelector, void* argument) {
    if ((getOptions() & COMBOBOX_STATIC) != 0) {
        // The text may have been set without touching the list, so the matching item is made
        // current as the pane opens. With no match the current item stays. The list is called
        // directly, which leaves the field's text alone.
        const int32_t found = list->findItem(field->getText(), -1, SEARCH_WRAP);
        if (found >= 0) {
            list->setCurrentItem(found);
        }
    }
    if ((getOptions() & COMBOBOX_KEEP_FOCUS) == 0) {
        field->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
        field->killSelection();
    }
    return 1;
}

int32_t FXComboBox::onCmdUnpost(FXObject*, FXSelector, void*) {
    // The text is selected only when the focus is already here, so closing the pane does not mark
    // text in a control the user has left.
    if ((getOptions() & COMBOBOX_KEEP_FOCUS) == 0 && (hasFocus() || field->hasFocus())) {
        field->selectAll();
    }
    return 1;
}

int32_t FXComboBox::onUpdFmText(FXObject*, FXSelector, void*) {
    // While the pane is open the target is not asked for an update, so it cannot replace the text
    // during a choice.
    if (getTarget() == nullptr || pane->shown()) {
        return 0;
    }
    return getTarget()->handle(this, FXSEL(SEL_UPDATE, getSelector()), nullptr) != 0 ? 1 : 0;
}

int32_t FXComboBox::onListClicked(FXObject*, FXSelector, void* argument) {
    // The list sends the item index in the pointer itself; a negative one means no item was hit,
    // and the pane just closes.
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (index >= 0) {
        field->setText(list->getItemText(index));
        // A copy of its own, so the argument stays valid even if a handler changes the field's
        // text. The command goes out before the pane is closed.
        const FXString text = field->getText();
        commandWith(text);
    }
    button->handle(list, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

// Takes the message without passing it on, so moving through the list is not reported; the target
// hears of a choice through onListClicked().
int32_t FXComboBox::onListChanged(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXComboBox::onListLeave(FXObject*, FXSelector, void* argument) {
    if (pane->shown()) {
        button->handle(list, FXSEL(SEL_LEAVE, 0), argument);
    }
    return 1;
}

// In a static combo box a press on the text opens or closes the pane, just like the button.
// Otherwise 0 leaves the press unhandled.
int32_t FXComboBox::onTextButton(FXObject*, FXSelector, void*) {
    if ((getOptions() & COMBOBOX_STATIC) == 0) {
        return 0;
    }
    button->handle(this, FXSEL(SEL_COMMAND, pane->shown() ? ID_UNPOST : ID_POST), nullptr);
    return 1;
}

int32_t FXComboBox::onTextChanged(FXObject*, FXSelector, void* argument) {
    // Sent again with id 0, which leads to onChanged() and from there to the target.
    handle(this, FXSEL(SEL_CHANGED, 0), argument);
    return 1;
}

int32_t FXComboBox::onTextCommand(FXObject*, FXSelector, void* argument) {
    if ((getOptions() & COMBOBOX_STATIC) == 0) {
        const FXString text(static_cast<const char16_t*>(argument));
        const int32_t c = list->getCurrentItem();
        // These option bits choose what entered text does to the list. With items A, B, C, B
        // current and X entered, replace gives A X C, before gives A X B C, and after gives A B X
        // C. Those three do nothing without a current item. Text that is already in the list is
        // added again.
        switch (getOptions() & 0xF0000) {
            case COMBOBOX_REPLACE:
                if (c >= 0) {
                    replaceItem(c, text);
                }
                break;
            case COMBOBOX_INSERT_BEFORE:
                if (c >= 0) {
                    insertItem(c, text);
                }
                break;
            case COMBOBOX_INSERT_AFTER:
                if (c >= 0) {
                    insertItem(c + 1, text);
                }
                break;
            case COMBOBOX_INSERT_FIRST:
                insertItem(0, text);
                break;
            case COMBOBOX_INSERT_LAST:
                appendItem(text);
                break;
            default:
                break;
        }
    }
    // Comes after the list has changed, so the target already finds the new item there.
    handle(this, FXSEL(SEL_COMMAND, 0), argument);
    return 1;
}

int32_t FXComboBox::onFwdToText(FXObject* sender, FXSelector selector, void* argument) {
    return field->handle(sender, selector, argument);
}

// Changes the id to 0 so that keys pressed on the button are handled as the combo box's own. The
// map has no key entry for id 0, so they go to the base class and do not come back here.
int32_t FXComboBox::onButtonKeyPress(FXObject* sender, FXSelector, void* argument) {
    return handle(sender, FXSEL(SEL_KEY_PRESS, 0), argument);
}

int32_t FXComboBox::onButtonKeyRelease(FXObject* sender, FXSelector, void* argument) {
    return handle(sender, FXSEL(SEL_KEY_RELEASE, 0), argument);
}
