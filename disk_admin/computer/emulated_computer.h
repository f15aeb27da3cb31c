// The emulated computer: a computer whose disks come from a provider object instead of the
// machine's block devices. Each disk is an emulated_disk whose transfers go to the provider's
// sector device of that number, opened anew for every request. At most one exists.
#pragma once

#include <cstdint>
#include <memory>

#include "disk_admin/computer/emulated_disk_record.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/simple_disk.h"

// What the emulated computer asks of the one who provides its disks.
class da_disk_provider {
public:
    virtual ~da_disk_provider() = default;
    [[nodiscard]] virtual uint32_t disk_count() = 0;
    // A reference to the sector device of the disk (1 and up); empty when it cannot be opened.
    [[nodiscard]] virtual std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) = 0;
    // The disk's record.
    [[nodiscard]] virtual Fdisk::Error disk_info(uint32_t number, emulated_disk_record* record) = 0;
};

class emulated_computer : public plain_computer {
public:
    // Takes the provider over.
    explicit emulated_computer(std::unique_ptr<da_disk_provider> provider);
    // Deletes the provider.
    ~emulated_computer() override;

    // No longer the emulated computer, then destroyed as a plain computer.
    void destroy() override;
    [[nodiscard]] bool discover_disks(uint32_t flags) override;
    // Probed at once: scheme 7 for letters, archive word 1.
    [[nodiscard]] bool probe(uint32_t flags) override;
    [[nodiscard]] bool disk_count(uint32_t* count) override;
    // An emulated disk, or null when the provider cannot open it.
    [[nodiscard]] stddisk* create_disk(uint32_t number) override;
    [[nodiscard]] uint32_t letter_mask() const override { return 0; }

    [[nodiscard]] da_disk_provider* provider() const { return provider_.get(); }

private:
    std::unique_ptr<da_disk_provider> provider_;
};

class emulated_disk : public plain_disk {
public:
    // Reads the provider's record and opens the disk once for its size and geometry; present
    // only when it opened.
    emulated_disk(emulated_computer* computer, uint32_t number);

    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] uint32_t disk_number() const override { return number_; }
    [[nodiscard]] bool is_gone() override { return false; }
    void on_duplicate_signature() override {}
    [[nodiscard]] uint32_t nt_disk_signature() const override { return 0; }
    [[nodiscard]] uint64_t sector_offset() const override { return 0; }

private:
    uint32_t number_;
};

// The emulated computer; on first use made with the provider, registered and brought up to
// date. Later calls answer it and leave the provider given unused.
[[nodiscard]] emulated_computer* da_get_emulated_computer(
    std::unique_ptr<da_disk_provider> provider, uint32_t flags);
[[nodiscard]] bool is_emulated_computer(const da_computer* computer);
[[nodiscard]] da_disk_provider* emulated_provider(const da_computer* computer);
