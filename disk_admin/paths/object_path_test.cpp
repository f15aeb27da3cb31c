// Object paths of computers, disks and partitions, made and parsed back over sfdisk images: by
// signature, by the first partition's FAT serial (set with mkfs.fat -i), by place; partitions
// by serial and start or by type family and place; also after the images come in another order.
#include "disk_admin/paths/object_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;

std::string Narrow(const std::unique_ptr<char16_t[]>& text) {
    std::string result;
    if (!text)
        return result;
    for (const char16_t* p = text.get(); *p != 0; ++p)
        result += static_cast<char>(*p);
    return result;
}

// A computer over the test's images, in the order given.
class ImagesComputer : public plain_computer {
public:
    [[nodiscard]] bool probe(uint32_t /*flags*/) override {
        set_probe_state(kProbed);
        return true;
    }
    [[nodiscard]] bool rescan_volumes() override { return false; }
    [[nodiscard]] bool discover_disks(uint32_t flags) override {
        return add_new_disks(this, flags, nullptr);
    }
    [[nodiscard]] bool disk_count(uint32_t* count) override {
        *count = static_cast<uint32_t>(paths.size());
        return true;
    }
    [[nodiscard]] stddisk* create_disk(uint32_t number) override {
        std::unique_ptr<ImageDisk> disk = ImageDisk::OpenHost(paths[number - 1]);
        if (!disk)
            return nullptr;
        disk->number = number;
        images[disk.get()] = paths[number - 1];
        return disk.release();
    }
    std::vector<std::string> paths;
    std::map<const stddisk*, std::string> images;
};

// One image and the place of a partition on it: what a path names across orders.
struct Place {
    std::string image;
    uint64_t start;
    bool operator==(const Place&) const = default;
};

class ObjectPaths : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        set_da_fs_codes_enabled(true);
        const std::string layout =
            "start=2048, size=16384, type=6\n"
            "start=20480, size=16384, type=b\n"
            "start=40960, size=16384, type=c\n";
        // No signature and no file system; a signature; no signature and a FAT serial on the
        // first partition.
        for (const char* name : {"plain.img", "signed.img", "serial.img"}) {
            paths.push_back(sandbox.MakeImage(name, 32 << 20));
            DaTesting::SfdiskLabel(paths.back(), std::string(name) == "signed.img"
                                                     ? "label-id: 0x0a0b0c0d\n" + layout
                                                     : layout);
        }
        DaTesting::Run("printf '\\0\\0\\0\\0' | dd of=" + paths[0] +
                       " bs=1 seek=440 conv=notrunc status=none");
        DaTesting::Run("printf '\\0\\0\\0\\0' | dd of=" + paths[2] +
                       " bs=1 seek=440 conv=notrunc status=none");
        DaTesting::Run("mkfs.fat -F 16 -s 1 -i 1234ABCD --offset 2048 " + paths[2] + " 8192 2>&1");
    }
    void TearDown() override {
        Detach();
        set_da_fs_codes_enabled(false);
    }

    // Brings up a computer over the images in the order given, as the local computer, with a
    // file system detected for every partition.
    void Attach(const std::vector<std::string>& order) {
        Detach();
        computer = std::make_unique<ImagesComputer>();
        computer->paths = order;
        set_local_computer_pointer(computer.get());
        computer->mark_disks_changed();
        (void)update(computer.get(), 0);
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
                if (!h->is_volume())
                    continue;
                auto* fs = new virt_fs;
                fs->fs_record = da_fs_record_for(h, nullptr, 1, disk, h->start(), h->size());
                fs->params = fs->fs_record->params;
                h->set_user_data(fs);
            }
        }
    }
    void Detach() {
        da_volumes().clear();
        if (computer) {
            set_local_computer_pointer(nullptr);
            computer.reset();
        }
    }

    stddisk* DiskOf(const std::string& image) const {
        for (const auto& [disk, path] : computer->images) {
            if (path == image)
                return const_cast<stddisk*>(disk);
        }
        return nullptr;
    }
    holder* PartitionAt(const std::string& image, uint64_t start) const {
        for (holder* h = DiskOf(image)->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_volume() && h->start() == start)
                return h;
        }
        return nullptr;
    }
    Place PlaceOf(const holder* h) const { return {computer->images.at(h->disk()), h->start()}; }

    TestSupport::Sandbox sandbox;
    std::vector<std::string> paths;
    Fdisk::Testing::ContentStandIn content;
    std::unique_ptr<ImagesComputer> computer;
};

TEST_F(ObjectPaths, TextsOfDisksAndPartitions) {
    Attach(paths);
    struct Case {
        size_t image;
        uint64_t start;  // 0: the disk itself
        const char* path;
    };
    const Case cases[] = {
        {0, 0, "\\local\\hd_num(1)"},
        {0, 2048, "\\local\\hd_num(1)\\part_type(06)num(1)"},
        {0, 20480, "\\local\\hd_num(1)\\part_type(0B)num(1)"},
        // The second of the FAT32 family is the 0x0C one.
        {0, 40960, "\\local\\hd_num(1)\\part_type(0C)num(2)"},
        {1, 0, "\\local\\hd_sign(0A0B0C0D)"},
        {1, 40960, "\\local\\hd_sign(0A0B0C0D)\\part_type(0C)num(2)"},
        {2, 0, "\\local\\hd_partsn(1234ABCD)"},
        {2, 2048, "\\local\\hd_partsn(1234ABCD)\\part_sn(1234ABCD)start(2048)"},
        {2, 20480, "\\local\\hd_partsn(1234ABCD)\\part_type(0B)num(1)"},
    };
    EXPECT_EQ(Narrow(da_computer_path()), "\\local");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.start == 0) {
            EXPECT_EQ(Narrow(da_disk_path(*DiskOf(paths[c.image]))), c.path);
            continue;
        }
        holder* h = PartitionAt(paths[c.image], c.start);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Narrow(da_partition_path(*h)), c.path);
    }
    // A holder that is no partition (a table or a free space) has no path.
    for (holder* h = DiskOf(paths[0])->holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_volume()) {
            EXPECT_EQ(da_partition_path(*h), nullptr);
        }
    }
}

TEST_F(ObjectPaths, KeywordsInAnyCaseAndComponents) {
    Attach(paths);
    bool more = true, approximate = true;
    EXPECT_EQ(da_disk_of_path(da_computer_of_path(u"\\LOCAL\\HD_SIGN(0A0B0C0D)"),
                              u"\\LOCAL\\HD_SIGN(0A0B0C0D)", &more, &approximate),
              DiskOf(paths[1]));
    EXPECT_FALSE(more);
    EXPECT_FALSE(approximate);
    std::string part;
    ASSERT_TRUE(da_path_component(u"\\LOCAL\\Hd_Sign(0A0b)\\X", 2, &part, &more));
    EXPECT_EQ(part, "hd_sign(0A0b)");
    EXPECT_TRUE(more);
    EXPECT_FALSE(da_path_component(u"\\local", 2, &part, &more));
    // Texts that name nothing.
    for (const char16_t* bad :
         {u"", u"\\remote\\hd_num(1)", u"\\local\\hd_sign(123456789)", u"\\local\\hd_sign(0A0B0C0D",
          u"\\local\\hd_num(0)", u"\\local\\hd_num(99999999999999999999999)",
          u"\\local\\hd_num(1)\\part_type(0C)num(0)", u"\\local\\hd_num(1)\\part_type(0C)num(3)",
          u"\\local\\hd_num(1)\\part_sn()start(1)"}) {
        EXPECT_EQ(da_holder_of_path(nullptr, bad, &more, &approximate), nullptr);
    }
}

// Every partition's path leads back to it; with the images in another order, the paths by
// signature and serial still find the same partitions, those by place are approximate.
TEST_F(ObjectPaths, EveryPathParsesBackAlsoInAnotherOrder) {
    Attach(paths);
    std::vector<std::pair<std::u16string, Place>> named;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
            std::unique_ptr<char16_t[]> path = da_partition_path(*h);
            if (!path)
                continue;
            bool more = true, approximate = false;
            EXPECT_EQ(da_holder_of_path(nullptr, path.get(), &more, &approximate), h)
                << Narrow(path);
            EXPECT_FALSE(more);
            named.emplace_back(path.get(), PlaceOf(h));
        }
    }
    ASSERT_EQ(named.size(), 9u);
    Attach({paths[2], paths[1], paths[0]});
    for (const auto& [path, place] : named) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        bool more = true, approximate = false;
        holder* h = da_holder_of_path(nullptr, path.c_str(), &more, &approximate);
        ASSERT_NE(h, nullptr);
        if (path.find(u"hd_num") != std::u16string::npos) {
            EXPECT_TRUE(approximate);
            continue;
        }
        EXPECT_FALSE(approximate);
        EXPECT_EQ(PlaceOf(h), place);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
