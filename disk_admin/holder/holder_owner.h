// holder_owner: a computer as its holders and the holder lookups see it: its place in the
// program-wide computer list, its id, its options and default letter scheme, the volume
// pseudo-disk, whether the holder refresh applies to it, which identifier names it, and the
// platform's numbers of its volumes. Every computer (da_computer) is one, and so is every disk
// owner; the holders need nothing else of a computer, so that they do not depend on the computer
// kinds. The walks over the disks of every computer (disk_walk.h) follow the same list.
#pragma once

#include <cstdint>

#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/letters/letter_scheme.h"

class stddisk;

// The bits of a computer's options word, by their values.
enum class da_computer_option : uint32_t {
    kFreeMarkedLetters = 0x2,    // letters of partitions marked for removal are free
    kListsVolumes = 0x8,         // the computer lists its volumes itself (platform mode)
    kIdeFirst = 0x10,            // BIOS-order lists put IDE disks first
    kAssignedLetters = 0x20,     // letter queries without a scheme use the assigned letters
    kDeviceOrderInsert = 0x40,   // new disks go in device-address order
    kLocal = 0x100,              // set by the local computer; only stored
    kDynamicStub = 0x800,        // stub handlers on dynamic disks (scheme code 0x42)
    kLettersToVolumes = 0x1000,  // letter changes reach the mounted volumes' handlers
    kInterfaceOnly = 0x2000,     // read only by the numeric-id interface
    kGptStub = 0x8000,           // stub handlers on GPT disks (scheme code 0xEE)
};

// The option's bit in the options word.
[[nodiscard]] constexpr uint32_t option_bit(da_computer_option option) {
    return static_cast<uint32_t>(option);
}

class holder_owner : public disk_owner {
public:
    // The letter scheme that letter queries use by default.
    static constexpr da_letter_scheme kDefaultLetterScheme = da_letter_scheme::kFatNtfsActiveFirst;

    // The next and previous owner in the computer list.
    [[nodiscard]] holder_owner* next_owner() const { return next_owner_; }
    [[nodiscard]] holder_owner* prev_owner() const { return prev_owner_; }

    // Whether the computer is not the one that the identifier names.
    [[nodiscard]] virtual bool differs_from(uint64_t identifier) const { return identifier != 0; }
    // Whether the holder refresh applies to the computer.
    [[nodiscard]] virtual bool refreshes_holders() const { return true; }
    // The platform's own list of volumes: the number of the volume at a location.
    [[nodiscard]] virtual uint32_t volume_number_of(uint32_t a, uint32_t b, uint32_t c) {
        return 0;
    }

    [[nodiscard]] uint32_t computer_id() const { return computer_id_; }
    // Renames the computer: the operation state text gives computers back their written ids.
    void set_computer_id(uint32_t id) { computer_id_ = id; }
    // The options word (bits of da_computer_option).
    [[nodiscard]] uint32_t options() const { return options_; }
    void set_options(uint32_t options) { options_ = options; }
    [[nodiscard]] bool has_option(da_computer_option option) const {
        return (options_ & option_bit(option)) != 0;
    }
    void set_option(da_computer_option option, bool on) {
        options_ = on ? (options_ | option_bit(option)) : (options_ & ~option_bit(option));
    }
    [[nodiscard]] da_letter_scheme letter_scheme() const { return letter_scheme_; }
    void set_letter_scheme(da_letter_scheme scheme) { letter_scheme_ = scheme; }
    // The volume pseudo-disk (always the last disk of the list), or null.
    [[nodiscard]] stddisk* volume_disk() const { return volume_disk_; }
    void set_volume_disk(stddisk* disk) { volume_disk_ = disk; }

protected:
    explicit holder_owner(uint32_t computer_id) : computer_id_(computer_id) {}
    ~holder_owner() override = default;

    // Puts the owner at the end of the computer list, and takes it out (only when it is in it).
    void link_last_owner();
    void unlink_owner();

private:
    holder_owner* next_owner_ = nullptr;
    holder_owner* prev_owner_ = nullptr;
    uint32_t computer_id_;
    uint32_t options_ = 0;
    da_letter_scheme letter_scheme_ = kDefaultLetterScheme;
    stddisk* volume_disk_ = nullptr;
};

// The first and the last owner of the computer list; null when it is empty.
[[nodiscard]] holder_owner* first_holder_owner();
[[nodiscard]] holder_owner* last_holder_owner();
// With identifier 0 the owner given; otherwise the first owner of the list that the identifier
// names (differs_from answers false), or null.
[[nodiscard]] holder_owner* find_holder_owner(uint64_t identifier, holder_owner* owner);
// The owner of the disk (its computer), or null for a disk of none. Every disk owner is a
// holder owner.
[[nodiscard]] holder_owner* holder_owner_of(const stddisk& disk);
// The local computer as a holder owner, or null.
[[nodiscard]] holder_owner* local_holder_owner();
