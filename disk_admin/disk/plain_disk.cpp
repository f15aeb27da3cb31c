/*
 * Keeps the state of a disk with an MBR and edits its sector 0 through the shared sector buffer. A
 * rewrite reads the sector, changes parts of it in place and writes it back whole, so the bytes it
 * leaves alone survive. The disk's signature is then picked up from that same buffer, which
 * therefore must not be reused between the transfer and take_signature. Duplicates are sought
 * among the other disks that the owner lists.
 */
#include "disk_admin/disk/plain_disk.h"

#include <cstring>

#include "common/util/little_endian.h"
#include "common/util/random.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/shared_sector_buffer.h"

namespace {

// The ends are exclusive: the boot entry takes 440 - 426 = 14 bytes, the signature 4 and the last
// part 2, which reaches the table at 446.
constexpr uint32_t kBootEntryEnd = 440;
constexpr uint32_t kSignatureEnd = 444;
constexpr uint32_t kBytes444End = 446;

// Empties the I/O-error slot for a scope and puts it back when the scope ends.
class SilencedIoQuestions : public Platform::ScopedHook<da_io_error_callback> {
public:
    SilencedIoQuestions() : ScopedHook(da_io_error_callback_slot(), nullptr) {}
};

}  // namespace

plain_disk::~plain_disk() {
    // Derived parts are already destroyed here, so virtual calls made on the disk during the
    // removal reach plain_disk's versions.
    destroy_tables();
}

void plain_disk::commit_pending_state() {
    original_scheme_code_ = scheme_code_;
    original_disk_type_ = disk_type_;
}

void plain_disk::revert_pending_state() {
    scheme_code_ = original_scheme_code_;
    disk_type_ = original_disk_type_;
}

void plain_disk::clear_holders() {
    holder_list& list = holders();
    // The first element is fetched anew each round, and unlinked before a possible delete so that
    // the list never points at a freed holder.
    while (listed_holder* element = list.first_element()) {
        list.unlink(element);
        element->query_link = nullptr;
        if (element->is_plain())
            delete element;
    }
}

void plain_disk::set_bios_entry(const bios_disk_entry* entry) {
    // Both copies go first, so a null entry, or one without kValueValid, leaves no earlier value
    // behind.
    bios_entry_.reset();
    bios_disk_id_.reset();
    if (entry == nullptr)
        return;
    bios_entry_ = std::make_unique<bios_disk_entry>(*entry);
    if ((entry->flags & bios_disk_entry::kValueValid) != 0) {
        bios_disk_id_ = std::make_unique<std::array<uint8_t, 16>>();
        std::memcpy(bios_disk_id_->data(), entry->value, bios_disk_id_->size());
    }
}

bool plain_disk::read_sector0() {
    // The buffer must hold one of this disk's sectors, and a sector must hold an MBR.
    if (GetSectorSize() < kMbrSize || !reserve_shared_sector_buffer(GetSectorSize()))
        return false;
    // IoOp answers an error that is empty on success, hence the negation.
    return !IoOp(kRead, 0, shared_sector_buffer(), 1);
}

bool plain_disk::read_nt_signature() {
    if (!read_sector0())
        return false;
    take_signature();
    return true;
}

bool plain_disk::signature_taken_elsewhere(uint32_t signature) const {
    if (owner() == nullptr)
        return false;
    for (const stddisk* disk = owner()->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk != this && disk->nt_disk_signature() == signature)
            return true;
    }
    return false;
}

void plain_disk::take_signature() {
    // Stored before the comparison, so on_duplicate_signature finds the disk already carrying the
    // new value. Bytes 78 56 34 12 at offset 440 give 0x12345678.
    nt_disk_signature_ = little_endian::GetLe32(shared_sector_buffer() + kSignatureOffset);
    if (signature_taken_elsewhere(nt_disk_signature_))
        on_duplicate_signature();
}

bool plain_disk::write_mbr_code(const uint8_t* source, uint32_t flags, uint32_t value) {
    // Every part that needs the source is checked before anything is read or written.
    if (source == nullptr &&
        (flags & (kMbrBootEntry | kMbrSourceSignature | kMbrSourceBytes444)) != 0)
        return false;
    if (!read_sector0())
        return false;
    uint8_t* mbr = shared_sector_buffer();
    if (source != nullptr)
        std::memcpy(mbr, source, kBootCodeEnd);
    if ((flags & kMbrBootEntry) != 0)
        std::memcpy(mbr + kBootCodeEnd, source + kBootCodeEnd, kBootEntryEnd - kBootCodeEnd);
    bool signatureSet = true;
    // At most one signature source applies: the source image wins over a fresh signature, and that
    // over the given value.
    if ((flags & kMbrSourceSignature) != 0) {
        std::memcpy(mbr + kSignatureOffset, source + kSignatureOffset,
                    kSignatureEnd - kSignatureOffset);
    } else if ((flags & kMbrFreshSignature) != 0) {
        // Drawn again until no other disk of the computer has it; 0 is no signature at all.
        uint32_t fresh = 0;
        do {
            Common::random_bytes(&fresh, sizeof(fresh));
        } while (fresh == 0 || signature_taken_elsewhere(fresh));
        little_endian::PutLe32(mbr + kSignatureOffset, fresh);
    } else if ((flags & kMbrGivenSignature) != 0) {
        little_endian::PutLe32(mbr + kSignatureOffset, value);
    } else {
        signatureSet = false;
    }
    if ((flags & kMbrSourceBytes444) != 0)
        std::memcpy(mbr + kSignatureEnd, source + kSignatureEnd, kBytes444End - kSignatureEnd);
    if (source != nullptr)
        std::memcpy(mbr + kMarkerOffset, source + kMarkerOffset, kMbrSize - kMarkerOffset);
    if (IoOp(kWrite, 0, mbr, 1))
        return false;
    // The buffer still holds the sector just written. After a failed write this is not reached,
    // and the disk keeps the signature it had.
    if (signatureSet)
        take_signature();
    return true;
}

bool plain_disk::renew_duplicate_signature(uint32_t& out) {
    // Set before any return, so the caller gets the current signature even when nothing is
    // renewed.
    out = nt_disk_signature_;
    if (!signature_taken_elsewhere(out))
        return true;
    if (!da_hold_disk(this, 1))
        return false;
    bool written = false;
    {
        const SilencedIoQuestions silenced;
        // A null source is accepted because flag 4 is not among those that need one; the boot code
        // is written back as read.
        written = write_mbr_code(nullptr, kMbrFreshSignature, 0);
    }
    (void)da_release_disk_holds(this);
    out = nt_disk_signature_;
    return written;
}
