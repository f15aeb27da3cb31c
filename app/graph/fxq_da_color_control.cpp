/*
 * Pairs a legend label with a colour well and keeps the well in step with the browsers' shared
 * colour table. The well is filled from the table at construction and sends its command back to
 * this control, where onCmdColor writes the chosen colour into the table. In the other direction,
 * sendUpdate reads the table again when the colour bit is set. The owner is optional and is told
 * when the control is created and destroyed.
 */
#include "app/graph/fxq_da_color_control.h"

#include <cstdint>

#include "app/browser/fxq_da_browser.h"
#include "processor/nls/catalog_text.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/widgets/fx_color_well.h"

namespace {

// "&Primary", "&Logical", "&Unallocated", "Un&supported", "&Dynamic Volume".
constexpr uint32_t kLegendMessages[FXQDaColorControl::kIndexCount] = {1237, 1236, 1238, 1239, 1240};
constexpr uint32_t kLabelOptions = 0x8424;
constexpr uint32_t kWellOptions = 0x20;
constexpr uint32_t kColorRefresh = 0x100;

const FXMapEntry FXQDaColorControlMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQDaColorControl::ID_COLOR, FXQDaColorControl::onCmdColor),
};

}  // namespace

FXIMPLEMENT(FXQDaColorControl, FXHorizontalFrame, FXQDaColorControlMap,
            ARRAYNUMBER(FXQDaColorControlMap))

FXQDaColorControl::FXQDaColorControl(FXComposite* parent, FXObject* owner, int32_t colorIndex,
                                     uint32_t options)
    : FXHorizontalFrame(parent, options, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4),
      owner(owner),
      colorIndex(colorIndex) {
    label =
        new FXLabel(this, legendText(colorIndex), nullptr, kLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    // The control is the well's target, so a choice arrives as SEL_COMMAND with ID_COLOR and
    // reaches onCmdColor through the map.
    well = new FXColorWell(this, FXQDaBrowser::getKindColor(colorIndex), this, ID_COLOR,
                           kWellOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    setFlags(FLAG_SELF_UPDATE);
}

FXQDaColorControl::~FXQDaColorControl() = default;

FXString FXQDaColorControl::legendText(int32_t colorIndex) {
    // Guards the array on both sides: -1 and 5 give an empty text, 0 to 4 are looked up.
    if (colorIndex < 0 || colorIndex >= kIndexCount) {
        return FXString();
    }
    const char16_t* text = Processor::CatalogText(kLegendMessages[colorIndex]);
    return text != nullptr ? FXString(text) : FXString();
}

void FXQDaColorControl::create() {
    FXHorizontalFrame::create();
    // The owner hears of the creation after the base class has done its part; destroy runs in the
    // reverse order, so the owner is told before the base class tears down.
    if (owner != nullptr) {
        (void)owner->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
}

void FXQDaColorControl::destroy() {
    if (owner != nullptr) {
        (void)owner->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
    FXHorizontalFrame::destroy();
}

void FXQDaColorControl::sendUpdate(uint32_t mask) {
    // The well is null in a control made by the default constructor.
    if ((mask & kColorRefresh) != 0 && well != nullptr) {
        well->setRGBA(FXQDaBrowser::getKindColor(colorIndex));
    }
}

int32_t FXQDaColorControl::onCmdColor(FXObject*, FXSelector, void* argument) {
    // The colour travels in the pointer value itself, so the argument is converted and must not be
    // dereferenced.
    FXQDaBrowser::setKindColor(colorIndex,
                               static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}
