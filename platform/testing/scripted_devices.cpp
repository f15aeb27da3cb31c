/*
 * Passes file and device calls on to the system, but lets a test script how chosen paths behave:
 * canned or refused control requests, failing sectors, short or blocked transfers, a node that is
 * gone. Script creates a path's state and returns a Node whose methods change it. Open remembers
 * the path of each handle, so later calls find the state through NodeOf and go straight to the
 * system when there is none. Pread and Pwrite meet in Transfer, which also keeps the log. One
 * mutex guards the states, and blocked transfers wait on released_ until Release.
 */
#include "platform/testing/scripted_devices.h"

#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstring>

#include "platform/path_root.h"

namespace Platform {

ScriptedDevices::Node& ScriptedDevices::Node::Answer(unsigned long request, const void* bytes,
                                                     size_t length) {
    std::lock_guard lock(owner_.mutex_);
    const auto* data = static_cast<const uint8_t*>(bytes);
    // The bytes are copied, so the caller's buffer may go. Answer, Refuse and Handle share one
    // slot per request, and the last call wins. With a length of 0 the request succeeds and writes
    // nothing.
    state_.answers[request] = ControlAnswer{0, std::vector<uint8_t>(data, data + length), {}};
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::Refuse(unsigned long request, int error) {
    std::lock_guard lock(owner_.mutex_);
    state_.answers[request] = ControlAnswer{error, {}, {}};
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::Handle(unsigned long request,
                                                     std::function<int(void*)> handler) {
    std::lock_guard lock(owner_.mutex_);
    state_.answers[request] = ControlAnswer{0, {}, std::move(handler)};
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::Inquiry(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes(data.begin(), data.begin() + std::min<size_t>(data.size(), 36));
    // The data is captured by value, as the handler outlives the argument. It gives the same
    // answer whatever command the request holds, cut to the caller's buffer: a request for 5 bytes
    // gets the first 5 of 36.
    Handle(SG_IO, [bytes](void* argument) {
        auto* request = static_cast<sg_io_hdr_t*>(argument);
        const size_t length = std::min<size_t>(request->dxfer_len, bytes.size());
        std::memcpy(request->dxferp, bytes.data(), length);
        request->info = SG_INFO_OK;
        request->status = 0;
        return 0;
    });
    // The legacy request: two 32-bit lengths, then the command, replaced by the data.
    return Handle(SCSI_IOCTL_SEND_COMMAND, [bytes](void* argument) {
        auto* words = static_cast<uint32_t*>(argument);
        // The second length is the room the caller has for the reply, which starts right after the
        // two lengths, at byte 8.
        const size_t length = std::min<size_t>(words[1], bytes.size());
        std::memcpy(static_cast<uint8_t*>(argument) + 8, bytes.data(), length);
        return 0;
    });
}

ScriptedDevices::Node& ScriptedDevices::Node::ReportAs(mode_t type, dev_t rdev) {
    std::lock_guard lock(owner_.mutex_);
    state_.reportType = true;
    state_.type = type & S_IFMT;
    state_.rdev = rdev;
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::FailSectors(uint32_t sectorSize,
                                                          const std::vector<uint64_t>& sectors,
                                                          uint32_t on, uint32_t times, int error) {
    std::lock_guard lock(owner_.mutex_);
    // Each sector gets its own countdown: with two sectors and times 1, reading them one after the
    // other fails twice, while one read across both uses up both. Further calls add to the list.
    for (uint64_t sector : sectors) {
        state_.faults.push_back(SectorFault{sectorSize, sector, on, times, error});
    }
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::HealSectors() {
    std::lock_guard lock(owner_.mutex_);
    state_.faults.clear();
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::LimitTransfers(size_t maxBytes) {
    std::lock_guard lock(owner_.mutex_);
    // At least 1, because 0 in maxTransfer stands for no limit.
    state_.maxTransfer = std::max<size_t>(maxBytes, 1);
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::HoldFrom(uint32_t sectorSize, uint64_t sector,
                                                       uint32_t on) {
    std::lock_guard lock(owner_.mutex_);
    state_.holdOn = on;
    // Kept as a byte position: a hold from sector 100 of 512 bytes starts at 51200. A node has one
    // hold, so a second call replaces the first.
    state_.holdFrom = sector * sectorSize;
    return *this;
}

ScriptedDevices::Node& ScriptedDevices::Node::Vanish() {
    std::lock_guard lock(owner_.mutex_);
    // Open and Stat now report ENOENT, while transfers, syncs, control requests and Fstat on open
    // handles get ENODEV. A transfer being held is not woken by this; it fails once released.
    state_.gone = true;
    return *this;
}

ScriptedDevices::ScriptedDevices() = default;

// Handles still open stay open: they belong to whoever opened them.
ScriptedDevices::~ScriptedDevices() = default;

ScriptedDevices::Node ScriptedDevices::Script(std::string_view path) {
    const std::string resolved = ResolvePath(path);
    std::lock_guard lock(mutex_);
    // The state lives behind a pointer so that its address stays the same while other paths are
    // added: Node objects and waiting transfers refer to it. Scripting a path again continues with
    // the same state.
    auto& slot = nodes_[resolved];
    if (!slot)
        slot = std::make_unique<NodeState>();
    return Node(*this, *slot);
}

std::vector<DeviceTransfer> ScriptedDevices::Transfers(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const NodeState* node = NodeAt(ResolvePath(path));
    return node != nullptr ? node->log : std::vector<DeviceTransfer>{};
}

void ScriptedDevices::ClearLog(std::string_view path) {
    std::lock_guard lock(mutex_);
    if (NodeState* node = NodeAt(ResolvePath(path)))
        node->log.clear();
}

bool ScriptedDevices::Holding(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const NodeState* node = NodeAt(ResolvePath(path));
    // Tells a test that a transfer has arrived at the hold. It can stay true briefly after
    // Release, until the woken thread has the mutex again.
    return node != nullptr && node->waiting != 0;
}

void ScriptedDevices::Release(std::string_view path) {
    {
        std::lock_guard lock(mutex_);
        if (NodeState* node = NodeAt(ResolvePath(path)))
            node->holdOn = 0;
    }
    // released_ serves all nodes, so every waiter is woken; those of other nodes find their own
    // hold still set and sleep on.
    released_.notify_all();
}

uint32_t ScriptedDevices::Syncs(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const NodeState* node = NodeAt(ResolvePath(path));
    return node != nullptr ? node->syncs : 0;
}

ScriptedDevices::NodeState* ScriptedDevices::NodeAt(const std::string& resolved) const {
    auto found = nodes_.find(resolved);
    return found != nodes_.end() ? found->second.get() : nullptr;
}

ScriptedDevices::NodeState* ScriptedDevices::NodeOf(int handle) const {
    auto found = handles_.find(handle);
    // Looked up by path at each call, so a handle opened before its path was scripted follows the
    // script as well.
    return found != handles_.end() ? NodeAt(found->second) : nullptr;
}

void ScriptedDevices::ApplyType(const NodeState& node, struct stat* status) const {
    if (!node.reportType)
        return;
    // Only the type bits change: a regular file of mode 0100644 reported as a block device becomes
    // 060644. Its size is then set to 0, as Linux shows for device nodes.
    status->st_mode = (status->st_mode & ~S_IFMT) | node.type;
    status->st_rdev = node.rdev;
    if (S_ISBLK(node.type) || S_ISCHR(node.type))
        status->st_size = 0;
}

int ScriptedDevices::Open(const char* path, int flags, mode_t mode) {
    std::lock_guard lock(mutex_);
    // The path is looked up as given, so it must already be resolved, like the keys of nodes_.
    if (const NodeState* node = NodeAt(path); node != nullptr && node->gone) {
        errno = ENOENT;
        return -1;
    }
    const int handle = system_.Open(path, flags, mode);
    if (handle >= 0)
        handles_[handle] = path;
    return handle;
}

int ScriptedDevices::Close(int handle) {
    // One lock covers forgetting and closing, so a concurrent Open cannot record the reused number
    // in between and lose it.
    std::lock_guard lock(mutex_);
    handles_.erase(handle);
    return system_.Close(handle);
}

ssize_t ScriptedDevices::Transfer(int handle, bool write, void* buffer, size_t length,
                                  off_t offset) {
    std::unique_lock lock(mutex_);
    NodeState* node = NodeOf(handle);
    if (node == nullptr) {
        return write ? system_.Pwrite(handle, buffer, length, offset)
                     : system_.Pread(handle, buffer, length, offset);
    }
    // Logged with the length asked for, before any transfer limit cuts it; the result shows what
    // was moved.
    DeviceTransfer entry{write, static_cast<uint64_t>(offset), length, -1};
    const uint32_t kind = write ? kFaultOnWrites : kFaultOnReads;
    // Held when the last byte lies at or past the hold. With the hold at 51200, 512 bytes from
    // 50688 end exactly there and pass; from 51000 they wait.
    if ((node->holdOn & kind) != 0 && static_cast<uint64_t>(offset) + length > node->holdFrom) {
        ++node->waiting;
        released_.wait(lock, [node, kind] { return (node->holdOn & kind) == 0; });
        --node->waiting;
    }
    int error = 0;
    if (node->gone) {
        error = ENODEV;
    } else {
        // The cut comes before the fault check, so a bad sector beyond it does not count yet:
        // under a 4096-byte limit, 8192 bytes from 0 with a bad sector at 5120 move 4096, and the
        // next call at 4096 fails.
        if (node->maxTransfer != 0)
            length = std::min(length, node->maxTransfer);
        const uint64_t first = static_cast<uint64_t>(offset);
        const uint64_t end = first + length;  // exclusive
        for (SectorFault& fault : node->faults) {
            if ((fault.on & kind) == 0 || fault.remaining == 0 || length == 0)
                continue;
            const uint64_t faultStart = fault.sector * fault.sectorSize;
            // Two half-open ranges overlap. The loop goes on after a match, so each fault touched
            // is counted down and the last one's error is reported.
            if (faultStart < end && first < faultStart + fault.sectorSize) {
                error = fault.error;
                if (fault.remaining != kAlways)
                    --fault.remaining;
            }
        }
    }
    ssize_t result = -1;
    if (error == 0) {
        result = write ? system_.Pwrite(handle, buffer, length, offset)
                       : system_.Pread(handle, buffer, length, offset);
        error = result < 0 ? errno : 0;
    }
    entry.result = result;
    node->log.push_back(entry);
    // Set last, since growing the log may change errno; a success leaves it 0.
    errno = error;
    return result;
}

ssize_t ScriptedDevices::Pread(int handle, void* buffer, size_t length, off_t offset) {
    return Transfer(handle, false, buffer, length, offset);
}

ssize_t ScriptedDevices::Pwrite(int handle, const void* buffer, size_t length, off_t offset) {
    // Transfer has one pointer type for both directions; when writing it only hands the buffer on
    // to Pwrite.
    return Transfer(handle, true, const_cast<void*>(buffer), length, offset);
}

int ScriptedDevices::Fsync(int handle) {
    std::lock_guard lock(mutex_);
    NodeState* node = NodeOf(handle);
    if (node == nullptr)
        return system_.Fsync(handle);
    if (node->gone) {
        errno = ENODEV;
        return -1;
    }
    // Counted before the call, so a sync that the system fails counts too.
    ++node->syncs;
    return system_.Fsync(handle);
}

int ScriptedDevices::Ioctl(int handle, unsigned long request, void* argument) {
    std::unique_lock lock(mutex_);
    const NodeState* node = NodeOf(handle);
    if (node == nullptr)
        return system_.Ioctl(handle, request, argument);
    if (node->gone) {
        errno = ENODEV;
        return -1;
    }
    auto answer = node->answers.find(request);
    if (answer == node->answers.end())
        return system_.Ioctl(handle, request, argument);
    if (answer->second.error != 0) {
        errno = answer->second.error;
        return -1;
    }
    if (answer->second.handler) {
        // The handler may call back into the facade (it runs without the lock).
        std::function<int(void*)> handler = answer->second.handler;
        // The handler was copied first: once the lock is gone, another thread may replace the
        // answer and destroy the stored function.
        lock.unlock();
        return handler(argument);
    }
    const std::vector<uint8_t>& bytes = answer->second.bytes;
    if (!bytes.empty()) {
        if (argument == nullptr) {
            errno = EFAULT;
            return -1;
        }
        // The whole scripted answer is written, so it must not be longer than the structure the
        // caller passes.
        std::memcpy(argument, bytes.data(), bytes.size());
    }
    return 0;
}

int ScriptedDevices::Stat(const char* path, struct stat* status) {
    std::lock_guard lock(mutex_);
    const NodeState* node = NodeAt(path);
    if (node != nullptr && node->gone) {
        errno = ENOENT;
        return -1;
    }
    const int result = system_.Stat(path, status);
    if (result == 0 && node != nullptr)
        ApplyType(*node, status);
    return result;
}

int ScriptedDevices::Fstat(int handle, struct stat* status) {
    std::lock_guard lock(mutex_);
    const NodeState* node = NodeOf(handle);
    if (node != nullptr && node->gone) {
        errno = ENODEV;
        return -1;
    }
    const int result = system_.Fstat(handle, status);
    if (result == 0 && node != nullptr)
        ApplyType(*node, status);
    return result;
}

void ScriptedDevices::SetKernelRelease(std::string release) {
    std::lock_guard lock(mutex_);
    release_ = std::move(release);
}

int ScriptedDevices::Uname(struct utsname* name) {
    const int result = system_.Uname(name);
    std::lock_guard lock(mutex_);
    // An empty release leaves the system's own in place; one longer than the field is cut and
    // still terminated.
    if (result == 0 && !release_.empty()) {
        std::snprintf(name->release, sizeof(name->release), "%s", release_.c_str());
    }
    return result;
}

}  // namespace Platform
