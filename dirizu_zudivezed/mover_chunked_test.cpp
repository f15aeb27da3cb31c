// The chunked file move between two ext2 images: a destination with room for less than the file
// first waits (state 3), then the move restarts chunked, emptying the source from its end while
// the destination fills, and reorders the pieces in place. Cases of 0 to 3 whole pieces, with and
// without a head piece, and reorder writes that the destination's files fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dirizu_zudivezed/mover_file.h"
#include "dirizu_zudivezed/testing/failing_mounter.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;

constexpr uint64_t kHead = (1u << 20) + 4321;

struct ChunkCase {
    uint32_t pieces;
    bool head;
    // Reorder writes that fail: `count` of them from the n-th on (none when count is 0).
    uint32_t nth = 0;
    uint32_t count = 0;
    // After the first failed write the transfer buffers are released, as the operation does when
    // it ends: the move must give its pieces back before they go.
    bool release = false;
};

// Whether the bytes hold the piece somewhere (candidates found by its first bytes, so that the
// sanitizers' checks of each comparison stay short).
bool Contains(const std::string& bytes, const std::string& piece) {
    const std::string prefix = piece.substr(0, 64);
    for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
        if (bytes.compare(at, piece.size(), piece) == 0) {
            return true;
        }
    }
    return false;
}

std::string CaseName(const ::testing::TestParamInfo<ChunkCase>& info) {
    std::string name =
        std::to_string(info.param.pieces) + "_pieces" + (info.param.head ? "_and_head" : "");
    if (info.param.count != 0) {
        name += "_failing_" + std::to_string(info.param.count) + "_from_write_" +
                std::to_string(info.param.nth);
    }
    if (info.param.release) {
        name += "_then_released";
    }
    return name;
}

class ChunkedMove : public ::testing::TestWithParam<ChunkCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("debugfs");
        size = GetParam().pieces * kChunkSize + (GetParam().head ? kHead : 0);
        original = box.File("tree/f.bin");
        RelocTesting::Run("mkdir -p '" + box.File("tree") + "' && head -c " + std::to_string(size) +
                          " /dev/urandom > '" + original + "'");
        source = box.File("source.img");
        destination = box.File("destination.img");
        RelocTesting::MakeVolume(Fs::kExt2, source, 64 << 20, box.File("tree"));
        RelocTesting::MakeVolume(Fs::kExt2, destination, 40 << 20, "");
        volumes.AddImage(1, source);
        volumes.AddImage(2, destination);
        // Leave the destination room for half the file.
        const uint64_t room = to.free_space();
        to.close();
        ASSERT_GT(room, size);
        RelocTesting::Run("head -c " + std::to_string(room - size / 2) + " /dev/urandom > '" +
                          box.File("filler") + "' && debugfs -w -R 'write \"" + box.File("filler") +
                          "\" filler' '" + destination + "' >/dev/null");
        ASSERT_LT(to.free_space(), size);
    }

    // Removes the filler, as a growing destination volume would give room.
    void GiveRoom() {
        std::unique_ptr<rio_dir> root(to.open_directory(u""));
        root->remove_file(u"filler");
        EXPECT_TRUE(root->ok());
    }

    TestSupport::Sandbox box;
    RelocTesting::TestVolumes volumes;
    uint64_t size = 0;
    std::string original;
    std::string source;
    std::string destination;
    Mounter from{1};
    RelocTesting::FailingMounter to{2};
};

TEST_P(ChunkedMove, TheDestinationFileEqualsTheSource) {
    const ChunkCase& c = GetParam();
    std::unique_ptr<MoverFile> mover(
        new MoverFile(&from, &to, UString(), u"f.bin", UString(), u"f.bin"));
    EXPECT_FALSE(mover->step());
    ASSERT_EQ(mover->state(), kMoveDestinationFull);
    EXPECT_FALSE(mover->chunked());
    bool gaveRoom = false;
    bool armed = false;
    int32_t state = -1;
    for (int i = 0; i < 1000; ++i) {
        (void)mover->step();
        state = mover->state();
        EXPECT_LE(mover->done_size(), mover->total_size());
        if (state == kMoveDestinationFull && mover->chunked() && !gaveRoom) {
            GiveRoom();
            gaveRoom = true;
        }
        if (mover->source_consumed() && !armed && c.count != 0) {
            to.Arm(c.nth, c.count);
            armed = true;
        }
        if (c.release && to.failed_writes() != 0) {
            release_transfer_buffers();
            state = mover->state();
        }
        if (state == kMoveDone || state == kMoveOutOfSpace || state >= kMoveNoDestinationEntry) {
            break;
        }
    }
    EXPECT_TRUE(mover->chunked());
    EXPECT_TRUE(gaveRoom);
    const bool givesUp = c.count > kReorderRetries || c.release;
    EXPECT_EQ(state, givesUp ? kMoveReorderFailed : kMoveDone);
    if (c.count != 0 && c.pieces > 0 && !c.release) {
        EXPECT_EQ(to.failed_writes(), c.count);
    }
    if (!givesUp) {
        EXPECT_EQ(mover->done_size(), size);
    }
    mover.reset();
    from.close();
    to.close();

    std::string report;
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, source, &report)) << report;
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, destination, &report)) << report;
    EXPECT_FALSE(RelocTesting::Exists(Fs::kExt2, source, "f.bin"));
    if (!givesUp) {
        EXPECT_EQ(RelocTesting::Md5Of(Fs::kExt2, destination, "f.bin"),
                  RelocTesting::HostMd5(original));
        return;
    }
    // Given up: the pieces held in the buffers went back into the file, so every piece of the
    // source is still found in it.
    RelocTesting::Run("debugfs -R 'dump /f.bin \"" + box.File("moved") + "\"' '" + destination +
                      "'");
    const std::string moved = TestSupport::ReadFile(box.File("moved"));
    const std::string bytes = TestSupport::ReadFile(original);
    const uint64_t m = size % kChunkSize;
    EXPECT_GT(moved.size(), size);
    EXPECT_TRUE(Contains(moved, bytes.substr(0, m)));
    for (uint64_t at = m; at < size; at += kChunkSize) {
        EXPECT_TRUE(Contains(moved, bytes.substr(at, kChunkSize))) << "piece at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, ChunkedMove,
                         ::testing::Values(ChunkCase{0, true}, ChunkCase{1, false},
                                           ChunkCase{1, true}, ChunkCase{2, false},
                                           ChunkCase{2, true}, ChunkCase{3, false},
                                           ChunkCase{3, true}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(ReorderFaults, ChunkedMove,
                         ::testing::Values(ChunkCase{3, true, 1, 1}, ChunkCase{3, true, 2, 1},
                                           ChunkCase{3, true, 3, 1}, ChunkCase{2, false, 2, 1},
                                           ChunkCase{3, true, 3, kReorderRetries + 1},
                                           ChunkCase{2, true, 3, 1, true}),
                         CaseName);

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
