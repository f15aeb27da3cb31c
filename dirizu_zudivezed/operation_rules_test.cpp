// The shared rules as tables: the code of each check outcome, and the list options for the pairs
// of file-system types.
#include <gtest/gtest.h>

#include "dirizu_zudivezed/operation_rules.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

struct ResultCase {
    int32_t state;
    bool prepared;
    bool content;
    uint32_t encrypted;
    uint32_t code;
};

TEST(CheckResult, EachOutcomeHasItsCode) {
    const ResultCase cases[] = {
        {0, true, false, 0, 0},
        {0, true, true, 0, 0},
        {0, false, false, 0, 37},
        {2, false, true, 0, 37},
        {15, false, false, 0, 37},
        {17, false, false, 0, 37},
        {13, false, true, 0, 32},
        {13, true, false, 0, 32},
        {10, false, true, 0, 33},
        {11, false, true, 0, 33},
        {12, false, true, 0, 33},
        {1, true, false, 0, 0},
        // An encrypted file refuses a content check, whatever the space.
        {0, true, true, 1, 36},
        {13, false, true, 2, 36},
        {12, false, true, 1, 36},
        // A layout check does not look at the content.
        {0, true, false, 1, 0},
    };
    for (const ResultCase& c : cases) {
        EXPECT_EQ(check_result(c.state, c.prepared, c.content, c.encrypted), c.code)
            << "state " << c.state << " prepared " << c.prepared << " content " << c.content;
    }
}

TEST(RelocationOptions, HardLinksOnlyWhereBothSidesHaveThem) {
    for (uint32_t t : {4u, 5u, 7u})
        EXPECT_TRUE(keeps_hard_links(t)) << t;
    for (uint32_t t : {0u, 9u, 10u, 6u, 11u})
        EXPECT_FALSE(keeps_hard_links(t)) << t;
}

struct SecurityCase {
    RelocationSide first;
    RelocationSide second;
    bool copies;
};

TEST(RelocationOptions, SecurityOnlyBetweenLikeFileSystems) {
    const SecurityCase cases[] = {
        {{7, 8, false}, {7, 8, false}, true},
        {{7, 8, true}, {7, 8, true}, true},
        {{7, 8, true}, {7, 8, false}, false},
        {{7, 8, false}, {7, 1, false}, true},  // smaller clusters matter on ext2/ext3 only
        {{9, 4, false}, {9, 4, false}, false},
        {{10, 8, false}, {10, 8, false}, false},
        {{5, 2, false}, {5, 2, false}, true},
        {{5, 2, false}, {5, 8, false}, true},
        {{5, 8, false}, {5, 2, false}, false},
        {{4, 8, false}, {4, 4, false}, false},
        {{4, 8, false}, {5, 8, false}, false},
        {{5, 8, false}, {7, 8, false}, false},
    };
    for (const SecurityCase& c : cases) {
        EXPECT_EQ(copies_security(c.first, c.second), c.copies)
            << c.first.fs_type << "/" << c.second.fs_type << " clusters "
            << c.first.sectors_per_cluster << "/" << c.second.sectors_per_cluster;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
