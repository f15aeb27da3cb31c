// The wizard sub-items that put the disk-administration controls into wizard pages. They keep no
// data of the layer: the browser and the layer's ids carry everything.
//
// Bound to a browser (FXQWizardDaSubitem): the disk list, the partition list, the graph view and
// the colour legend. Working on the layer's open edit (FXQWizardDABaseSubitem): the size
// spinners, the graphical resizer and the list of pending operations. FXQWizardDALabel is the
// label field, fitted to the label field of the open edit's file system each time it is shown.
#pragma once

#include <cstdint>

#include "widgetlib/wizard/fxq_wizard_items.h"

class FXQDaBrowser;
class FXQDaResizer;
class FXQSpinnerDA;
class FXQTextView;

class FXQWizardDaSubitem : public FXQWizardBaseSubitem {
public:
    FXQWizardDaSubitem(FXQDaBrowser* browser, uint32_t options);
    // Always reports a change.
    bool readValue(void* value) override;

    FXQDaBrowser* getBrowser() const { return browser_; }

protected:
    // Owned by the wizard.
    FXQDaBrowser* browser_;
};

class FXQWizardDaDiskList : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardDaPartitionList : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardDaGraphView : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

// Five legend entries: primary, logical, unallocated, dynamic volume, unsupported.
class FXQWizardDaColorPanel : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardDABaseSubitem : public FXQWizardBaseSubitem {
public:
    FXQWizardDABaseSubitem(const FXString& label, const FXString& name, uint32_t options);
    // Always reports a change.
    bool readValue(void* value) override;
};

// A spinner that sets the layer's value with setId and shows the one read with getId.
class FXQWizardDANumber : public FXQWizardDABaseSubitem {
public:
    FXQWizardDANumber(uint32_t setId, uint32_t getId, const FXString& label, uint32_t options,
                      int32_t width);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    // The spinner reads the layer again.
    void writeValue() override;

    FXQSpinnerDA* spinner() const;

protected:
    int32_t width_;
    uint32_t setId_;
    uint32_t getId_;
};

class FXQWizardDAFreeBefore : public FXQWizardDANumber {
public:
    FXQWizardDAFreeBefore(const FXString& label, uint32_t options);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardDAFreeAfter : public FXQWizardDANumber {
public:
    FXQWizardDAFreeAfter(const FXString& label, uint32_t options, int32_t width);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardDaResizer : public FXQWizardDABaseSubitem {
public:
    explicit FXQWizardDaResizer(uint32_t options);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    // The resizer reads the layer's edit again.
    void writeValue() override;
    void release() override;

    FXQDaResizer* resizer() const { return resizer_; }

private:
    FXQDaResizer* resizer_ = nullptr;
};

// The pending operations as marked-up text; brief: the short form of the descriptions.
class FXQWizardDASchedule : public FXQWizardDABaseSubitem {
public:
    FXQWizardDASchedule(uint32_t options, bool brief);
    void createControl(FXComposite* parent, FXObject* target, uint32_t id) override;
    // Builds the descriptions again and shows them.
    void refresh() override;
    void release() override;

    FXQTextView* view() const { return view_; }
    // The markup last shown.
    const FXString& shownText() const { return shown_; }

private:
    uint8_t brief_;
    FXQTextView* view_ = nullptr;
    FXString shown_;
};

class FXQWizardDALabel : public FXQWizardTextField {
public:
    static constexpr int32_t kColumns = 32;

    FXQWizardDALabel(FXString* value, const FXString& name, uint32_t options);
    // Cuts the wizard's label to what the open edit's file system holds (in characters) and
    // gives the field as many columns, then shows the label.
    void writeValue() override;
};
