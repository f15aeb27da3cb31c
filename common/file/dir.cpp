/*
 * Supplies the default behaviour of the directory interfaces, which concrete directories override
 * where they can do more. Most optional operations record file_error::not_supported under their
 * own tag and return null, false or cleared outputs; a few queries give fixed answers and record
 * nothing. entry_ref() and the rio_dir reopening functions do real work, built on the open_dir()
 * that a concrete class must provide, called with ".".
 */
#include "common/file/dir.h"

namespace {

// Each tag is passed by exactly one function below, so its value identifies the default that was
// reached. Keep the values distinct when adding one.
constexpr uint64_t kSpecialTag = 0x7C3E1A0200000001ull;
constexpr uint64_t kSpaceTag = 0x7C3E1A0200000002ull;
constexpr uint64_t kLabelTag = 0x7C3E1A0200000003ull;
constexpr uint64_t kControlTag = 0x7C3E1A0200000004ull;
constexpr uint64_t kNotificationTag = 0x7C3E1A0200000005ull;
constexpr uint64_t kEntryRefTag = 0x7C3E1A0200000006ull;
constexpr uint64_t kSiSpecialTag = 0x7C3E1A0200000007ull;
constexpr uint64_t kRiSpecialTag = 0x7C3E1A0200000008ull;
constexpr uint64_t kRioSpecialTag = 0x7C3E1A0200000009ull;
constexpr uint64_t kHardLinkTag = 0x7C3E1A020000000Aull;
constexpr uint64_t kSymlinkTag = 0x7C3E1A020000000Bull;
constexpr uint64_t kMemberOptionTag = 0x7C3E1A020000000Cull;
constexpr uint64_t kEntryValueTag = 0x7C3E1A020000000Dull;
constexpr uint64_t kModeTag = 0x7C3E1A020000000Eull;
constexpr uint64_t kOwnerTag = 0x7C3E1A020000000Full;
constexpr uint64_t kNodeTag = 0x7C3E1A0200000010ull;
constexpr uint64_t kWriteControlTag = 0x7C3E1A0200000011ull;
constexpr uint64_t kRioControlTag = 0x7C3E1A0200000012ull;
constexpr uint64_t kLocationTag = 0x7C3E1A0200000013ull;
constexpr uint64_t kResolveLinkTag = 0x7C3E1A0200000014ull;

constexpr char16_t kDot[] = u".";

}  // namespace

// Read side.

i_dir* i_dir::reopen() {
    // Records no error, so a caller has to test the pointer and not ok().
    return nullptr;
}

i_dir* i_dir::open_special_dir(uint32_t kind) {
    set_error(kSpecialTag, file_error::not_supported);
    return nullptr;
}

const char16_t* i_dir::path() {
    return nullptr;
}

uint32_t i_dir::dir_type() {
    return file_type_default_dir;
}

void i_dir::space(uint64_t& total, uint64_t& free, uint64_t& available) {
    total = 0;
    free = 0;
    available = 0;
    set_error(kSpaceTag, file_error::not_supported);
}

void i_dir::volume_label(char16_t* buffer, uint32_t capacity) {
    // With no room or no buffer nothing is written, but the error is still recorded.
    if (capacity != 0 && buffer != nullptr) {
        buffer[0] = 0;
    }
    set_error(kLabelTag, file_error::not_supported);
}

bool i_dir::is_separator(char16_t c) {
    return c == u'/' || c == u'\\';
}

char16_t i_dir::separator() {
    // This character is one that is_separator() accepts, so a path joined with it splits at the
    // same place again. Overrides need to keep the two in step.
    return u'\\';
}

bool i_dir::case_sensitive() {
    return false;
}

void i_dir::control(void* request) {
    set_error(kControlTag, file_error::not_supported);
}

void i_dir::set_notification(notification* sink) {
    // The sink is not touched and gains no reference; passing null records the same error.
    set_error(kNotificationTag, file_error::not_supported);
}

void i_dir::clear_notification() {}

void* i_dir::query_pointer() {
    return nullptr;
}

uint64_t i_dir::query_u64() {
    return 0;
}

uint32_t i_dir::query_u32() {
    return 0;
}

i_dir::entry_ref_result i_dir::entry_ref(const file_identifier* id) {
    entry_ref_result result;
    result.dir = open_dir(kDot);
    // ok() reflects the directory's error state, so the identifier is cloned only without an
    // error. A null id is no error: the result then holds just the directory.
    if (ok() && id != nullptr) {
        result.id = id->clone();
        if (result.id == nullptr) {
            // Drops the opened directory when cloning fails, so the caller gets an empty pair and
            // has nothing to delete.
            delete result.dir;
            result.dir = nullptr;
            set_error(kEntryRefTag, file_error::out_of_memory);
        }
    }
    return result;
}

i_dir::entry_ref_result i_dir::resolve_link(const file_identifier*, bool) {
    // Differs from the other defaults in its error code, so a test for not_supported does not
    // recognise it.
    set_error(kResolveLinkTag, file_error::out_of_memory);
    return {};
}

int i_dir::reset_notification(i_dir& dir) {
    // The 0 is returned whatever happens; a directory with the default set_notification() still
    // records not_supported.
    dir.set_notification(nullptr);
    return 0;
}

// The destructor is protected, so outside code ends a sink through release() and not with delete.
i_dir::notification::~notification() = default;

i_dir* si_dir::open_special_dir(uint32_t kind) {
    set_error(kSiSpecialTag, file_error::not_supported);
    return nullptr;
}

i_dir* ri_dir::open_special_dir(uint32_t kind) {
    set_error(kRiSpecialTag, file_error::not_supported);
    return nullptr;
}

// Write side.

void o_dir::make_hard_link(const char16_t* newName, const char16_t* existingName) {
    set_error(kHardLinkTag, file_error::not_supported);
}

void o_dir::make_symlink(const char16_t* newName, const char16_t* target) {
    set_error(kSymlinkTag, file_error::not_supported);
}

void o_dir::set_member_option(uint32_t a, uint32_t b) {
    set_error(kMemberOptionTag, file_error::not_supported);
}

void o_dir::set_entry_value(const char16_t* name, uint32_t value) {
    set_error(kEntryValueTag, file_error::not_supported);
}

void o_dir::set_mode(const char16_t* name, uint32_t permissions) {
    set_error(kModeTag, file_error::not_supported);
}

void o_dir::set_owner(const char16_t* name, uint32_t user, uint32_t group) {
    set_error(kOwnerTag, file_error::not_supported);
}

void o_dir::make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                      uint32_t minor) {
    set_error(kNodeTag, file_error::not_supported);
}

void o_dir::control(void* request) {
    set_error(kWriteControlTag, file_error::not_supported);
}

// Both sides.

rio_dir* rio_dir::reopen() {
    // Dispatches to the concrete class's open_dir(); the caller owns the new object, and a failure
    // is that call's failure.
    return open_dir(kDot);
}

i_dir* rio_dir::open_special_dir(uint32_t kind) {
    set_error(kRioSpecialTag, file_error::not_supported);
    return nullptr;
}

// Needed although it acts like the inherited versions: i_dir and o_dir both override control() of
// their shared virtual base, and without one final override here the class would be ambiguous.
void rio_dir::control(void* request) {
    set_error(kRioControlTag, file_error::not_supported);
}

// Writes through `out` unconditionally, so it must not be null.
bool rio_dir::location(dir_location* out) {
    *out = dir_location{};
    set_error(kLocationTag, file_error::not_supported);
    return false;
}

o_file* rio_dir::create_file(const char16_t* name, uint32_t flags,
                             const file_create_attributes* attributes) {
    // A concrete class implements only create_read_write(); flags such as create_exclusive thus
    // act alike through both calls.
    return create_read_write(name, flags, attributes);
}

rio_dir* reopen_dir(rio_dir* dir) {
    // Calls open_dir() directly, so an override of reopen() has no effect here. Null can mean a
    // null argument or a failed open; only in the second case is there a directory to ask for the
    // error.
    return dir == nullptr ? nullptr : dir->open_dir(kDot);
}
