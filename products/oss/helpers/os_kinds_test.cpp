#include "products/oss/helpers/os_kinds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace CORVALEN_UNIT {

TEST(OsKinds, RecordsCarryTheKindAndTheCatalogText) {
    struct Case {
        int index;
        int kind;
        const char16_t* text;
    };
    for (const Case& c : std::vector<Case>{{0, 1, u"DR-DOS"},
                                           {7, 8, u"Windows 95 OSR2"},
                                           {11, 12, u"Windows NT Installation"},
                                           {12, 13, u"Windows NT Installation"},
                                           {19, 20, u"Windows XP"},
                                           {28, 29, u"Linux"},
                                           {42, 43, u"Quelmar Sheltra"},
                                           {43, 44, u"Quelmar OEM Quenrith"},
                                           {46, 47, u"Linux"},
                                           {47, 48, u"ASPLinux"},
                                           {48, 49, u""}}) {
        const oss::os_kind_entry* e = oss::os_kind_record(c.index);
        ASSERT_NE(e, nullptr) << c.index;
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->text, UString(c.text)) << c.index;
    }
    EXPECT_EQ(oss::os_kind_record(49), nullptr);
    EXPECT_EQ(oss::os_kind_record(-1), nullptr);
    for (int i = 0; i < oss::kOsKindCount; ++i)
        EXPECT_EQ(oss::os_kind_record(i)->kind, i + 1);
}

TEST(OsKinds, NameOfAKind) {
    EXPECT_EQ(oss::os_kind_name(12), oss::os_kind_name(13));
    EXPECT_EQ(oss::os_kind_name(22), u"Windows Vista");
    EXPECT_EQ(oss::os_kind_name(49), u"");
    EXPECT_EQ(oss::os_kind_name(51), u"");
    EXPECT_EQ(oss::os_kind_name(0), u"");
}

TEST(OsKinds, Classifications) {
    for (int k = 0; k <= 52; ++k)
        EXPECT_EQ(oss::is_nt_kind(k), k >= 17 && k <= 22) << k;

    struct Scheme {
        std::vector<int> kinds;
        int scheme;
    };
    for (const Scheme& s : std::vector<Scheme>{{{0}, 0},
                                               {{1, 3, 4, 5, 6, 38, 41, 42}, 2},
                                               {{2, 7, 8, 9, 10, 11, 37, 39, 40}, 3},
                                               {{12, 17}, 6},
                                               {{13, 14, 15, 16, 18, 19, 20, 21, 22}, 7},
                                               {{23, 24}, 4},
                                               {{36}, 5},
                                               {{50}, 8},
                                               {{25, 29, 35, 49, 51, -1}, 9}})
        for (int k : s.kinds)
            EXPECT_EQ(oss::os_letter_scheme(k), s.scheme) << k;

    EXPECT_EQ(oss::nt_kind_from_version(3, 51), 17);
    EXPECT_EQ(oss::nt_kind_from_version(4, 0), 18);
    EXPECT_EQ(oss::nt_kind_from_version(5, 0), 19);
    EXPECT_EQ(oss::nt_kind_from_version(5, 1), 20);
    EXPECT_EQ(oss::nt_kind_from_version(5, 2), 21);
    EXPECT_EQ(oss::nt_kind_from_version(5, 3), 51);
    EXPECT_EQ(oss::nt_kind_from_version(6, 0), 22);
    EXPECT_EQ(oss::nt_kind_from_version(6, 1), 22);
    EXPECT_EQ(oss::nt_kind_from_version(10, 0), 51);
    EXPECT_EQ(oss::nt_kind_from_version(2, 0), 51);

    EXPECT_EQ(oss::generation_from_version_char('3'), 1);
    EXPECT_EQ(oss::generation_from_version_char('4'), 2);
    EXPECT_EQ(oss::generation_from_version_char('5'), 2);
    EXPECT_EQ(oss::generation_from_version_char('6'), 3);
    EXPECT_EQ(oss::generation_from_version_char('\0'), 3);
}

}  // namespace CORVALEN_UNIT
}  // namespace
