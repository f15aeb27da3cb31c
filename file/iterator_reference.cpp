#include "file/iterator_reference.h"

#include <cstring>
#include <new>

#include "file/driver_requests.h"

namespace {

constexpr uint64_t kMemoryTag = 0x4653440800000001ull;
constexpr uint64_t kEmptyTag = 0x4653440800000002ull;
constexpr uint64_t kEndedTag = 0x4653440800000003ull;
constexpr uint64_t kControlTag = 0x4653440800000004ull;

using Object = FileSystemDriver::IteratorObject;

}  // namespace

FileSystemDriver::IteratorReference* FileSystemDriver::MakeIteratorReference(
    FileSystemDriver& driver, IteratorObject* entry) {
    auto* reference = new (std::nothrow) IteratorReference(driver, entry);
    if (reference == nullptr) {
        Common::MutexLock lock(driver.operation_lock());
        delete entry;
        throw Common::Error(kMemoryTag, file_error::out_of_memory);
    }
    return reference;
}

FileSystemDriver::IteratorReference::IteratorReference(FileSystemDriver& driver,
                                                       IteratorObject* entry) noexcept
    : driver_(driver), entry_(entry) {
    if (entry_ == nullptr) {
        set_error(kEmptyTag, file_error::end_of_file);
    }
}

FileSystemDriver::IteratorReference::~IteratorReference() {
    Common::MutexLock lock(driver().operation_lock());
    delete entry_;
}

template <class Result, class Call>
Result FileSystemDriver::IteratorReference::Ask(Result fallback, Call&& call) {
    if (failed()) {
        return fallback;
    }
    if (entry_ == nullptr) {
        set_error(kEndedTag, file_error::end_of_file);
        return fallback;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        return call(*entry_);
    } catch (const Common::Error& failure) {
        set_error(failure);
        return fallback;
    }
}

void FileSystemDriver::IteratorReference::next() {
    if (failed()) {
        return;
    }
    if (entry_ == nullptr) {
        set_error(kEndedTag, file_error::end_of_file);
        return;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        entry_->Advance();
    } catch (const Common::Error& failure) {
        delete entry_;
        entry_ = nullptr;
        set_error(failure);
    }
}

file_identifier* FileSystemDriver::IteratorReference::identifier() {
    return Ask<file_identifier*>(nullptr, [](Object& e) { return e.GetIdentifier(); });
}

const char16_t* FileSystemDriver::IteratorReference::name() {
    return Ask<const char16_t*>(nullptr, [](Object& e) { return e.GetName(); });
}

const char16_t* FileSystemDriver::IteratorReference::alt_name() {
    return Ask<const char16_t*>(nullptr, [](Object& e) { return e.GetShortName(); });
}

int64_t FileSystemDriver::IteratorReference::size() {
    return Ask<int64_t>(0, [](Object& e) { return static_cast<int64_t>(e.GetSize()); });
}

int64_t FileSystemDriver::IteratorReference::allocated_size() {
    return Ask<int64_t>(0, [](Object& e) { return static_cast<int64_t>(e.GetAllocatedSize()); });
}

uint32_t FileSystemDriver::IteratorReference::type() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetType(); });
}

int64_t FileSystemDriver::IteratorReference::modification_time() {
    return Ask<int64_t>(0, [](Object& e) { return static_cast<int64_t>(e.GetModificationTime()); });
}

int64_t FileSystemDriver::IteratorReference::creation_time() {
    return Ask<int64_t>(0, [](Object& e) { return static_cast<int64_t>(e.GetCreationTime()); });
}

int64_t FileSystemDriver::IteratorReference::access_time() {
    return Ask<int64_t>(0, [](Object& e) { return static_cast<int64_t>(e.GetAccessTime()); });
}

uint32_t FileSystemDriver::IteratorReference::attributes() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetAttributes(); });
}

uint32_t FileSystemDriver::IteratorReference::mode() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetMode(); });
}

bool FileSystemDriver::IteratorReference::hidden() {
    return Ask<bool>(false, [](Object& e) { return e.IsHidden(); });
}

uint32_t FileSystemDriver::IteratorReference::owner() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetOwner(); });
}

uint32_t FileSystemDriver::IteratorReference::group() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetGroup(); });
}

uint32_t FileSystemDriver::IteratorReference::link_count() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetLinkCount(); });
}

uint32_t FileSystemDriver::IteratorReference::device_major() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetDeviceMajor(); });
}

uint32_t FileSystemDriver::IteratorReference::device_minor() {
    return Ask<uint32_t>(0, [](Object& e) { return e.GetDeviceMinor(); });
}

uint64_t FileSystemDriver::IteratorReference::query_u64() {
    return Ask<uint64_t>(0, [](Object& e) { return e.GetEntryId(); });
}

const char16_t* FileSystemDriver::IteratorReference::link_target() {
    return Ask<const char16_t*>(nullptr, [](Object& e) { return e.GetLinkTarget(); });
}

void FileSystemDriver::IteratorReference::control(void* request) {
    const uint32_t tag = request_tag(request);
    if (tag != control_tag("GRSQ")) {
        if (ok()) {
            set_error(kControlTag, file_error::not_supported);
        }
        return;
    }
    auto* query = static_cast<grsq_request*>(request);
    query->length = Ask<uint32_t>(0, [query](Object& e) { return e.GrsqRequest(&query->data); });
}
