// Fuzz target: object paths parsed against the holders of small disks that the partitioning
// tools made: an sfdisk MBR disk named by its signature (primaries of the FAT16 and FAT32
// families, a hidden one, an extended partition with logicals), an sgdisk GPT disk (named by its
// place: its partitions become volumes through the disk model, which this target does not run),
// and an sfdisk disk without signature named by its first partition's FAT serial, which
// mkfs.fat -i set. That disk's second partition has the serial of the MBR disk's first one, so
// that a path by serial may name two holders. The images are made once in a temporary folder,
// read into sparse disks in memory and removed; the file systems come from the content layer's
// stand-in, which reads the FAT serials.
// Input: a path text, one 16-bit unit per two bytes (little-endian); an odd last byte is dropped.
// Nothing may crash or hang; every component read is lower case outside parentheses; a holder or
// disk that a path names has a path of its own that names it again, or names it approximately
// (by place, or by a serial that two of them share).
// With CORVALEN_FUZZ_WRITE_SEEDS naming a folder, the start writes there, as seeds, the path of
// the computer and of every disk and partition.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/sparse_image.h"

namespace {

using DaTesting::SparsePlainDisk;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "da_object_path fuzz: %s\n", what.c_str());
    std::abort();
}

// Runs a tool with its arguments (no shell), the input on its standard input and its output
// discarded; a tool that fails stops the run.
void Run(const std::vector<std::string>& arguments, const std::string& input = {}) {
    int in[2];
    if (::pipe(in) != 0)
        Fail("no pipe");
    const pid_t child = ::fork();
    if (child < 0)
        Fail("no child process");
    if (child == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    for (size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(in[1]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(arguments[0] + " failed");
}

std::string MakeImage(const std::string& folder, const std::string& name, uint64_t bytes) {
    const std::string path = folder + "/" + name;
    Run({"truncate", "-s", std::to_string(bytes), path});
    return path;
}

// The image's sectors that hold data, in a sparse disk of its size with the geometry of 255
// heads and 63 sectors a track.
SparsePlainDisk* ReadImage(const std::string& path) {
    std::unique_ptr<Fdisk::Testing::SparseDisk> device = ReadSparseImage(path);
    if (!device)
        Fail("short image " + path);
    auto* disk = new SparsePlainDisk(std::move(device));
    disk->set_present(true);
    disk->mark_speed_test_taken();  // no throughput measurement at the start
    return disk;
}

// The three disks, made once, as the local computer, with their file systems.
DaTesting::TestComputer& Computer() {
    static DaTesting::TestComputer* computer = [] {
        char folder_template[] = "/tmp/da_object_path.XXXXXX";
        const char* folder = ::mkdtemp(folder_template);
        if (folder == nullptr)
            Fail("no temporary folder");
        const std::string mbr = MakeImage(folder, "mbr.img", 64 << 20);
        Run({"sfdisk", "-q", mbr},
            "label: dos\nlabel-id: 0x0a0b0c0d\n2048,16384,6,*\n18432,16384,b\n"
            "34816,16384,17\n51200,,f\n53248,16384,83\n71680,16384,c\n");
        Run({"mkfs.fat", "-F", "16", "-s", "1", "-i", "0badf00d", "--offset", "2048", mbr, "8192"});
        const std::string gpt = MakeImage(folder, "gpt.img", 32 << 20);
        Run({"sgdisk", "-o", "-n", "1:2048:+8M", "-t", "1:8300", "-n", "2:0:+8M", "-t", "2:0700",
             gpt});
        const std::string unsigned_disk = MakeImage(folder, "nosig.img", 32 << 20);
        Run({"sfdisk", "-q", unsigned_disk},
            "label: dos\nlabel-id: 0x00000000\n2048,16384,6\n18432,,c\n");
        Run({"mkfs.fat", "-F", "16", "-s", "1", "-i", "1234abcd", "--offset", "2048", unsigned_disk,
             "8192"});
        Run({"mkfs.fat", "-F", "16", "-s", "1", "-i", "0badf00d", "--offset", "18432",
             unsigned_disk, "8192"});

        auto* made = new DaTesting::TestComputer;
        for (const std::string& image : {mbr, gpt, unsigned_disk}) {
            made->append_disk(ReadImage(image));
            (void)std::remove(image.c_str());
        }
        (void)::rmdir(folder);
        register_computer(made);
        set_local_computer_pointer(made);
        (void)refresh_holders(made, 0, nullptr);
        // The stand-in reads each FAT boot sector's serial into the partition's file system.
        set_da_fs_codes_enabled(true);
        {
            const Fdisk::Testing::ContentStandIn content;
            da_rescan_file_systems(false, 0);
        }
        return made;
    }();
    return *computer;
}

void WriteSeed(const std::string& folder, const std::u16string& path) {
    std::string bytes;
    for (const char16_t unit : path) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    char name[16];
    std::snprintf(name, sizeof name, "%08x", hash);
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

std::u16string Text(const std::unique_ptr<char16_t[]>& text) {
    return text ? std::u16string(text.get()) : std::u16string();
}

}  // namespace

// Builds the disks; checks that they are named as the fixture means them to be and that every
// own path names its object again; writes the seeds when asked to.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DaTesting::TestComputer& computer = Computer();
    const char* seeds = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (seeds != nullptr && *seeds != 0)
        WriteSeed(seeds, Text(da_computer_path()));
    std::vector<std::u16string> disk_paths;
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        const std::u16string own = Text(da_disk_path(*disk));
        disk_paths.push_back(own);
        bool more = false, approximate = false;
        if (da_disk_of_path(&computer, own.c_str(), &more, &approximate) != disk)
            Fail("a disk's own path names another disk");
        if (seeds != nullptr && *seeds != 0)
            WriteSeed(seeds, own);
        for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
            if (!h->is_volume())
                continue;
            const std::u16string part = Text(da_partition_path(*h));
            if (part.empty())
                Fail("a partition has no path");
            if (da_holder_of_path(nullptr, part.c_str(), &more, &approximate) == nullptr)
                Fail("a partition's own path names nothing");
            if (seeds != nullptr && *seeds != 0)
                WriteSeed(seeds, part);
        }
    }
    if (disk_paths.size() != 3 || disk_paths[0] != u"\\local\\hd_sign(0A0B0C0D)" ||
        disk_paths[2] != u"\\local\\hd_partsn(1234ABCD)")
        Fail("the disks are not named by their signature and serial");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DaTesting::TestComputer& computer = Computer();
    std::u16string path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    std::string component;
    bool more = false;
    for (uint32_t n = 1; n <= 4 && da_path_component(path.c_str(), n, &component, &more); ++n) {
        int depth = 0;
        for (const char c : component) {
            depth += c == '(' ? 1 : (c == ')' && depth > 0 ? -1 : 0);
            if (depth == 0 && c >= 'A' && c <= 'Z')
                Fail("a component keeps an upper-case letter outside parentheses");
        }
        if (!more)
            break;
    }

    bool approximate = false;
    if (stddisk* disk = da_disk_of_path(&computer, path.c_str(), &more, &approximate)) {
        const std::u16string own = Text(da_disk_path(*disk));
        bool again_approximate = false;
        stddisk* again = da_disk_of_path(&computer, own.c_str(), &more, &again_approximate);
        if (again == nullptr)
            Fail("a disk's own path names no disk");
        if (again != disk && !again_approximate)
            Fail("a disk's own path names another disk for certain");
        if (again_approximate && own.find(u"hd_num") == std::u16string::npos &&
            own.find(u"hd_partsn") == std::u16string::npos)
            Fail("a path by signature names its disk only approximately");
    }
    if (holder* h = da_holder_of_path(nullptr, path.c_str(), &more, &approximate)) {
        const std::u16string own = Text(da_partition_path(*h));
        if (own.empty())
            Fail("a holder found by a path has no path");
        bool again_approximate = false;
        holder* again = da_holder_of_path(nullptr, own.c_str(), &more, &again_approximate);
        if (again == nullptr)
            Fail("a holder's own path names no holder");
        if (again != h && !again_approximate)
            Fail("a holder's own path names another holder for certain");
    }
    return 0;
}
