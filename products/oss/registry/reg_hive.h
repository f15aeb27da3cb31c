// reg_hive: one open registry hive file, shared by every key object of it. It routes the reads
// and writes of record bytes between the file and the bins it keeps in memory, allocates and
// frees cells, and writes its changes back when the hive is closed.
//
// Nothing reaches the file before the flush: records rewritten in the existing bins are kept as
// changed pages, new records live in new bins. The flush writes in an order that leaves a hive
// that either reads as before or is marked unfinished (sequence numbers that differ) whenever it
// stops part way:
//   1. the new bins, past the bins length of the old base block, where it does not see them;
//   2. the base block with the primary sequence number raised by one;
//   3. the changed pages of the existing bins (a bin taken back from the file's tail among them);
//   4. the base block with both sequence numbers equal, the new bins length and checksum.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/file/dir.h"

namespace oss {

class reg_hive {
public:
    // Opens the named file in dir (read-only, or for reading and writing) and checks its base
    // block; null when the file cannot be opened or the base block is refused, with the reason
    // in *why when why is given.
    [[nodiscard]] static std::unique_ptr<reg_hive> open(rio_dir* dir, const char16_t* name,
                                                        bool readOnly,
                                                        Common::Error* why = nullptr);
    ~reg_hive();
    reg_hive(const reg_hive&) = delete;
    reg_hive& operator=(const reg_hive&) = delete;

    [[nodiscard]] uint32_t minor_version() const { return minor_; }
    [[nodiscard]] uint32_t root_cell() const { return root_; }
    [[nodiscard]] bool read_only() const { return readOnly_; }

    // Bytes at a file offset; the length 0 succeeds at once.
    [[nodiscard]] bool read(uint64_t fileOffset, void* buffer, uint32_t length);
    [[nodiscard]] bool write(uint64_t fileOffset, const void* buffer, uint32_t length);

    // The record bytes a cell in use holds (its size less the size word); false for a free
    // cell, a size that is not a multiple of 8 or a cell that runs past the hive's end.
    [[nodiscard]] bool cell_capacity(uint32_t cell, uint32_t& capacity);
    // The first length bytes of the record of a cell in use that holds at least that many.
    [[nodiscard]] bool read_record(uint32_t cell, uint32_t length, std::vector<uint8_t>& out);
    [[nodiscard]] bool write_record(uint32_t cell, const uint8_t* record, uint32_t length);

    // A new cell for n bytes of record in an in-memory bin; its cell offset, or 0 on failure.
    [[nodiscard]] uint32_t allocate(uint32_t n);
    // Marks a cell in use as free; false when it is free already or cannot be read. A caller that
    // frees the cell of a record it has just unlinked drops the answer: a free cell needs nothing
    // more, and one that cannot be read stays in use, which costs its room but loses no record.
    [[nodiscard]] bool free_cell(uint32_t cell);

    // Writes the changes back (see above); true when there was nothing to write or all of it
    // was written. Runs once; later calls do nothing.
    [[nodiscard]] bool flush();

    // The file offset where the hive's cells end: the effective length, or the end of the last
    // in-memory bin.
    [[nodiscard]] uint64_t end() const;

private:
    struct memory_bin {
        uint32_t offset = 0;  // from the first bin
        std::vector<uint8_t> image;
    };

    reg_hive() = default;
    [[nodiscard]] bool read_file(uint64_t fileOffset, uint8_t* buffer, uint32_t length);
    // Bytes of the file's bins as opened, through the read-ahead blocks.
    [[nodiscard]] bool read_ahead(uint64_t fileOffset, uint8_t* buffer, uint32_t length);
    [[nodiscard]] bool write_file(uint64_t fileOffset, const uint8_t* buffer, uint32_t length);
    [[nodiscard]] memory_bin* bin_holding(uint64_t fileOffset, uint32_t length);
    [[nodiscard]] bool take_back_tail_bin();
    [[nodiscard]] bool add_bin(uint32_t size);
    [[nodiscard]] bool write_base_block(uint32_t primaryRaise, bool finished);

    std::unique_ptr<rio_dir> dir_;
    std::unique_ptr<ri_file> file_;
    rio_file* writable_ = nullptr;
    uint32_t minor_ = 0;
    uint32_t root_ = 0;
    bool readOnly_ = true;
    bool tailTaken_ = false;
    bool tailTried_ = false;
    bool flushed_ = false;
    // 4096 plus the bins length of the base block as opened.
    uint64_t openedLength_ = 0;
    // Where the file's cells end for reads and writes: the opened length, less the bin taken back.
    uint64_t effectiveLength_ = 0;
    std::vector<memory_bin> bins_;
    uint32_t nextFree_ = 0;
    // Pages of the existing bins as rewritten, by file offset.
    std::map<uint64_t, std::vector<uint8_t>> pages_;
    // Blocks of the file as read, by block number. The file does not change while the hive is
    // open (changes wait in pages_ and the in-memory bins until the flush, which drops them), so
    // a walk reads each block once instead of a few words per system call.
    std::map<uint64_t, std::vector<uint8_t>> readAhead_;
};

}  // namespace oss
