#include "processor/nls/message_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "common/catalog/message_catalog.h"

namespace {
namespace CORVALEN_UNIT {

TEST(MessageLookup, NamesSelectCatalogTexts) {
    EXPECT_EQ(Processor::message_by_name("TEXT_MENU_EXIT"), catalog_message(2));
    EXPECT_EQ(std::u16string(Processor::message_by_name("TEXT_SHELL_CHOOSE_CLONE")), u"Disk Clone");
    EXPECT_EQ(std::u16string(Processor::message_by_name("TEXT_SHELL_GROUP_DEPLOYMENT")),
              u"New Disk Deployment");
    EXPECT_EQ(Processor::message_by_name("TEXT_MENU_EXI"), nullptr);
    EXPECT_EQ(Processor::message_by_name("TEXT_NOT_THERE"), nullptr);
}

TEST(MessageLookup, EnglishCatalogUsesTheOneOtherPluralRule) {
    EXPECT_EQ(Processor::catalog_plural_kind(), 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
