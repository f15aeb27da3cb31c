// The $Extend indexes the mount makes on 3.x volumes: "$R" of $Reparse and "$O" of $ObjId as
// ntfs-3g filled them (reparse points and object ids set through its extended attributes),
// entries added and taken out, an id leaving "$O" with its file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_extend_indexes.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::NtfsImage;

using ReparseEntry = std::tuple<uint32_t, uint64_t, uint16_t>;  // tag, record, sequence

// Lists "$R" in index order. Each key holds the tag in its first 4 bytes and the file reference
// from byte 4. A missing index is recorded as a failure and gives an empty list, so the caller
// goes on without a null pointer.
std::vector<ReparseEntry> ReparseEntries(ntfs::NTFSDriver& driver) {
    std::vector<ReparseEntry> out;
    ntfs::ReparseIndex* reparse = driver.GetReparseIndex();
    if (reparse == nullptr || reparse->index() == nullptr) {
        ADD_FAILURE() << "no $R";
        return out;
    }
    ntfs::IndexTree::Iterator it(*reparse->index());
    while (it.Advance()) {
        const uint8_t* key = it.entry() + ntfs::indexentry::kKey;
        const ntfs::MftReference ref = ntfs::MftReference::Load(key + 4);
        out.emplace_back(ntfs::Get<uint32_t>(key, 0), ref.number(), ref.sequence);
    }
    return out;
}

std::vector<std::string> ObjectIds(ntfs::NTFSDriver& driver) {
    std::vector<std::string> out;
    ntfs::ObjectIdIndex* ids = driver.GetObjectIdIndex();
    if (ids == nullptr || ids->index() == nullptr) {
        ADD_FAILURE() << "no $O";
        return out;
    }
    ntfs::IndexTree::Iterator it(*ids->index());
    while (it.Advance()) {
        // The length is given because an id is raw bytes and may hold zeros.
        out.emplace_back(reinterpret_cast<const char*>(it.entry()) + ntfs::indexentry::kKey, 16);
    }
    return out;
}

TEST(NtfsExtendIndexes, ReparseAndObjectIdEntriesAsNtfs3gMadeThem) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("setfattr");
    NtfsImage image(16 << 20, "");
    std::string out;
    // Symbolic-link reparse points (relative, to "x"); object ids of 16 bytes.
    ASSERT_EQ(
        image.Fill("touch a b c gone && stat -c %i a b c gone\n"
                   "link=0x0c0000a01000000000000200020002000100000078007800\n"
                   "setfattr -h -n system.ntfs_reparse_data -v $link a\n"
                   "setfattr -h -n system.ntfs_reparse_data -v $link b\n"
                   "setfattr -n system.ntfs_object_id -v 0x000102030405060708090a0b0c0d0e0f c\n"
                   "setfattr -n system.ntfs_object_id -v 0x101112131415161718191a1b1c1d1e1f "
                   "gone\n",
                   &out),
        0)
        << out;
    // The inode number ntfs-3g reports is the MFT record number, printed one per line in the order
    // of the names given to stat.
    std::istringstream in(out);
    uint64_t a = 0, b = 0, c = 0, gone = 0;
    in >> a >> b >> c >> gone;
    // The first 4 bytes of $link, 0c 00 00 a0, read as a little-endian number.
    const uint32_t tag = 0xA000000C;
    const std::string idC("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
    const std::string idGone("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f",
                             16);
    // Kept outside the block, because the sequence numbers are compared after the second mount.
    ntfs::MftReference refA, refC;
    {
        // The block ends with the driver's destruction, which writes its cache to the device; the
        // second mount therefore reads what really reached the image.
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        const std::vector<ReparseEntry> found = ReparseEntries(*driver);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(std::get<1>(found[0]), std::min(a, b));  // same tag: by reference
        EXPECT_EQ(std::get<1>(found[1]), std::max(a, b));
        EXPECT_EQ(std::get<0>(found[0]), tag);
        EXPECT_EQ(ObjectIds(*driver), (std::vector<std::string>{idC, idGone}));

        refA = driver->OpenFileRecord(a)->GetReference();
        refC = driver->OpenFileRecord(c)->GetReference();
        ntfs::ReparseIndex& reparse = *driver->GetReparseIndex();
        // c has no reparse data of its own: the index takes the pair it is given and does not look
        // at the file.
        reparse.AddReparsePoint(tag, refC);
        reparse.AddReparsePoint(tag, refC);  // once only
        reparse.AddReparsePoint(0xA0000003, refA);
        // Tag and reference together name an entry, so a keeps the one just added under
        // 0xA0000003.
        reparse.DeleteReparsePoint(tag, refA);
        reparse.DeleteReparsePoint(tag, refA);  // not there: nothing
        // Sixteen characters that match neither id, so the removal finds nothing.
        driver->GetObjectIdIndex()->RemoveObjectId(
            reinterpret_cast<const uint8_t*>("not an id here!!"));

        // The file's last name goes: its id leaves "$O".
        ntfs::FileRecordHandle file = driver->OpenFileRecord(gone);
        ntfs::AttributeHandle name(file->FindAttribute(ntfs::kFileName, 0, {}), true, file.get());
        std::vector<uint8_t> value(name->GetDataSize());
        ASSERT_EQ(name->Read(0, static_cast<uint32_t>(value.size()), value.data()), value.size());
        // The value was copied out above, so the handle can go before RemoveFileName takes the
        // attribute away.
        name.Reset();
        (void)file->RemoveFileName(value.data());
    }
    auto device = image.OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    // Of the two entries found first, a's is gone and b's stays; the additions are c under the
    // same tag and a under the lower one.
    EXPECT_EQ(
        ReparseEntries(*driver),
        (std::vector<ReparseEntry>{{0xA0000003, a, refA.sequence},  // lower tag first
                                   {tag, b, driver->OpenFileRecord(b)->GetReference().sequence},
                                   {tag, c, refC.sequence}}));
    EXPECT_EQ(ObjectIds(*driver), std::vector<std::string>{idC});
}

}  // namespace CORVALEN_UNIT
}  // namespace
