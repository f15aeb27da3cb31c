// Test support: a Windows stand-in that cannot be booted here, on a disk image of signature
// 11111111: a FAT32 system partition (mkfs.fat, the files put by mcopy) or an NTFS one (mkntfs,
// the files put through ntfs-3g) at 2048 with an ntldr stub and boot.ini (XP) or bootmgr and
// Boot\BCD (Vista), a mingw-built kernel and a SYSTEM hive made by hivexregedit --merge whose
// volume keys and MountedDevices entries name the partition.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/mingw_kernels.h"
#include "products/oss/testing/reg_text.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace oss_testing::windows_stand_in {

using TestSupport::ShellChecked;

inline constexpr uint64_t kStart = 2048;
inline constexpr uint64_t kSectors = 81920;  // 40 MiB: enough clusters of one sector for FAT32
inline const std::string kMt = "MTOOLS_SKIP_CHECK=1 ";

enum class SystemFs { kFat32, kNtfs };

// The partition type byte sfdisk writes for the system partition.
inline std::string TypeOf(SystemFs fs) {
    return fs == SystemFs::kNtfs ? "7" : "c";
}

inline std::string N(uint64_t n) {
    return std::to_string(n);
}

inline std::string Hex(uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(n));
    return text;
}

// The volume name of a partition, as Windows makes it.
inline std::string Volume(uint32_t signature, uint64_t start, uint64_t sectors) {
    return "1&30a96598&0&Signature" + Hex(signature) + "Offset" + Hex(start * 512) + "Length" +
           Hex(sectors * 512);
}

// The entries of "MountedDevices" in .reg form: C: on the partition at 2048 of disk 11111111 and
// a GUID-form volume entry.
inline const std::string kMountedDevices =
    "\"\\\\DosDevices\\\\C:\"=hex:11,11,11,11,00,00,10,00,00,00,00,00\n"
    "\"\\\\??\\\\Volume{01234567-89ab-cdef-0123-456789abcdef}\"=hex:"
    "5c,00,3f,00,3f,00,5c,00,53,00,43,00,53,00,49,00,23,00,44,00,69,00,73,00,6b,00,26,00\n";

inline std::string SystemHiveReg(const std::string& mounted = kMountedDevices) {
    reg_keys reg;
    reg.key("\\Select", "\"Current\"=dword:00000001\n");
    for (const char* set : {"ControlSet001", "ControlSet002", "ControlSet003"}) {
        reg.key(std::string("\\") + set + "\\Enum\\STORAGE\\Volume\\" +
                    Volume(0x11111111, kStart, kSectors),
                "\"Driver\"=\"{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\\\0000\"\n");
        reg.key(std::string("\\") + set +
                    "\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\0000",
                "\"Class\"=\"Volume\"\n");
    }
    reg.key("\\MountedDevices", mounted);
    return reg.text();
}

// "-i image@@offset" of the partition at start.
inline std::string At(const std::string& image, uint64_t start) {
    return "-i '" + image + "@@" + N(start * 512) + "' ";
}

inline constexpr char kManager[] = "{9dea862c-5cdd-4e70-acc1-f32b344d4795}";
inline constexpr char kVista[] = "{a5a30fa2-3d06-4e9f-b5f4-a01df9d1fcba}";

// A boot-manager store whose Vista object names the partition at 2048 of disk 11111111.
inline std::string StoreReg() {
    using oss_testing::bcd_element;
    using oss_testing::reg_sz;
    std::string reg = "Windows Registry Editor Version 5.00\n\n[\\Objects]\n\n";
    for (const char* object : {kManager, kVista})
        reg +=
            std::string("[\\Objects\\") + object + "]\n\n[\\Objects\\" + object + "\\Elements]\n\n";
    reg += bcd_element(kManager, "23000003", reg_sz(kVista));
    reg += bcd_element(kVista, "12000004", reg_sz("Windows Vista Business"));
    for (const char* type : {"11000001", "21000001"})
        reg += bcd_element(kVista, type, bcd_device(kStart * 512, 0x11111111));
    reg += bcd_element(kVista, "42000002", reg_sz("\\system32\\winload.exe"));
    reg += bcd_element(kVista, "22000002", reg_sz("\\Windows"));
    return reg;
}

// The source disk: signature 11111111, the FAT32 partition at 2048 holding the XP stand-in
// (ntldr, boot.ini, WINDOWS) or the Vista one (bootmgr, Boot\BCD, Windows).
inline void MakeSystemDisk(const TestSupport::Sandbox& box, const std::string& image, bool vista,
                           SystemFs fs = SystemFs::kFat32,
                           const std::string& mounted = kMountedDevices) {
    hive_folder hives;
    const std::string hive = hives.copy("minimal.hive");
    hives.write("system.reg", SystemHiveReg(mounted));
    ShellChecked("hivexregedit --merge '" + hive + "' '" + hives.path("system.reg") + "'");
    ShellChecked("truncate -s 64M '" + image + "' && printf 'label: dos\\nlabel-id: 0x11111111\\n" +
                 N(kStart) + "," + N(kSectors) + "," + TypeOf(fs) + ",*\\n' | sfdisk -q '" + image +
                 "'");
    const bool ntfs = fs == SystemFs::kNtfs;
    // NTFS: the files go into a folder first, then through ntfs-3g onto a volume made apart and
    // written into the partition.
    const std::string stage = box.File("stage");
    ShellChecked("rm -rf '" + stage + "' && mkdir -p '" + stage + "'");
    if (!ntfs)
        ShellChecked("mkfs.fat -F 32 -s 1 --offset " + N(kStart) + " '" + image + "' " +
                     N(kSectors / 2) + " >/dev/null");
    const std::string at = At(image, kStart);
    const auto put = [&](const std::string& from, const std::string& to) {
        if (ntfs)
            ShellChecked("cp '" + from + "' '" + stage + "/" + to + "'");
        else
            ShellChecked(kMt + "mcopy " + at + "'" + from + "' '::" + to + "'");
    };
    const auto folder = [&](const std::string& name) {
        if (ntfs)
            ShellChecked("mkdir -p '" + stage + "/" + name + "'");
        else
            ShellChecked(kMt + "mmd " + at + "::" + name);
    };
    const std::string system = vista ? "Windows" : "WINDOWS";
    for (const std::string& f : {system, system + "/system32", system + "/system32/config"})
        folder(f);
    put(Kernels::Get().path(vista ? 6 : 5, vista ? 0 : 1), system + "/system32/ntoskrnl.exe");
    put(hive, system + "/system32/config/system");
    std::string mark;
    if (vista) {
        box.WriteFile("bootmgr", std::string(4096, 'B'));
        hives.write("bcd.hive", TestSupport::ReadFile(seed_hive("minimal.hive")));
        hives.write("bcd.reg", StoreReg());
        ShellChecked("hivexregedit --merge '" + hives.path("bcd.hive") + "' '" +
                     hives.path("bcd.reg") + "'");
        put(box.File("bootmgr"), "BOOTMGR");
        folder("Boot");
        put(hives.path("bcd.hive"), "Boot/BCD");
        mark = "BOOTMGR    ";
    } else {
        box.WriteFile("ntldr", "....OS Loader V5.1 ....");
        box.WriteFile("boot.ini",
                      "[boot loader]\r\ntimeout=30\r\n"
                      "default=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
                      "[operating systems]\r\n"
                      "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"XP\" /fastdetect\r\n"
                      "signature(11111111)disk(0)rdisk(0)partition(1)\\WINDOWS=\"XP by "
                      "signature\"\r\n");
        put(box.File("ntldr"), "NTLDR");
        put(box.File("boot.ini"), "BOOT.INI");
        mark = "NTLDR      ";
    }
    if (ntfs) {
        const std::string volume = box.File("ntfs.img");
        const std::string mount = box.File("mnt");
        ShellChecked("rm -f '" + volume + "' && truncate -s " + N(kSectors * 512) + " '" + volume +
                     "' && mkntfs -Q -F -q -p " + N(kStart) + " -H 255 -S 63 '" + volume +
                     "' && mkdir -p '" + mount + "' && ntfs-3g '" + volume + "' '" + mount +
                     "' && { cp -r '" + stage + "'/. '" + mount + "'/; status=$?; umount '" +
                     mount + "'; [ $status -eq 0 ]; } && dd if='" + volume + "' of='" + image +
                     "' bs=512 seek=" + N(kStart) + " conv=notrunc status=none");
    }
    // The loader's name in the boot code, where the boot sector would carry it. NTFS keeps a
    // copy of its boot sector in the partition's last sector, which must stay equal to the first.
    std::vector<uint64_t> bootSectors = {kStart};
    if (ntfs)
        bootSectors.push_back(kStart + kSectors - 1);
    for (uint64_t sector : bootSectors)
        ShellChecked("printf '" + mark + "' | dd of='" + image +
                     "' bs=1 seek=" + N(sector * 512 + 90 + 200) + " conv=notrunc status=none");
    if (ntfs) {
        const std::string part = box.File("source-part.img");
        ShellChecked("dd if='" + image + "' of='" + part + "' bs=512 skip=" + N(kStart) +
                     " count=" + N(kSectors) + " status=none && ntfsfix -n '" + part + "'");
    }
}

}  // namespace oss_testing::windows_stand_in
