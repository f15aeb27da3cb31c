// Checks for region tests: the band invariants, and a region as a pixman region.
#pragma once

#include <gtest/gtest.h>
#include <pixman.h>

#include <string>

#include "graphics/region/gr_region.h"

namespace gr_testing {

// Bands sorted and contiguous; spans non-empty, sorted and apart; no two consecutive bands with
// equal span lists; counts within capacities.
::testing::AssertionResult RegionInvariantsHold(const GrRegion& region);

// The region's pixels as a pixman region (the caller finishes it).
void ToPixman(const GrRegion& region, pixman_region32_t* out);

// True when both cover exactly the same pixels.
::testing::AssertionResult SamePixels(const GrRegion& region, pixman_region32_t* reference);

// The bands and spans as text, for failure messages.
std::string Describe(const GrRegion& region);

}  // namespace gr_testing
