/*
 * Judges a region in two independent ways: by the shape of its band list and by the pixels it
 * covers. The shape check walks the bands once, compares each with the one before it and stops at
 * the first broken rule. The pixel check rebuilds the region as a pixman region and subtracts it
 * from the reference and the reference from it, so both differences must be empty. Failure
 * messages mostly end with the text dump, which tests also compare directly.
 */
#include "graphics/region/testing/region_checks.h"

#include <sstream>
#include <vector>

namespace gr_testing {

::testing::AssertionResult RegionInvariantsHold(const GrRegion& region) {
    const GrBand* bands = region.bands();
    // The counts are checked before anything is indexed by them. This message leaves out Describe,
    // which relies on the same count to walk the bands.
    if (region.bandCount() < 0 || region.bandCount() > region.bandCapacity()) {
        return ::testing::AssertionFailure() << "band count outside the capacity";
    }
    for (int32_t i = 0; i < region.bandCount(); ++i) {
        const GrBand& band = bands[i];
        if (band.top >= band.bottom) {
            return ::testing::AssertionFailure() << "band " << i << " is not taller than 0\n"
                                                 << Describe(region);
        }
        // Gaps need a band of their own: [0, 10) followed by [20, 30) fails unless an empty [10,
        // 20) stands between them.
        if (i > 0 && bands[i - 1].bottom != band.top) {
            return ::testing::AssertionFailure()
                   << "band " << i << " does not start where band " << i - 1 << " ends\n"
                   << Describe(region);
        }
        const GrSpanList& list = band.list;
        if (list.count < 0 || list.count > list.capacity) {
            return ::testing::AssertionFailure() << "span count outside the capacity in band " << i;
        }
        for (int32_t k = 0; k < list.count; ++k) {
            if (list.spans[k].x1 >= list.spans[k].x2) {
                return ::testing::AssertionFailure() << "empty span in band " << i << "\n"
                                                     << Describe(region);
            }
            // Only a real overlap fails; [0, 5) followed by [5, 10) passes.
            if (k > 0 && list.spans[k - 1].x2 > list.spans[k].x1) {
                return ::testing::AssertionFailure()
                       << "overlapping or unsorted spans in band " << i << "\n"
                       << Describe(region);
            }
        }
        // Two neighbouring bands without spans also count as equal, because the loop below then
        // never runs and `equal` stays true.
        if (i > 0 && list.count == bands[i - 1].list.count) {
            bool equal = true;
            for (int32_t k = 0; k < list.count && equal; ++k) {
                equal = list.spans[k].x1 == bands[i - 1].list.spans[k].x1 &&
                        list.spans[k].x2 == bands[i - 1].list.spans[k].x2;
            }
            if (equal) {
                return ::testing::AssertionFailure()
                       << "bands " << i - 1 << " and " << i << " hold equal spans\n"
                       << Describe(region);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// `out` is initialised here, so it must not hold a live pixman region on entry. Bands without
// spans add no box.
void ToPixman(const GrRegion& region, pixman_region32_t* out) {
    std::vector<pixman_box32_t> boxes;
    for (int32_t i = 0; i < region.bandCount(); ++i) {
        const GrBand& band = region.bands()[i];
        for (int32_t k = 0; k < band.list.count; ++k) {
            boxes.push_back({band.list.spans[k].x1, band.top, band.list.spans[k].x2, band.bottom});
        }
    }
    pixman_region32_init(out);
    // Boxes of one band may touch, so each is added by union rather than as a y-x band list.
    for (const pixman_box32_t& box : boxes) {
        // pixman takes a width and height: the box 3, 4, 6, 7 is passed as 3, 4, 3, 3. The
        // unsigned casts rely on x1 < x2 and top < bottom.
        pixman_region32_union_rect(out, out, box.x1, box.y1, static_cast<unsigned>(box.x2 - box.x1),
                                   static_cast<unsigned>(box.y2 - box.y1));
    }
}

::testing::AssertionResult SamePixels(const GrRegion& region, pixman_region32_t* reference) {
    pixman_region32_t ours;
    ToPixman(region, &ours);
    pixman_region32_t difference;
    pixman_region32_init(&difference);
    pixman_region32_subtract(&difference, &ours, reference);
    const bool extra = pixman_region32_not_empty(&difference);
    // The first result is already reduced to a flag, so the same region can take the opposite
    // difference.
    pixman_region32_subtract(&difference, reference, &ours);
    const bool missing = pixman_region32_not_empty(&difference);
    pixman_region32_fini(&difference);
    pixman_region32_fini(&ours);
    if (!extra && !missing) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << (extra ? "pixels that pixman does not have; " : "")
           << (missing ? "pixels missing that pixman has" : "") << "\n"
           << Describe(region);
}

// Writes one line for each band, such as "[4,7): [0,3) [6,10)". Touching spans are printed
// separately, so equal text means the same bands and spans, not merely the same pixels.
std::string Describe(const GrRegion& region) {
    std::ostringstream text;
    for (int32_t i = 0; i < region.bandCount(); ++i) {
        const GrBand& band = region.bands()[i];
        text << "[" << band.top << "," << band.bottom << "):";
        for (int32_t k = 0; k < band.list.count; ++k) {
            text << " [" << band.list.spans[k].x1 << "," << band.list.spans[k].x2 << ")";
        }
        text << "\n";
    }
    return text.str();
}

}  // namespace gr_testing
