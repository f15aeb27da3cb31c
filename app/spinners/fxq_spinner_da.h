// Spinners bound to the disk-administration layer's open create or resize edit: the partition's
// size, and the free space before and after it. They keep no value of their own: every read
// goes to the layer, every change is a layer command, and the layer's alignment and limits
// decide what the next update shows. The layer counts sectors; in size mode the spinners show
// bytes (sectors times the disk's sector size). All arithmetic is 64-bit: a disk beyond 2 TiB
// or a sector count beyond 32 bits is shown and set whole, and a value beyond a limit is
// clamped, never wrapped.
#pragma once

#include <cstdint>

#include "widgetlib/widgets/fxq_spinner.h"

// ---- The layer's ids these spinners use ----
// The layer names its ids only by number; these are the ones the spinners read and set. The
// area and fit values are read through the parameter controls' reading of the open edit
// (DaProcessor::ReadEditValue), since the layer's own ids 250 to 260 answer the limits of the
// space around the partition. The layer answers 287 with the head count (the last head plus
// one), and 289 and 290 with the smallest and the largest size.
inline constexpr uint32_t DA_OP_START = 99;          // set: the start wanted
inline constexpr uint32_t DA_OP_PRIMARY = 118;       // get: primary (1) or logical (0)
inline constexpr uint32_t DA_OP_SIZE = 120;          // set: the size wanted
inline constexpr uint32_t DA_OP_START_WANTED = 196;  // get: the start last set
inline constexpr uint32_t DA_OP_SIZE_WANTED = 209;   // get: the size last set
inline constexpr uint32_t DA_OP_AREA_START = 250;    // get: first sector of the free area
inline constexpr uint32_t DA_OP_AREA_SIZE = 253;     // get: its length
inline constexpr uint32_t DA_OP_FIT_START = 259;     // get: the start the layer resolved
inline constexpr uint32_t DA_OP_FIT_SIZE = 260;      // get: the size the layer resolved
inline constexpr uint32_t DA_OP_VALID = 266;         // get: the edit is placed and valid
inline constexpr uint32_t DA_DISK_HEADS = 287;       // get: heads of the disk
inline constexpr uint32_t DA_DISK_SECTORS_PER_TRACK = 288;
inline constexpr uint32_t DA_OP_MIN_SIZE = 289;  // get: smallest size allowed
inline constexpr uint32_t DA_OP_MAX_SIZE = 290;  // get: largest size allowed
inline constexpr uint32_t DA_DISK_SECTOR_SIZE = 307;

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
