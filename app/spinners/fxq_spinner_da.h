// Spinners bound to the disk-administration layer's open create or resize edit: the partition's
// size, and the free space before and after it. They keep no value of their own: every read
// goes to the layer, every change is a layer command, and the layer's alignment and limits
// decide what the next update shows. The layer counts sectors; in size mode the spinners show
// bytes (sectors times the disk's sector size). All arithmetic is 64-bit: a disk beyond 2 TiB
// or a sector count beyond 32 bits is shown and set whole, and a value beyond a limit is
// clamped, never wrapped.
#pragma once

#include <cstdint>

#include "disk_admin/types/da_ids.h"
#include "widgetlib/widgets/fxq_spinner.h"

// Option bit beside the spinner's own: steps of whole cylinders.
inline constexpr uint32_t FXQSPINNERDA_CYLINDER_STEP = 0x20000;

class FXQSpinnerDA : public FXQSpinner {
    FXDECLARE(FXQSpinnerDA)
public:
    // setId: the layer command that writes the value (0: read-only, the spinner is disabled);
    // getId: the layer value shown.
    FXQSpinnerDA(FXWindow* parent, int32_t columns, uint32_t setId, uint32_t getId,
                 FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0,
                 int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 1,
                 int32_t padright = 1, int32_t padtop = 1, int32_t padbottom = 1);

    void create() override;

    int64_t getValue() override;
    int64_t getDisplayValue() override;
    // v in the layer's unit (sectors): the layer command with v; the target gets SEL_CHANGED.
    void setValue(int64_t v) override;
    // v in display units, clamped to minimum and maximum, then turned into sectors.
    void setValueInRange(int64_t v) override;
    // The bounds in display units.
    virtual int64_t minimum();
    virtual int64_t maximum();

    void sendUpdate(uint32_t mask) override;

    uint32_t getSetId() const { return setId; }
    uint32_t getGetId() const { return getId; }

protected:
    FXQSpinnerDA() = default;

    // The disk's bytes per sector in size mode (512 when the layer gives none), else 1.
    int64_t scale();
    // Sectors to display units, held at the largest value.
    int64_t shown(uint64_t sectors);
    // Display units to sectors (never below 0).
    uint64_t sectorsOf(int64_t v);
    // The latest start the free-space spinners ask for: the partition's whole range (with the
    // track of a logical partition's boot record before it, and at least the size asked for)
    // still ends in the area. A later start would lie beyond the area, where the layer finds no
    // free space and the edit loses its place.
    uint64_t latestStart();

    uint32_t setId = 0;
    uint32_t getId = 0;
};

// The free space before the partition: setting it moves the partition's start within its area.
class FXQSpinnerDAFreeBefore : public FXQSpinnerDA {
    FXDECLARE(FXQSpinnerDAFreeBefore)
public:
    FXQSpinnerDAFreeBefore(FXWindow* parent, int32_t columns, FXObject* target = nullptr,
                           uint32_t message = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                           int32_t w = 0, int32_t h = 0, int32_t padleft = 1, int32_t padright = 1,
                           int32_t padtop = 1, int32_t padbottom = 1);

    int64_t getValue() override;
    void setValueInRange(int64_t v) override;
    // The gap the layer's alignment leaves before the earliest start, computed again only when
    // the wanted start or the kind changed (computing it moves the start for a moment).
    int64_t minimum() override;
    int64_t maximum() override;

protected:
    FXQSpinnerDAFreeBefore() = default;

    uint64_t cachedWantedStart = 0;
    int64_t cachedPrimary = -1;
    int64_t cachedMinimum = 0;
};

// The free space after the partition: setting it moves the start so that as many sectors stay
// behind the partition.
class FXQSpinnerDAFreeAfter : public FXQSpinnerDA {
    FXDECLARE(FXQSpinnerDAFreeAfter)
public:
    FXQSpinnerDAFreeAfter(FXWindow* parent, int32_t columns, FXObject* target = nullptr,
                          uint32_t message = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                          int32_t w = 0, int32_t h = 0, int32_t padleft = 1, int32_t padright = 1,
                          int32_t padtop = 1, int32_t padbottom = 1);

    int64_t getValue() override;
    void setValueInRange(int64_t v) override;
    int64_t minimum() override { return 0; }
    // The most free space the layer leaves behind a partition of this size at the area start,
    // computed again only when the wanted start, the resolved size or the kind changed.
    int64_t maximum() override;

protected:
    FXQSpinnerDAFreeAfter() = default;

    uint64_t cachedWantedStart = 0;
    uint64_t cachedFitSize = 0;
    int64_t cachedPrimary = -1;
    int64_t cachedMaximum = 0;
};
