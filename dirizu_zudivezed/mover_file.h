// MoverFile: the move object of a regular file. It copies the data in pieces of at most one chunk
// (7 MiB) per step and removes the source once the destination holds all of it. When the
// destination has too little room for a second copy, the chunked move empties the source from
// its end while it appends each cut piece to the destination (phase 1), then puts the pieces in
// order inside the destination file, one pair per step (phase 2).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "dirizu_zudivezed/mover.h"
#include "dirizu_zudivezed/transfer_buffers.h"

namespace dirizu_zudivezed {

// Room the source keeps free for itself, and the distance of one reorder step.
inline constexpr uint64_t kSourceReserve = 0x800000;
inline constexpr uint64_t kReorderStride = 2 * kChunkSize;
// A reorder write that comes up short is tried again at the next steps this many times before
// the move gives up.
inline constexpr uint32_t kReorderRetries = 3;

class MoverFile : public MoverObjectBase {
public:
    using MoverObjectBase::MoverObjectBase;
    // A move that still holds pieces in the transfer buffers puts them back first.
    ~MoverFile() override;

    bool start() override;
    bool step() override;
    [[nodiscard]] uint64_t total_size() override { return total_; }
    [[nodiscard]] uint64_t done_size() override { return std::min(done_, total_); }

    [[nodiscard]] bool chunked() const { return chunked_; }
    [[nodiscard]] bool source_consumed() const { return source_consumed_; }

    // Gives up the reordering: the pieces found only in the transfer buffers are appended to the
    // destination file, so that no byte of the file is lost, and the move ends in state 30. Does
    // nothing while no piece is held. `open` is the destination file when the caller has it open.
    void put_pieces_back(rio_file* open = nullptr);

private:
    bool plain_copy(std::unique_ptr<rio_file>& source, std::unique_ptr<rio_file>& target,
                    rio_dir& from, rio_dir& to);
    bool chunked_phase1(std::unique_ptr<rio_file>& source, rio_file& target, rio_dir& from,
                        rio_dir& to);
    bool chunked_phase2(rio_file& target);
    // Phase 1 without room for the next piece.
    bool no_room();
    // A reorder transfer came up short at the operation: keep what the buffers hold and try it
    // again at the next step, or give up after kReorderRetries attempts.
    bool reorder_shortfall(rio_file& target, uint32_t operation, uint64_t progress);
    bool remove_source(std::unique_ptr<rio_file>& source, rio_dir& from);

    uint64_t done_ = 0;
    uint64_t total_ = 0;
    bool chunked_ = false;
    bool source_consumed_ = false;
    uint64_t reorder_offset_ = 0;
    // Names of the source file; a file with several never goes chunked, since cutting the
    // source would empty its other names too.
    uint32_t link_count_ = 1;
    // Where an interrupted reorder step goes on: its next operation, the progress it counted,
    // and how often it failed.
    uint32_t reorder_operation_ = 0;
    uint64_t reorder_progress_ = 0;
    uint32_t reorder_failures_ = 0;
    // Buffers whose piece is found nowhere else any more (kHeldA, kHeldB).
    uint32_t held_ = 0;
};

}  // namespace dirizu_zudivezed
