// FXSwitcher: a packer that stacks all its children on the same rectangle and shows only the
// current one. Commands with ids from 62 up select a child by its index, so that menus, radio
// buttons or a list can switch pages; their update queries check the control of the page shown.
#pragma once

#include <cstdint>

#include "toolkit/widgets/fx_paged_packer.h"

// Command k = id - 62 shows child k; up to child 100.
inline constexpr uint32_t ID_OPEN_FIRST = 62;
inline constexpr uint32_t ID_OPEN_LAST = 162;

class FXSwitcher : public FXPagedPacker<FXSwitcher> {
    FXDECLARE(FXSwitcher)
public:
    // The first of the open commands, as the tab bar names its own.
    static constexpr uint32_t ID_OPEN_FIRST = ::ID_OPEN_FIRST;

    FXSwitcher(FXComposite* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
               int32_t padtop = 0, int32_t padbottom = 0);
    ~FXSwitcher() override;

    // A negative index or the present one changes nothing; with `notify` the target hears the
    // new index as a command.
    void setCurrent(int32_t index, bool notify = false);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // Only the shown page is refreshed.
    void sendUpdate(uint32_t mask) override;

    int32_t onCmdOpen(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXSwitcher() = default;
};
