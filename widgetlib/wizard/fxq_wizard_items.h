// The declarative parts of an item-built wizard page. A page item (FXQWizardBaseItem and its
// kinds) is a container with a caption; its sub-items (FXQWizardBaseSubitem and its kinds) are
// one control each, bound to a variable of the wizard: readValue takes the control's value into
// the variable and tells whether it changed, writeValue pushes the variable into the control.
// Items are chained in page order and own their sub-items; the page record owns the chain.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXComposite;
class FXIcon;
class FXLabel;
class FXObject;
class FXQTextView;
class FXWindow;

class FXQWizardBaseSubitem;

class FXQWizardBaseItem {
public:
    // Kind 0 is an ordinary item; the items packer's kinds open nested containers.
    FXQWizardBaseItem(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    virtual ~FXQWizardBaseItem();
    FXQWizardBaseItem(const FXQWizardBaseItem&) = delete;
    FXQWizardBaseItem& operator=(const FXQWizardBaseItem&) = delete;

    // The caption above the container: a label when it has a hot key, else a text view.
    virtual void createLabel(FXComposite* parent);
    virtual FXComposite* createFrame(FXComposite* parent) = 0;
    virtual void finishFrame(FXComposite* container);
    virtual void activate();
    virtual void deactivate();
    virtual void enable();
    virtual void disable();
    virtual bool validate();
    // The sub-item at the position takes its control's value; true when the variable changed.
    virtual bool onChanged(int32_t position, void* data);
    virtual bool onCommand(int32_t position, void* data);
    virtual bool onSelected(int32_t position, void* data);
    virtual bool onDeselected(int32_t position, void* data);
    // Pushes every sub-item's variable into its control.
    virtual void update();

    void addSubitem(FXQWizardBaseSubitem* subitem);
    void setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void setSpacing(int32_t vertical, int32_t horizontal);
    void setOptions(uint32_t options) { options_ = options; }
    void setHelpText(const char16_t* text) { helpText_ = text; }
    FXQWizardBaseSubitem* findSubitem(int32_t position) const;

    void* value() const { return value_; }
    int32_t kind() const { return kind_; }
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    FXQWizardBaseItem* next() const { return next_; }
    const FXString& caption() const { return caption_; }
    FXQWizardBaseSubitem* firstSubitem() const { return first_; }
    FXComposite* container() const { return container_; }
    const char16_t* helpText() const { return helpText_; }
    uint32_t options() const { return options_; }

protected:
    template <class Frame>
    FXComposite* pack(FXComposite* parent);

    void* value_;
    int32_t padLeft_ = 0;
    int32_t padRight_ = 0;
    int32_t padTop_ = 0;
    int32_t padBottom_ = 0;
    int32_t vSpacing_ = 4;
    int32_t hSpacing_ = 4;
    uint32_t options_ = 0;
    int32_t kind_ = 0;
    int32_t index_ = -1;
    FXQWizardBaseItem* next_ = nullptr;
    FXString caption_;
    FXLabel* captionLabel_ = nullptr;
    FXQTextView* captionView_ = nullptr;
    FXQWizardBaseSubitem* first_ = nullptr;
    FXQWizardBaseSubitem* last_ = nullptr;
    FXComposite* container_ = nullptr;
    const char16_t* helpText_ = nullptr;
};

class FXQWizardHorizontalItem : public FXQWizardBaseItem {
public:
    FXQWizardHorizontalItem(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    FXComposite* createFrame(FXComposite* parent) override;
};

class FXQWizardVerticalItem : public FXQWizardBaseItem {
public:
    FXQWizardVerticalItem(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    FXComposite* createFrame(FXComposite* parent) override;
};

class FXQWizardSwitcher : public FXQWizardBaseItem {
public:
    FXQWizardSwitcher(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    FXComposite* createFrame(FXComposite* parent) override;
};

class FXQWizardScrollItem : public FXQWizardBaseItem {
public:
    FXQWizardScrollItem(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    FXComposite* createFrame(FXComposite* parent) override;
};

class FXQWizardMatrixItem : public FXQWizardBaseItem {
public:
    FXQWizardMatrixItem(FXQWizardBaseItem* previous, void* value, const FXString& caption,
                        int32_t count);
    FXComposite* createFrame(FXComposite* parent) override;

private:
    int32_t count_;
};

// A column of choices (radio buttons, check boxes) spread over the page's height.
class FXQWizardChooseItem : public FXQWizardBaseItem {
public:
    FXQWizardChooseItem(FXQWizardBaseItem* previous, void* value, const FXString& caption);
    FXComposite* createFrame(FXComposite* parent) override;
    void finishFrame(FXComposite* container) override;
};

// Opens a nested container (kinds 1 horizontal, 2 vertical, 3 matrix, 4 scrolled column) for
// the items after it; kind 5 returns building to the page's top container.
class FXQWizardItemsPacker : public FXQWizardBaseItem {
public:
    static constexpr int32_t KIND_HORIZONTAL = 1;
    static constexpr int32_t KIND_VERTICAL = 2;
    static constexpr int32_t KIND_MATRIX = 3;
    static constexpr int32_t KIND_SCROLL = 4;
    static constexpr int32_t KIND_END = 5;

    FXQWizardItemsPacker(FXQWizardBaseItem* previous, int32_t kind, uint32_t options,
                         int32_t count = 1, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                         int32_t h = 0, int32_t padLeft = 0, int32_t padRight = 0,
                         int32_t padTop = 0, int32_t padBottom = 0, int32_t hSpacing = 0,
                         int32_t vSpacing = 0);
    FXComposite* createFrame(FXComposite* parent) override;
    void activate() override;

private:
    int32_t count_;
    int32_t x_;
    int32_t y_;
    int32_t w_;
    int32_t h_;
    FXWindow* scroll_ = nullptr;
};

class FXQWizardBaseSubitem {
public:
    static constexpr int32_t kAutoPosition = -1;

    FXQWizardBaseSubitem(int32_t position, const FXString& label, const FXString& name,
                         uint32_t options, void* value);
    virtual ~FXQWizardBaseSubitem();
    FXQWizardBaseSubitem(const FXQWizardBaseSubitem&) = delete;
    FXQWizardBaseSubitem& operator=(const FXQWizardBaseSubitem&) = delete;

    // With a label, a row holding it, which becomes the control's parent; else the parent.
    virtual FXComposite* createLabel(FXComposite* parent);
    virtual void createControl(FXComposite* parent, FXObject* target, uint32_t id) = 0;
    virtual void release();
    virtual bool readValue(void* value);
    virtual void writeValue();
    virtual void refresh();
    virtual void enable();
    virtual void disable();
    virtual bool validate();
    virtual FXString getName() const;
    virtual bool isInitial(void* itemValue);

    void setInitial(bool initial) { initial_ = initial; }
    void setHelpText(const char16_t* text) { helpText_ = text; }

    int32_t position() const { return position_; }
    void setPosition(int32_t position) { position_ = position; }
    const FXString& label() const { return label_; }
    FXWindow* control() const { return control_; }
    void forgetControl() { control_ = nullptr; }
    void* value() const { return value_; }
    void setValue(void* value) { value_ = value; }
    const char16_t* helpText() const { return helpText_; }
    FXQWizardBaseSubitem* next() const { return next_; }
    void setNext(FXQWizardBaseSubitem* next) { next_ = next; }

protected:
    int32_t position_;
    FXString label_;
    FXString name_;
    FXWindow* control_ = nullptr;
    uint32_t options_;
    void* value_;
    uint32_t rowOptions_ = 0x8408;
    bool initial_ = false;
    const char16_t* helpText_ = nullptr;
    FXQWizardBaseSubitem* next_ = nullptr;
};

// An int variable read and written through the control's integer commands.
class FXQWizardChoose : public FXQWizardBaseSubitem {
public:
    FXQWizardChoose(int32_t position, const FXString& label, const FXString& name, uint32_t options,
                    void* value);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* value) override;
    void writeValue() override;
};

class FXQWizardCheck : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    FXComposite* createLabel(FXComposite* parent) override;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

// One choice of an int shared by a radio group: the variable holds the chosen position.
class FXQWizardRadio : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    FXComposite* createLabel(FXComposite* parent) override;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* value) override;
    void writeValue() override;
    bool isInitial(void* itemValue) override;
};

// The range sub-items keep a low and a high bound and a third value (slider increment,
// spinner columns).
class FXQWizardRangeChoose : public FXQWizardChoose {
public:
    FXQWizardRangeChoose(int32_t position, const FXString& label, const FXString& name,
                         uint32_t options, void* value, int32_t low, int32_t high, int32_t third);

protected:
    int32_t low_;
    int32_t high_;
    int32_t third_;
};

class FXQWizardSlider : public FXQWizardRangeChoose {
public:
    static constexpr uint32_t SLIDER_NO_SCALE = 0x200000;
    using FXQWizardRangeChoose::FXQWizardRangeChoose;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardSizer : public FXQWizardRangeChoose {
public:
    using FXQWizardRangeChoose::FXQWizardRangeChoose;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardSpinner : public FXQWizardRangeChoose {
public:
    using FXQWizardRangeChoose::FXQWizardRangeChoose;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardProgressBar : public FXQWizardRangeChoose {
public:
    using FXQWizardRangeChoose::FXQWizardRangeChoose;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardFollowBox : public FXQWizardRangeChoose {
public:
    using FXQWizardRangeChoose::FXQWizardRangeChoose;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

// An FXString variable in a text field.
class FXQWizardTextField : public FXQWizardBaseSubitem {
public:
    FXQWizardTextField(FXString* value, int32_t columns, const FXString& label, uint32_t options);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* value) override;
    void writeValue() override;

private:
    int32_t columns_;
};

// A fixed label with an optional icon and colours (0xEFFFFFFF keeps the default).
class FXQWizardStatic : public FXQWizardBaseSubitem {
public:
    static constexpr FXColor kDefaultColor = 0xEFFFFFFF;
    FXQWizardStatic(const FXString& text, FXIcon* icon, uint32_t options,
                    FXColor textColor = kDefaultColor, FXColor backColor = kDefaultColor);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;

private:
    FXIcon* icon_;
    FXColor textColor_;
    FXColor backColor_;
};

// Shows the name of the sub-item (of the linked item and the items after it) whose position the
// variable holds.
class FXQWizardDescription : public FXQWizardBaseSubitem {
public:
    FXQWizardDescription(FXQWizardBaseItem* linked, void* value, uint32_t options);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    void writeValue() override;

private:
    FXQWizardBaseItem* linked_;
    FXQTextView* view_ = nullptr;
};

// Page markup, fixed or from an FXString variable.
class FXQWizardTextView : public FXQWizardBaseSubitem {
public:
    FXQWizardTextView(const FXString& markup, uint32_t options);
    FXQWizardTextView(FXString* value, uint32_t options);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    void writeValue() override;
    void release() override;
    void setText(const FXString& markup);
    const FXString& getText() const { return markup_; }

private:
    FXString markup_;
    FXString* source_ = nullptr;
    FXQTextView* view_ = nullptr;
};
