// FXQDaColorControl: one entry of the colour legend under the disk graph: a label naming a kind
// of disk space and a colour well with the colour the disk views draw it in. A colour chosen in
// the well changes the process-wide colour table at once, and every disk view and every legend
// entry follows (the browsers' colour refresh, mask 0x100). The colour is not written to the
// settings.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXColorWell;
class FXLabel;

class FXQDaColorControl : public FXHorizontalFrame {
    FXDECLARE(FXQDaColorControl)
public:
    enum { ID_COLOR = 62 };
    // Colour-table indexes: primary, logical, unallocated, unsupported, dynamic volume.
    static constexpr int32_t kIndexCount = 5;

    // The owner (the browser whose views the legend belongs to) is told of the control's create
    // and destroy.
    FXQDaColorControl(FXComposite* parent, FXObject* owner, int32_t colorIndex, uint32_t options);
    ~FXQDaColorControl() override;

    void create() override;
    void destroy() override;
    // With the colour bit the well takes the table's colour again.
    void sendUpdate(uint32_t mask) override;

    // The legend text of an index (the catalog's), empty outside the table.
    static FXString legendText(int32_t colorIndex);

    int32_t getColorIndex() const { return colorIndex; }
    FXColorWell* getWell() const { return well; }
    FXLabel* getLabel() const { return label; }

    int32_t onCmdColor(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQDaColorControl() = default;

private:
    FXObject* owner = nullptr;
    int32_t colorIndex = 0;
    FXLabel* label = nullptr;
    FXColorWell* well = nullptr;
};
