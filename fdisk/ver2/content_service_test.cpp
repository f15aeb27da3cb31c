#include "fdisk/ver2/content_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fdisk/ver2/error.h"

namespace Fdisk {
namespace {

// The content layer may take its entries away from inside one of them (a job that ends the
// program's content service): the running entry finishes on its own copy.
TEST(ContentServiceSlot, AnEntryThatRemovesTheServiceFinishesItsRun) {
    auto sizes = std::make_shared<std::vector<uint64_t>>(32, 4096);
    Platform::ScopedHook<ContentService> scoped(Platform::SlotOf<ContentService>(),
                                                {[sizes](uint32_t, PartitionParameters& record) {
                                                     SetContentService({});
                                                     record.sectorCount = (*sizes)[31];
                                                     return Common::Error();
                                                 },
                                                 nullptr});
    sizes.reset();
    PartitionParameters record;
    EXPECT_TRUE(RunParameterEntry(kReadParameters, record).IsEmpty());
    EXPECT_EQ(record.sectorCount, 4096u);
    EXPECT_EQ(RunParameterEntry(kReadParameters, record).GetCode(), Codes::kNotImplemented);
}

}  // namespace
}  // namespace Fdisk
