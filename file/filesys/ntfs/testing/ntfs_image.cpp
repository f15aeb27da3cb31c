#include "file/filesys/ntfs/testing/ntfs_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "tests/support/shell.h"

namespace NtfsTesting {

namespace {

uint64_t Number(const std::string& text) {
    return std::stoull(text, nullptr, 0);
}

std::string Trim(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    const size_t b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The first number of a value such as "1440 (0x5a0)".
uint64_t FirstNumber(const std::string& value) {
    std::istringstream in(value);
    std::string word;
    in >> word;
    return Number(word);
}

}  // namespace

std::string Describe(const DumpedAttribute& a) {
    std::ostringstream out;
    out << std::hex << "type 0x" << a.type << (a.resident ? " resident" : " non-resident")
        << " flags 0x" << a.flags << " id " << std::dec << a.instance << " name '" << a.name
        << "' size " << a.dataSize;
    if (!a.resident) {
        out << " alloc " << a.allocatedSize << " init " << a.initializedSize << " vcn "
            << a.lowestVcn << ".." << a.highestVcn << " runs";
        for (const ntfs::Run& r : a.runs) {
            out << " (" << r.vcn << "," << r.lcn << "," << r.length << ")";
        }
    }
    return out.str();
}

NtfsImage::NtfsImage(uint64_t bytes, const std::string& options) {
    box_.MakeImage("disk.img", bytes);
    std::string out;
    const std::string command = "mkntfs -F -Q " + options + " '" + path() + "' 2>&1";
    EXPECT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
}

int NtfsImage::Fill(const std::string& script, std::string* output, const std::string& options) {
    const std::string mnt = box_.File("mnt");
    (void)TestSupport::Shell("mkdir -p '" + mnt + "'");
    std::string out;
    const std::string o = options.empty() ? std::string() : " -o '" + options + "'";
    if (TestSupport::Shell("ntfs-3g" + o + " '" + path() + "' '" + mnt + "' 2>&1", &out) != 0) {
        ADD_FAILURE() << "ntfs-3g: " << out;
        return -1;
    }
    box_.WriteFile("fill.sh", script);
    const int status =
        TestSupport::Shell("cd '" + mnt + "' && sh -e '" + box_.File("fill.sh") + "' 2>&1", output);
    const int unmounted = TestSupport::Shell("fusermount -u '" + mnt + "' 2>&1", &out);
    EXPECT_EQ(unmounted, 0) << out;
    return status;
}

uint64_t NtfsImage::DfFree() {
    std::string out;
    const int status = Fill("df -B1 --output=avail . | tail -n 1", &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0 ? std::stoull(Trim(out)) : 0;
}

std::unique_ptr<Fdisk::ImageFileDisk> NtfsImage::OpenDevice(uint32_t sectorSize,
                                                            bool readOnly) const {
    TestSupport::ScopedRoot root("/");
    Fdisk::Error error;
    auto device = Fdisk::ImageFileDisk::Open(path(), error, sectorSize);
    EXPECT_NE(device, nullptr) << "opening the image: code " << error.GetCode();
    return device;
}

std::unique_ptr<ntfs::NTFSDriver> NtfsImage::Mount(Fdisk::SimpleDisk& disk,
                                                   Common::Error* refusal) {
    FileSystemDriver* driver =
        ntfs::NTFSDriver::TryOpen(&disk, 0, disk.GetLastSector() + 1, nullptr, refusal);
    return std::unique_ptr<ntfs::NTFSDriver>(static_cast<ntfs::NTFSDriver*>(driver));
}

std::map<std::string, std::string> NtfsImage::MftInfo() const {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsinfo -m '" + path() + "' 2>/dev/null", &out), 0);
    std::map<std::string, std::string> fields;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            fields.emplace(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
    }
    return fields;
}

std::vector<DumpedAttribute> NtfsImage::Attributes(uint64_t record) const {
    std::string out;
    if (TestSupport::Shell(
            "ntfsinfo -i " + std::to_string(record) + " -v '" + path() + "' 2>/dev/null", &out) !=
        0) {
        return {};
    }
    std::vector<DumpedAttribute> attributes;
    std::istringstream in(out);
    std::string line;
    bool inRunlist = false;
    while (std::getline(in, line)) {
        if (line.rfind("Dumping attribute ", 0) == 0) {
            DumpedAttribute a;
            const size_t open = line.find("(0x");
            a.type = static_cast<uint32_t>(Number(line.substr(open + 1)));
            attributes.push_back(a);
            inRunlist = false;
            continue;
        }
        if (attributes.empty() || (line.rfind("\t\t", 0) == 0 && !inRunlist)) {
            continue;  // lines of a nested dump (the attribute list's entries)
        }
        DumpedAttribute& a = attributes.back();
        if (inRunlist) {
            std::istringstream fields(line);
            std::string vcn, lcn, length;
            if (line.rfind("\t\t\t", 0) == 0 && (fields >> vcn >> lcn >> length)) {
                ntfs::Run run{};
                run.vcn = Number(vcn);
                run.lcn = lcn.find("0x") == 0 ? static_cast<int64_t>(Number(lcn)) : -1;
                run.length = static_cast<uint32_t>(Number(length));
                // The VCNs another extent maps are shown as not mapped: not this extent's runs.
                if (lcn != "<RL_NOT_MAPPED>") {
                    a.runs.push_back(run);
                }
                continue;
            }
            inRunlist = false;
        }
        // ntfsinfo prints "Lowest VCN" without a colon.
        const std::string lowest = "\tLowest VCN";
        size_t colon = line.find(':');
        size_t valueAt = colon + 1;
        if (colon == std::string::npos && line.rfind(lowest, 0) == 0) {
            colon = valueAt = lowest.size();
        }
        if (colon == std::string::npos || line.rfind("\t", 0) != 0) {
            continue;
        }
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(valueAt));
        if (key == "Resident") {
            a.resident = value == "Yes";
        } else if (key == "Attribute flags") {
            a.flags = static_cast<uint32_t>(Number(value));
        } else if (key == "Attribute instance") {
            a.instance = static_cast<uint32_t>(FirstNumber(value));
        } else if (key == "Data size") {
            a.dataSize = FirstNumber(value);
        } else if (key == "Allocated size") {
            a.allocatedSize = FirstNumber(value);
        } else if (key == "Initialized size") {
            a.initializedSize = FirstNumber(value);
        } else if (key == "Lowest VCN") {
            a.lowestVcn = FirstNumber(value);
        } else if (key == "Highest VCN") {
            a.highestVcn = FirstNumber(value);
        } else if (key == "Runlist") {
            inRunlist = true;
        }
    }
    return attributes;
}

bool NtfsImage::Cat(uint64_t record, uint32_t type, const std::string& name,
                    std::string& bytes) const {
    std::ostringstream command;
    command << "ntfscat -i " << record << " -a " << type
            << (name.empty() ? std::string() : " -n '" + name + "'") << " '" << path()
            << "' 2>/dev/null";
    return TestSupport::Shell(command.str(), &bytes) == 0;
}

std::string NtfsImage::Label() const {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfslabel '" + path() + "' 2>/dev/null", &out), 0);
    return Trim(out.substr(0, out.find('\n')));
}

int NtfsImage::Fix(std::string* out) const {
    return TestSupport::Shell("ntfsfix -n '" + path() + "' 2>&1", out);
}

int NtfsImage::ResizeCheck(std::string* out) const {
    return TestSupport::Shell("ntfsresize -i -f -n '" + path() + "' 2>&1", out);
}

std::string NtfsImage::Bytes() const {
    return TestSupport::ReadFile(path());
}

void NtfsImage::Patch(uint64_t offset, const std::string& bytes) const {
    std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << "patch of " << bytes.size() << " bytes at " << offset;
}

uint32_t CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Error& error) {
        return error.GetCode();
    }
    return 0;
}

void ExpectConsistent(const NtfsImage& image) {
    std::string out;
    EXPECT_EQ(image.Fix(&out), 0) << out;
    EXPECT_EQ(out.find("MFT and MFTMirr"), std::string::npos) << out;
    EXPECT_EQ(image.ResizeCheck(&out), 0) << out;
}

std::vector<std::string> DescribeAll(const std::vector<DumpedAttribute>& attributes) {
    std::vector<std::string> out;
    for (const DumpedAttribute& d : attributes) {
        out.push_back(Describe(d));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectDriverSeesWhatNtfsinfoSees(const NtfsImage& image, uint64_t record) {
    auto device = image.OpenDevice();
    Common::Error refusal;
    auto driver = NtfsImage::Mount(*device, &refusal);
    ASSERT_NE(driver, nullptr) << std::hex << refusal.GetCode() << " " << refusal.GetTag();
    EXPECT_EQ(DescribeAll(DriverAttributes(*driver, record)),
              DescribeAll(image.Attributes(record)));
}

uint64_t FillFragmented(NtfsImage& image, uint32_t dataBytes, uint32_t files, uint32_t fileBytes) {
    const std::string n = std::to_string(files);
    std::string out;
    const int status =
        image.Fill("head -c " + std::to_string(dataBytes) + " /dev/urandom > data\n" +
                       "for i in $(seq 1 " + n + "); do head -c " + std::to_string(fileBytes) +
                       " /dev/zero > f$i; done\n"
                       "head -c 100000000 /dev/zero > filler 2>/dev/null || true\n"
                       "for i in $(seq 1 2 " +
                       n +
                       "); do rm f$i; done\n"
                       "stat -c %i data\n",
                   &out);
    EXPECT_EQ(status, 0) << out;
    uint64_t record = 0;
    std::istringstream(out) >> record;
    return status == 0 ? record : 0;
}

std::vector<DumpedAttribute> DriverAttributes(ntfs::NTFSDriver& driver, uint64_t record) {
    std::vector<DumpedAttribute> attributes;
    ntfs::FileRecordHandle handle = driver.OpenFileRecord(record);
    ntfs::BaseFileRecord* file = handle.get();
    ntfs::AttributeHandle current;
    for (ntfs::Attribute* a = file->NextAttribute(nullptr); a != nullptr;) {
        current.Set(a, true, file);
        const uint8_t* h = a->GetRecordHeader();
        DumpedAttribute d;
        d.type = ntfs::Get<uint32_t>(h, ntfs::attr::kType);
        d.resident = h[ntfs::attr::kNonResident] == 0;
        d.flags = ntfs::Get<uint16_t>(h, ntfs::attr::kFlags);
        d.instance = ntfs::Get<uint16_t>(h, ntfs::attr::kInstance);
        if (d.resident) {
            d.dataSize = ntfs::Get<uint32_t>(h, ntfs::attr::kValueLength);
        } else {
            d.dataSize = ntfs::Get<uint64_t>(h, ntfs::attr::kDataSize);
            d.allocatedSize = ntfs::Get<uint64_t>(h, ntfs::attr::kAllocatedSize);
            d.initializedSize = ntfs::Get<uint64_t>(h, ntfs::attr::kInitializedSize);
            d.lowestVcn = ntfs::Get<uint64_t>(h, ntfs::attr::kLowestVcn);
            d.highestVcn = ntfs::Get<uint64_t>(h, ntfs::attr::kHighestVcn);
            d.runs = static_cast<ntfs::NonresAttribute*>(a)->runs().runs();
        }
        attributes.push_back(d);
        if (attributes.size() == 1) {
            // A list names every attribute but itself: that one is read from the base record.
            uint8_t* raw = file->GetRecordData();
            for (uint32_t at = ntfs::Get<uint16_t>(raw, ntfs::record::kFirstAttribute);
                 ntfs::Get<uint32_t>(raw, at) != ntfs::record::kEndMarker;
                 at += ntfs::Get<uint32_t>(raw, at + ntfs::attr::kLength)) {
                const uint8_t* l = raw + at;
                if (ntfs::Get<uint32_t>(l, ntfs::attr::kType) != ntfs::kAttributeList) {
                    continue;
                }
                DumpedAttribute e;
                e.type = ntfs::kAttributeList;
                e.resident = l[ntfs::attr::kNonResident] == 0;
                e.flags = ntfs::Get<uint16_t>(l, ntfs::attr::kFlags);
                e.instance = ntfs::Get<uint16_t>(l, ntfs::attr::kInstance);
                if (e.resident) {
                    e.dataSize = ntfs::Get<uint32_t>(l, ntfs::attr::kValueLength);
                } else {
                    e.dataSize = ntfs::Get<uint64_t>(l, ntfs::attr::kDataSize);
                    e.allocatedSize = ntfs::Get<uint64_t>(l, ntfs::attr::kAllocatedSize);
                    e.initializedSize = ntfs::Get<uint64_t>(l, ntfs::attr::kInitializedSize);
                    e.lowestVcn = ntfs::Get<uint64_t>(l, ntfs::attr::kLowestVcn);
                    e.highestVcn = ntfs::Get<uint64_t>(l, ntfs::attr::kHighestVcn);
                    const uint32_t pairs = ntfs::Get<uint16_t>(l, ntfs::attr::kPairsOffset);
                    e.runs = ntfs::RunList::Decode(
                                 l + pairs, ntfs::Get<uint32_t>(l, ntfs::attr::kLength) - pairs,
                                 e.lowestVcn, e.highestVcn)
                                 .runs();
                }
                attributes.push_back(e);
            }
        }
        ntfs::Attribute* next = file->NextAttribute(a);
        current.Reset();
        a = next;
    }
    return attributes;
}

Driver::Driver(NtfsImage& image) : device(image.OpenDevice()) {
    FileSystemDriver* opened =
        ntfs::NTFSDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
    EXPECT_NE(opened, nullptr);
    if (opened != nullptr) {
        hold = std::make_unique<DriverHold>(*opened);
        ntfs = static_cast<ntfs::NTFSDriver*>(opened);
    }
}

ntfs::NTFSDirectory& Driver::Root() const {
    return dynamic_cast<ntfs::NTFSDirectory&>(ntfs->GetDirectory(0));
}

ntfs::NTFSDirectory& Driver::Directory(const UString& name) const {
    return dynamic_cast<ntfs::NTFSDirectory&>(ntfs->GetDirectory(Root().LookupDirectory(name)));
}

}  // namespace NtfsTesting
