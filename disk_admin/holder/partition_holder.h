// partition_holder: the holder of a partition (and the base of the holders of volumes that are no
// plain partitions). It keeps the partition's drive letter and a value per letter scheme, its
// three partition numbers, its extents, the partition id by which the numeric-id interface names
// it, the id of the partition it was copied from, and the user data the operations attach.
//
// Partition ids: partitions read from a disk take odd ids from 219 on, partitions the layer
// creates or copies even ids from 220 on (holder_ids.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/user_holder_data.h"

namespace Fdisk {
class IdObject;
}  // namespace Fdisk

class partition_holder : public holder {
public:
    // A partition of the range with the id: one extent, letters reset, no assigned letter.
    partition_holder(stddisk* disk, uint64_t start, uint64_t size, uint8_t index,
                     table_holder* parent, uint32_t id);
    // A copy into a new table: on the same disk with the other's id and origin id, on another
    // disk with a new even id; the assigned letter taken over.
    partition_holder(stddisk* disk, const partition_holder& other, table_holder* parent);
    // A detached copy (for the journal): id, extents, every letter and value and the numbers of
    // the other holder, without parent or volume.
    explicit partition_holder(const holder& other);
    ~partition_holder() override;

    [[nodiscard]] uint32_t id() const override { return id_; }
    // The scheme is resolved first (resolve_letter_scheme); for kAssigned a letter override
    // answers when set.
    [[nodiscard]] uint8_t letter(da_letter_scheme scheme) const override;
    [[nodiscard]] uint32_t number(da_letter_scheme scheme) const override;
    [[nodiscard]] uint8_t letter_override() const override { return letter_override_; }
    [[nodiscard]] uint32_t partition_number(uint32_t index) const override;
    [[nodiscard]] uint8_t aux_state() const override { return aux_state_; }
    [[nodiscard]] uint32_t origin_id() const override { return origin_id_; }
    [[nodiscard]] user_holder_data* user_data() const override { return user_data_.get(); }
    [[nodiscard]] uint8_t assigned_letter() const override { return letters_[kAssignedScheme]; }
    [[nodiscard]] uint32_t extents(const holder_extent** array) const override;
    [[nodiscard]] bool is_plain() const override { return false; }
    [[nodiscard]] bool is_volume() const override { return true; }
    [[nodiscard]] bool is_used() const override { return true; }
    void set_id(uint32_t id) override { id_ = id; }
    // The counter's letter for the scheme, and the counter advances; past the scheme's last
    // letter (X for scheme 0, Z for the others) the partition gets none and the counter stays.
    void assign_next_letter(da_letter_scheme scheme, uint8_t& counter, uint32_t value) override;
    void set_letter(da_letter_scheme scheme, uint8_t letter, uint32_t value) override;
    void set_origin_id(uint32_t id) override { origin_id_ = id; }
    void set_user_data(user_holder_data* object) override { user_data_.reset(object); }
    // Letter scheme kAssignedScheme, with its value cleared.
    void set_assigned_letter(uint8_t letter) override;
    // Schemes 0 to 7 without letters and values, all three numbers unset.
    void reset_letters() override;
    void set_number(uint32_t index, uint32_t value) override;
    void take_number(uint32_t index, uint32_t counters[kPartitionNumbers]) override;

    // Takes over the other's letters and values of every scheme and its partition numbers: the
    // copy of a table as read keeps what the letter order gave its partitions then.
    void keep_letters_of(const partition_holder& other);
    void set_letter_override(uint8_t letter) { letter_override_ = letter; }
    void set_aux_state(uint8_t state) { aux_state_ = state; }
    [[nodiscard]] uint8_t raw_letter(da_letter_scheme scheme) const {
        return letters_.at(scheme_number(scheme));
    }
    [[nodiscard]] uint32_t raw_value(da_letter_scheme scheme) const {
        return scheme_values_.at(scheme_number(scheme));
    }
    [[nodiscard]] std::vector<holder_extent>& extent_records() { return extents_; }
    // The disk-model location a volume was bound to (bind_volume), kept with the holder.
    [[nodiscard]] const std::shared_ptr<Fdisk::IdObject>& model_location() const {
        return model_location_;
    }
    void set_model_location(std::shared_ptr<Fdisk::IdObject> location) {
        model_location_ = std::move(location);
    }

private:
    // One extent over the holder's range, letters reset, no assigned letter.
    void start_fresh();

    std::array<uint8_t, kLetterSchemes> letters_{};
    std::array<uint32_t, kLetterSchemes> scheme_values_{};
    std::array<uint32_t, kPartitionNumbers> numbers_{};
    std::vector<holder_extent> extents_;
    uint32_t id_ = 0;
    uint8_t letter_override_ = 0;
    uint8_t aux_state_ = 0;
    uint32_t origin_id_ = 0;
    std::unique_ptr<user_holder_data> user_data_;
    std::shared_ptr<Fdisk::IdObject> model_location_;
};

// The scheme a letter query of the holder uses: a scheme below kAssigned as it is; kAssigned or a
// number above it the computer's default scheme, or kAssigned itself when the holder has no
// computer or its computer asks for the letters actually assigned
// (da_computer_option::kAssignedLetters).
[[nodiscard]] da_letter_scheme resolve_letter_scheme(const holder& h, da_letter_scheme scheme);
