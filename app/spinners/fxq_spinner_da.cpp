/*
 * Spinners whose numbers live in the disk-administration layer: they read them from there by id
 * and write edits back, so the widget holds no value of its own beyond its text and some cached
 * limits. The layer counts in sectors; scale() turns these into the displayed unit and back. The
 * two free-space spinners both edit the partition's start, one as the gap before the partition and
 * the other as the gap behind it. To learn a limit they move that start for a moment, read what
 * the layer fitted, and put the wanted start back.
 */
#include "app/spinners/fxq_spinner_da.h"

#include <limits>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/parameter_controls.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
// The bound of a spinner that is neither the size nor a free space.
constexpr int64_t kPlainMaximum = 0x7FFFFFFF;

uint64_t Read(uint32_t id) {
    return DaProcessor::ReadEditValue(id);
}

// a - b, or 0 when b is larger.
uint64_t Less(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// a * b held at the largest signed value.
int64_t Product(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    // Two tests are needed: the product may pass 64 bits, or fit them and still be too large for a
    // signed value. 2^62 times 2 is 2^63, one above kLargest, so kLargest is returned.
    if (__builtin_mul_overflow(a, b, &product) || product > static_cast<uint64_t>(kLargest)) {
        return kLargest;
    }
    return static_cast<int64_t>(product);
}

}  // namespace

// ---- FXQSpinnerDA ----

FXIMPLEMENT(FXQSpinnerDA, FXQSpinner, nullptr, 0)

FXQSpinnerDA::FXQSpinnerDA(FXWindow* parent, int32_t columns, uint32_t setId, uint32_t getId,
                           FXObject* target, uint32_t message, uint32_t options, int32_t x,
                           int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                           int32_t padtop, int32_t padbottom)
    : FXQSpinner(parent, columns, target, message, options, x, y, w, h, padleft, padright, padtop,
                 padbottom),
      setId(setId),
      getId(getId) {}

void FXQSpinnerDA::create() {
    FXQSpinner::create();
    // A set id of 0 names no value to write, so such a spinner only displays.
    if (setId == 0) {
        disable();
    }
}

int64_t FXQSpinnerDA::scale() {
    if (!sizeMode()) {
        return 1;
    }
    const uint64_t size = Read(da::DA_DISK_SECTOR_SIZE);
    // The fallback also keeps the divisions by scale() from dividing by zero when the layer
    // reports no sector size.
    return size != 0 ? static_cast<int64_t>(size) : 512;
}

int64_t FXQSpinnerDA::shown(uint64_t sectors) {
    return Product(sectors, static_cast<uint64_t>(scale()));
}

uint64_t FXQSpinnerDA::sectorsOf(int64_t v) {
    // A partial sector is dropped: with 512-byte sectors, 1000 gives 1 sector and 511 gives 0.
    return v > 0 ? static_cast<uint64_t>(v / scale()) : 0;
}

uint64_t FXQSpinnerDA::latestStart() {
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    const uint64_t fitStart = Read(da::DA_OP_FIT_START);
    // The partition's range begins at its cylinder's start (a logical partition's data a track
    // later, behind its boot record).
    const uint64_t cylinder = Read(da::DAV_DISK_HEADS) * Read(da::DA_DISK_SECTORS_PER_TRACK);
    // With 255 heads and 63 sectors per track a cylinder is 16065 sectors, so a fitted start of
    // 16128 has a lead of 63. The test for 0 guards the remainder while no geometry is known.
    const uint64_t lead = cylinder != 0 ? fitStart % cylinder : 0;
    uint64_t range = Read(da::DA_OP_FIT_SIZE) + lead;
    const uint64_t wanted = Read(da::DAV_OP_PARAM_120);
    if (wanted > range) {
        range = wanted;
    }
    // A range larger than the area yields the area start itself. The result is therefore not below
    // the area start, and callers rely on this when they subtract it without a check.
    return areaStart + Less(Read(da::DA_OP_AREA_SIZE), range);
}

int64_t FXQSpinnerDA::getValue() {
    return shown(Read(getId));
}

int64_t FXQSpinnerDA::getDisplayValue() {
    // Unlike getValue(), this is the layer's number without scaling, only capped to fit the signed
    // result.
    const uint64_t v = Read(getId);
    return v > static_cast<uint64_t>(kLargest) ? kLargest : static_cast<int64_t>(v);
}

// The whole value goes to the layer; a negative one (no count of sectors) as 0.
void FXQSpinnerDA::setValue(int64_t v) {
    (void)da_set_value(setId, v > 0 ? static_cast<uint64_t>(v) : 0);
    tellChanged(v);
}

void FXQSpinnerDA::setValueInRange(int64_t v) {
    // The upper bound is applied first, so the lower one wins if the two ever cross.
    const int64_t highest = maximum();
    if (v > highest) {
        v = highest;
    }
    const int64_t lowest = minimum();
    if (v < lowest) {
        v = lowest;
    }
    if (sizeMode()) {
        // Both bounds are in displayed units, so the division has to follow the clamping;
        // setValue() expects sectors.
        v /= scale();
    }
    setValue(v);
}

int64_t FXQSpinnerDA::minimum() {
    return setId == da::DA_OP_SIZE ? shown(Read(da::DA_OP_MIN_SIZE)) : 0;
}

int64_t FXQSpinnerDA::maximum() {
    return setId == da::DA_OP_SIZE ? shown(Read(da::DA_OP_MAX_SIZE)) : kPlainMaximum;
}

void FXQSpinnerDA::sendUpdate(uint32_t) {
    // The value is read before the limits are asked for, because minimum() and maximum() of the
    // free-space spinners change the layer's start temporarily.
    const int64_t v = getValue();
    if ((getOptions() & FXQSPINNERDA_CYLINDER_STEP) != 0) {
        // One cylinder in bytes: the layer's 287 is the head count already.
        const int64_t cylinder =
            Product(Read(da::DAV_DISK_HEADS), Read(da::DA_DISK_SECTORS_PER_TRACK));
        // For 255 heads, 63 sectors per track and 512-byte sectors the step is 8225280. Both
        // products stop at the largest signed value instead of wrapping.
        step = Product(static_cast<uint64_t>(cylinder), Read(da::DA_DISK_SECTOR_SIZE));
    } else {
        step = 1;
    }
    // The limits only serve the buttons' state here, so without buttons the reads and probing
    // behind them are skipped.
    if ((getOptions() & FXQSPINNER_NO_BUTTONS) == 0) {
        isAtLow = v <= minimum();
        isAtHigh = v >= maximum();
    }
    // While the edit is not valid the text keeps what the user typed.
    if (Read(da::DA_OP_VALID) != 0 && !textField->hasPendingEdit()) {
        textField->setText(formatValue(v));
    }
    setDefault(DEFAULT_OFF);
}

// ---- FXQSpinnerDAFreeBefore ----

FXIMPLEMENT(FXQSpinnerDAFreeBefore, FXQSpinnerDA, nullptr, 0)

FXQSpinnerDAFreeBefore::FXQSpinnerDAFreeBefore(FXWindow* parent, int32_t columns, FXObject* target,
                                               uint32_t message, uint32_t options, int32_t x,
                                               int32_t y, int32_t w, int32_t h, int32_t padleft,
                                               int32_t padright, int32_t padtop, int32_t padbottom)
    : FXQSpinnerDA(parent, columns, da::DA_OP_START, da::DA_OP_FIT_START, target, message,
                   options | FXQSPINNERDA_CYLINDER_STEP, x, y, w, h, padleft, padright, padtop,
                   padbottom) {}

int64_t FXQSpinnerDAFreeBefore::getValue() {
    return shown(Less(Read(da::DA_OP_FIT_START), Read(da::DA_OP_AREA_START)));
}

// A free space larger than the area leaves asks for the latest start; the layer resolves the
// rest.
void FXQSpinnerDAFreeBefore::setValueInRange(int64_t v) {
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    const uint64_t latest = latestStart();
    const uint64_t n = sectorsOf(v);
    // Comparing n with the room left, rather than adding first, keeps a huge entry from wrapping
    // the sum. With an area start of 1000 and a latest start of 5000, n = 1500 gives 2500 and n =
    // 9000 gives 5000.
    const uint64_t start = n > latest - areaStart ? latest : areaStart + n;
    setValue(start > static_cast<uint64_t>(kLargest) ? kLargest : static_cast<int64_t>(start));
}

int64_t FXQSpinnerDAFreeBefore::minimum() {
    const uint64_t wanted = Read(da::DA_OP_START_WANTED);
    const int64_t primary = static_cast<int64_t>(Read(da::DA_OP_PRIMARY));
    // sendUpdate() asks for this limit on each refresh of a spinner with buttons; the cache spares
    // the layer two writes while the wanted start and the primary setting are unchanged.
    if (wanted == cachedWantedStart && primary == cachedPrimary) {
        return cachedMinimum;
    }
    cachedWantedStart = wanted;
    cachedPrimary = primary;
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    (void)da_set_value(da::DA_OP_START, areaStart);
    // The smallest gap is what remains in front when the partition is asked to begin at the area
    // start: an area at 0 with a fitted start of 63 gives 63 sectors. It must be read before the
    // wanted start is restored.
    cachedMinimum = shown(Less(Read(da::DA_OP_FIT_START), areaStart));
    (void)da_set_value(da::DA_OP_START, wanted);
    return cachedMinimum;
}

int64_t FXQSpinnerDAFreeBefore::maximum() {
    // The largest gap before the partition leaves just the fitted size in the area, and is 0 if
    // that size exceeds it.
    return shown(Less(Read(da::DA_OP_AREA_SIZE), Read(da::DA_OP_FIT_SIZE)));
}

// ---- FXQSpinnerDAFreeAfter ----

FXIMPLEMENT(FXQSpinnerDAFreeAfter, FXQSpinnerDA, nullptr, 0)

FXQSpinnerDAFreeAfter::FXQSpinnerDAFreeAfter(FXWindow* parent, int32_t columns, FXObject* target,
                                             uint32_t message, uint32_t options, int32_t x,
                                             int32_t y, int32_t w, int32_t h, int32_t padleft,
                                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXQSpinnerDA(parent, columns, da::DA_OP_START, da::DA_OP_FIT_START, target, message,
                   options | FXQSPINNERDA_CYLINDER_STEP, x, y, w, h, padleft, padright, padtop,
                   padbottom) {}

int64_t FXQSpinnerDAFreeAfter::getValue() {
    const uint64_t areaEnd = Read(da::DA_OP_AREA_START) + Read(da::DA_OP_AREA_SIZE);
    const uint64_t partitionEnd = Read(da::DA_OP_FIT_START) + Read(da::DA_OP_FIT_SIZE);
    // An area from 1000 with 9000 sectors ends at 10000; a partition at 3000 with 5000 sectors
    // ends at 8000, which leaves 2000.
    return shown(Less(areaEnd, partitionEnd));
}

// n sectors after the partition: the start that leaves them. More free space than the area
// holds asks for the area start, not for a start before the area, which lies in another
// partition or another free area.
void FXQSpinnerDAFreeAfter::setValueInRange(int64_t v) {
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    const uint64_t latest = latestStart();
    uint64_t n = sectorsOf(v);
    // With an area start of 1000 and a latest start of 5000, n = 1500 gives the start 3500, while
    // n = 9000 is cut to 4000 and gives 1000. The cut also keeps the subtraction below from
    // wrapping.
    if (n > latest - areaStart) {
        n = latest - areaStart;
    }
    const uint64_t start = latest - n;
    setValue(start > static_cast<uint64_t>(kLargest) ? kLargest : static_cast<int64_t>(start));
}

int64_t FXQSpinnerDAFreeAfter::maximum() {
    const uint64_t wanted = Read(da::DA_OP_START_WANTED);
    const uint64_t fitSize = Read(da::DA_OP_FIT_SIZE);
    const int64_t primary = static_cast<int64_t>(Read(da::DA_OP_PRIMARY));
    // The fitted size is part of the key here because a larger partition leaves less room behind
    // it.
    if (wanted == cachedWantedStart && fitSize == cachedFitSize && primary == cachedPrimary) {
        return cachedMaximum;
    }
    cachedWantedStart = wanted;
    cachedFitSize = fitSize;
    cachedPrimary = primary;
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    (void)da_set_value(da::DA_OP_START, areaStart);
    const uint64_t areaEnd = areaStart + Read(da::DA_OP_AREA_SIZE);
    // The gap behind is largest with the partition as far forward as the layer allows, so start
    // and size are both read again while the probe is in force.
    cachedMaximum = shown(Less(areaEnd, Read(da::DA_OP_FIT_START) + Read(da::DA_OP_FIT_SIZE)));
    (void)da_set_value(da::DA_OP_START, wanted);
    return cachedMaximum;
}
