// ScriptedDevices: a device seam for tests. Nodes are files of the sandbox root (image files, or
// links to loop devices the test made); the C library does the real work, and a script per node
// changes what the node answers:
// - control requests: a fixed answer copied into the request's argument, or a refusal;
// - status: the node reports itself as a block (or other) device;
// - faults: sectors whose transfers fail (for a number of attempts, or always), transfers that
//   move at most a given number of bytes, and a node that vanishes (every later call fails);
// - a hold: transfers from a sector on wait until the test releases them, so that it can act
//   while an operation is in the middle of its work.
// Every transfer on a scripted node is logged. Unscripted nodes and unscripted requests go to
// the C library unchanged. Scripts reach the handles opened while the seam is installed.
//
//     Platform::ScriptedDevices devices;
//     devices.Script("/dev/sdb").ReportAs(S_IFBLK).Answer(BLKSSZGET, 4096);
//     devices.Script("/dev/sdc").FailSectors(512, {3, 4});
//     Platform::ScopedDeviceSeam seam(devices);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace Platform {

// Which transfers a fault hits.
enum FaultOn : uint32_t { kFaultOnReads = 1, kFaultOnWrites = 2, kFaultOnBoth = 3 };

// One transfer that reached a scripted node.
struct DeviceTransfer {
    bool write;
    uint64_t offset;
    uint64_t length;  // as asked
    int64_t result;   // bytes moved, or -1

    bool operator==(const DeviceTransfer&) const = default;
};

class ScriptedDevices : public DeviceSeam {
    struct NodeState;

public:
    static constexpr uint32_t kAlways = UINT32_MAX;

    // The script of one node; each call changes it at once, also for handles already open.
    class Node {
    public:
        // The request succeeds and copies the bytes into its argument.
        Node& Answer(unsigned long request, const void* bytes, size_t length);
        template <typename T>
        Node& Answer(unsigned long request, const T& value) {
            return Answer(request, &value, sizeof(value));
        }
        // The request fails with the error number.
        Node& Refuse(unsigned long request, int error);
        // The request is answered by the function, which sees the request's argument and
        // answers what ioctl would (set errno itself when it answers -1).
        Node& Handle(unsigned long request, std::function<int(void* argument)> handler);
        // SCSI INQUIRY (through SG_IO and through the legacy command request) answers these
        // bytes (36 at most are used).
        Node& Inquiry(const std::vector<uint8_t>& data);
        // Status queries report this file type (S_IFBLK, S_IFCHR, ...) and device number; a
        // block or character device reports size 0, as the kernel does.
        Node& ReportAs(mode_t type, dev_t rdev = 0);
        // Transfers of the kind that touch one of the sectors (of sectorSize bytes) fail with the
        // error number and move nothing; each failure uses up one of the sector's attempts.
        Node& FailSectors(uint32_t sectorSize, const std::vector<uint64_t>& sectors,
                          uint32_t on = kFaultOnBoth, uint32_t times = kAlways, int error = EIO);
        // Forgets every sector fault.
        Node& HealSectors();
        // Transfers of the kind that reach the sector (of sectorSize bytes) or any after it wait
        // until Release.
        Node& HoldFrom(uint32_t sectorSize, uint64_t sector, uint32_t on = kFaultOnBoth);
        // Each transfer moves at most this many bytes (at least 1).
        Node& LimitTransfers(size_t maxBytes);
        // From now on the node is gone: opening it and its status fail with ENOENT, every call
        // on a handle of it with ENODEV (closing still closes).
        Node& Vanish();

    private:
        friend class ScriptedDevices;
        Node(ScriptedDevices& owner, NodeState& state) : owner_(owner), state_(state) {}
        ScriptedDevices& owner_;
        NodeState& state_;
    };

    ScriptedDevices();
    ~ScriptedDevices() override;
    ScriptedDevices(const ScriptedDevices&) = delete;
    ScriptedDevices& operator=(const ScriptedDevices&) = delete;

    // The release text that uname answers while the seam is installed (empty: the real one).
    void SetKernelRelease(std::string release);

    // The script of a boot-medium path, resolved through the path root now.
    Node Script(std::string_view path);
    // The transfers logged on the node so far, oldest first; ClearLog forgets them.
    [[nodiscard]] std::vector<DeviceTransfer> Transfers(std::string_view path) const;
    void ClearLog(std::string_view path);
    // Whether a transfer on the node waits in its hold now; Release lets it (and every later
    // one) go on.
    [[nodiscard]] bool Holding(std::string_view path) const;
    void Release(std::string_view path);
    // How often a handle of the node was flushed.
    [[nodiscard]] uint32_t Syncs(std::string_view path) const;

    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int handle) override;
    ssize_t Pread(int handle, void* buffer, size_t length, off_t offset) override;
    ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) override;
    int Fsync(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;
    int Stat(const char* path, struct stat* status) override;
    int Fstat(int handle, struct stat* status) override;
    int Uname(struct utsname* name) override;

private:
    struct SectorFault {
        uint32_t sectorSize;
        uint64_t sector;
        uint32_t on;
        uint32_t remaining;
        int error;
    };
    struct ControlAnswer {
        int error;  // 0: answer with the bytes (or through the handler)
        std::vector<uint8_t> bytes;
        std::function<int(void*)> handler;
    };
    struct NodeState {
        std::map<unsigned long, ControlAnswer> answers;
        bool reportType = false;
        mode_t type = 0;
        dev_t rdev = 0;
        std::vector<SectorFault> faults;
        size_t maxTransfer = 0;  // 0: no limit
        uint32_t holdOn = 0;     // the kinds held; 0: none
        uint64_t holdFrom = 0;   // byte offset
        uint32_t waiting = 0;    // transfers waiting in the hold
        bool gone = false;
        std::vector<DeviceTransfer> log;
        uint32_t syncs = 0;
    };

    NodeState* NodeOf(int handle) const;
    NodeState* NodeAt(const std::string& resolved) const;
    ssize_t Transfer(int handle, bool write, void* buffer, size_t length, off_t offset);
    void ApplyType(const NodeState& node, struct stat* status) const;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, std::unique_ptr<NodeState>> nodes_;  // by resolved path
    std::map<int, std::string> handles_;                       // open handle -> resolved path
    std::string release_;
    SystemDevices system_;
};

}  // namespace Platform
