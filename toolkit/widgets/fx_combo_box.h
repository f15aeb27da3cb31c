// FXComboBox: a text field with a button that drops down a list of choices. The items live in
// the list, the current text in the field; the combo box forwards to the two and keeps the
// field's text equal to the current item's label.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/text/fx_string.h"

// Joins four child widgets whose messages come back here as handler calls. A row click, a plain
// arrow key or Return in the field ends in one label, which reaches the target as a changed
// message followed by a command. Return can also store the typed text among the items, as the
// insert policy in the options says. The button posts and unposts the pane; while that is open the
// button holds the mouse grab, so a click outside reaches it and closes the pane.
class FXFont;
class FXList;
class FXMenuButton;
class FXPopup;
class FXTextField;

// What a committed text does to the items. With x committed while b is current in a, b, c: replace
// gives a, x, c; before gives a, x, b, c; after gives a, b, x, c. With no current item these three
// store nothing, yet the target still hears the text.
inline constexpr uint32_t COMBOBOX_NO_REPLACE = 0;
inline constexpr uint32_t COMBOBOX_REPLACE = 0x20000;
inline constexpr uint32_t COMBOBOX_INSERT_BEFORE = 0x40000;
inline constexpr uint32_t COMBOBOX_INSERT_AFTER = 0x60000;
inline constexpr uint32_t COMBOBOX_INSERT_FIRST = 0x80000;
inline constexpr uint32_t COMBOBOX_INSERT_LAST = 0x90000;
// Can be joined to a policy and wins over it: 0x100000 | 0x90000 stores nothing.
inline constexpr uint32_t COMBOBOX_STATIC = 0x100000;
// The policies are values, not single bits: 0x60000 is 0x20000 | 0x40000, so testing one bit would
// confuse them.
inline constexpr uint32_t COMBOBOX_MASK = 0x1F0000;
// Leaves the field's focus and selection alone when the drop-down opens and closes.
inline constexpr uint32_t COMBOBOX_KEEP_FOCUS = 0x200000;

// Message ids of the combo box's children.
inline constexpr uint32_t ID_COMBO_LIST = 62;
inline constexpr uint32_t ID_COMBO_BUTTON = 63;
inline constexpr uint32_t ID_COMBO_TEXT = 64;

class FXComboBox : public FXPacker {
    FXDECLARE(FXComboBox)
public:
    FXComboBox(FXComposite* parent, int32_t columns, int32_t visibleRows = 0,
               FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
               int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2,
               int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXComboBox() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;
    void setBackColor(FXColor color) override;

    FXTextField* textField() const { return field; }
    FXMenuButton* menuButton() const { return button; }
    FXList* listBox() const { return list; }
    FXPopup* dropDown() const { return pane; }

    FXString getText() const;
    void setText(const FXString& text);
    bool isEditable() const;
    void setEditable(bool editable = true);
    void selectAll();
    void setNumColumns(int32_t n);
    int32_t getNumColumns() const;
    void setFont(FXFont* font);
    FXFont* getFont() const;
    void setTextColor(FXColor color);
    void setSelBackColor(FXColor color);
    void setSelTextColor(FXColor color);
    void setComboStyle(uint32_t style);
    // COMBOBOX_KEEP_FOCUS lies outside the mask: options 0x290000 give 0x90000.
    uint32_t getComboStyle() const { return getOptions() & COMBOBOX_MASK; }

    int32_t getNumItems() const;
    int32_t getNumVisible() const;
    void setNumVisible(int32_t rows);
    int32_t getCurrentItem() const;
    bool isItemCurrent(int32_t index) const;
    // -1 means no current item; a static box then empties its field, an editable one keeps its
    // text.
    void setCurrentItem(int32_t index);
    FXString getItemText(int32_t index) const;
    void setItemText(int32_t index, const FXString& text);
    void setItemData(int32_t index, void* data);
    void* getItemData(int32_t index) const;
    int32_t replaceItem(int32_t index, const FXString& text, void* data = nullptr);
    int32_t insertItem(int32_t index, const FXString& text, void* data = nullptr);
    int32_t appendItem(const FXString& text, void* data = nullptr);
    int32_t prependItem(const FXString& text, void* data = nullptr);
    // When the current item goes, the next one becomes current, or the one before if it was last,
    // and the field follows.
    void removeItem(int32_t index);
    void clearItems();
    bool isPaneShown() const;

    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);
    // Control or Alt in the event's state opens the pane without choosing. Otherwise it steps from
    // -1 to 0 and onwards; at the last item it sends the same label again, and an empty list sends
    // nothing.
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdFmText(FXObject* sender, FXSelector selector, void* argument);
    // The argument carries the row index itself, cast to a pointer.
    int32_t onListClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onListChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onListLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTextButton(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTextChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTextCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFwdToText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonKeyRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXComboBox();

    // Sends itself the command with the label of the item at the index.
    void commandWith(const FXString& text);

    FXTextField* field = nullptr;
    FXMenuButton* button = nullptr;
    // Sits inside the pane, so its position counts from the pane's corner.
    FXList* list = nullptr;
    FXPopup* pane = nullptr;
};
