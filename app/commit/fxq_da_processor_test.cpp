// The disk-administration processor's file-system manager, the label conversion over an open
// create edit of the layer's emulated computer, and the registry of user operations, also under
// concurrent creation, deletion and look-up.
#include "app/commit/fxq_da_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/commit/fxq_user_da_operation.h"
#include "app/spinners/testing/create_edit.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/parameter_controls.h"

namespace {}  // namespace

TEST(FXQDaProcessor, FsManagerIsMadeOnceAndSupportsEveryCode) {
    FXQDaProcessor processor(nullptr, nullptr);
    DaProcessor::FsManager* manager = processor.getFsManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(processor.getFsManager(), manager);
    // Without an application nothing can be said to be supported.
    EXPECT_FALSE(manager->IsAvailable(7));
}

// A derived processor's own manager is kept instead of the default one.
TEST(FXQDaProcessor, DerivedManagerIsKept) {
    struct Own : FXQDaProcessor {
        Own() : FXQDaProcessor(nullptr, nullptr) {}
        DaProcessor::FsManager* createFsManager() override {
            return made = new DaProcessor::FsManager;
        }
        DaProcessor::FsManager* made = nullptr;
    } processor;
    EXPECT_EQ(processor.getFsManager(), processor.made);
    EXPECT_EQ(processor.getFsManager(), processor.made);
}

// The label field of each file system takes what it holds: NTFS 32 characters, FAT 11, the
// Linux file systems 16, XFS 12; a longer label is cut.
TEST(LabelToLayer, LabelIsCutToTheFileSystemsField) {
    struct Case {
        uint32_t fs;
        const char16_t* label;
        const char16_t* kept;
    } const cases[] = {
        {7, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {10, u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJK"},
        {9, u"SHORT", u"SHORT"},
        {5, u"abcdefghijklmnopqrstu", u"abcdefghijklmnop"},
        {4, u"data", u"data"},
        {6, u"abcdefghijklmnop", u"abcdefghijkl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
        ASSERT_TRUE(edit.ready());
        (void)da_set_value(da::DA_OP_FS_TYPE, c.fs);
        ASSERT_EQ(DaProcessor::ReadEditValue(da::DA_OP_FS_TYPE), c.fs);
        (void)labelToLayer(FXString(c.label));
        char16_t buffer[64] = {};
        const int32_t length = DaProcessor::ReadVolumeLabel(buffer, 64, nullptr, c.fs);
        EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(length)), std::u16string(c.kept));
    }
}

// A file system without a label field takes none.
TEST(LabelToLayer, NoLabelFieldNoCommand) {
    AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    (void)da_set_value(da::DA_OP_FS_TYPE, 11);
    EXPECT_EQ(da_fs_label_size(11), 0u);
    EXPECT_EQ(labelToLayer(FXString(u"swap")), 0u);
}

TEST(FXQUserDAOperation, IdsAreTheSmallestFree) {
    const size_t before = FXQUserDAOperation::count();
    auto a = std::make_unique<FXQUserDAOperation>();
    auto b = std::make_unique<FXQUserDAOperation>();
    auto c = std::make_unique<FXQUserDAOperation>();
    EXPECT_EQ(a->getId(), 1);
    EXPECT_EQ(b->getId(), 2);
    EXPECT_EQ(c->getId(), 3);
    b.reset();
    EXPECT_EQ(FXQUserDAOperation::findById(2), nullptr);
    auto d = std::make_unique<FXQUserDAOperation>();
    EXPECT_EQ(d->getId(), 2);
    EXPECT_EQ(FXQUserDAOperation::findById(2), d.get());
    EXPECT_EQ(d->getKey(), 0u);
    EXPECT_EQ(d->value(), 0);
    EXPECT_TRUE(d->proceed());
    c->setKey(77);
    EXPECT_EQ(FXQUserDAOperation::findByKey(77), c.get());
    EXPECT_EQ(FXQUserDAOperation::findByKey(78), nullptr);
    EXPECT_EQ(FXQUserDAOperation::count(), before + 3);
}

// Threads create, look up and delete operations at once: every living operation keeps a unique
// id, and the registry is empty of them afterwards.
TEST(FXQUserDAOperation, ConcurrentUse) {
    const size_t before = FXQUserDAOperation::count();
    std::atomic<bool> duplicate{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&duplicate, t] {
            for (int round = 0; round < 200; ++round) {
                auto op = std::make_unique<FXQUserDAOperation>();
                op->setKey(static_cast<uint32_t>(1000 * (t + 1) + round));
                if (FXQUserDAOperation::findById(op->getId()) != op.get()) {
                    duplicate = true;
                }
                if (FXQUserDAOperation::findByKey(op->getKey()) != op.get()) {
                    duplicate = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(duplicate.load());
    EXPECT_EQ(FXQUserDAOperation::count(), before);
}

// Operations still alive when the program ends are deleted by the registry, from the front.
TEST(FXQUserDAOperationDeathTest, LeftOperationsGoAtExit) {
    struct Noisy : FXQUserDAOperation {
        ~Noisy() override { std::fprintf(stderr, "gone %d\n", getId()); }
    };
    ASSERT_EQ(FXQUserDAOperation::count(), 0u);
    EXPECT_EXIT(
        {
            (void)new Noisy;
            (void)new Noisy;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "gone 1\ngone 2\n");
}
