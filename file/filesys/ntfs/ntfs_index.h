// ntfs::IndexTree: the B+tree every NTFS index is kept in ($INDEX_ROOT, $INDEX_ALLOCATION and
// $BITMAP of one name in one file record), with the key descriptions of the directory index and
// of the view indexes. Blocks are read once and kept, their update sequence undone, until the
// tree goes or the block is freed; every change is written at once, node by node.
//
// The walks do not trust the volume: a block must be "INDX" with its header inside it, every
// entry must lie inside its node with a sound length and key length, and a descent that meets a
// VCN already on its path or goes deeper than any real tree stops (0x4000d).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {

class NTFSDriver;
class UpcaseTable;

struct IndexEntry {
    [[nodiscard]] static uint32_t Length(const uint8_t* e) noexcept {
        return Get<uint16_t>(e, indexentry::kLength);
    }
    [[nodiscard]] static uint32_t KeyLength(const uint8_t* e) noexcept {
        return Get<uint16_t>(e, indexentry::kKeyLength);
    }
    [[nodiscard]] static uint32_t Flags(const uint8_t* e) noexcept {
        return Get<uint32_t>(e, indexentry::kFlags);
    }
    [[nodiscard]] static bool HasChild(const uint8_t* e) noexcept {
        return (Flags(e) & indexentry::kHasChild) != 0;
    }
    [[nodiscard]] static bool IsEnd(const uint8_t* e) noexcept {
        return (Flags(e) & indexentry::kLast) != 0;
    }
    [[nodiscard]] static uint64_t SubnodeVcn(const uint8_t* e) noexcept {
        return Get<uint64_t>(e, Length(e) - 8);
    }
    // Stores a child VCN into the entry's last 8 bytes.
    static void SetSubnodeVcn(uint8_t* e, uint64_t vcn) noexcept { Put(e, Length(e) - 8, vcn); }
};

struct IndexHeader {
    // Whether an entry's 16-byte head lies within the header's allocated size.
    [[nodiscard]] static bool Contains(const uint8_t* header, const uint8_t* entry) noexcept {
        return entry >= header + indexheader::kSize &&
               static_cast<uint64_t>(entry - header) + indexentry::kKey <=
                   Get<uint32_t>(header, indexheader::kAllocated);
    }
    [[nodiscard]] static uint8_t* First(uint8_t* header) noexcept {
        return header + Get<uint32_t>(header, indexheader::kFirstEntry);
    }
    [[nodiscard]] static uint32_t Length(const uint8_t* header) noexcept {
        return Get<uint32_t>(header, indexheader::kLength);
    }
    [[nodiscard]] static bool HasChildren(const uint8_t* header) noexcept {
        return (Get<uint32_t>(header, indexheader::kFlags) & indexheader::kHasChildren) != 0;
    }
};

// How one index orders its keys. Compare answers -1, 0 or 1 for an entry's key against a search
// key; a key too short for its kind is corruption (0x4000d).
class IndexKey {
public:
    virtual ~IndexKey() = default;
    [[nodiscard]] virtual uint32_t collation() const noexcept = 0;
    [[nodiscard]] virtual int Compare(const uint8_t* entryKey, uint32_t entryLength,
                                      const uint8_t* key, uint32_t keyLength) const = 0;
};

// Keys of unsigned 32-bit words compared in order: the view indexes.
class WordsKey : public IndexKey {
public:
    WordsKey(uint32_t collation, uint32_t words) noexcept : collation_(collation), words_(words) {}
    [[nodiscard]] uint32_t collation() const noexcept override { return collation_; }
    [[nodiscard]] int Compare(const uint8_t* entryKey, uint32_t entryLength, const uint8_t* key,
                              uint32_t keyLength) const override;

private:
    uint32_t collation_;
    uint32_t words_;
};

// "$SII" of $Secure: the security id.
class SecurityIdKey final : public WordsKey {
public:
    SecurityIdKey() noexcept : WordsKey(0x10, 1) {}
};
// "$SDH" of $Secure: the descriptor's hash, then the security id.
class SecurityHashKey final : public WordsKey {
public:
    SecurityHashKey() noexcept : WordsKey(0x12, 2) {}
};
// "$O" of $ObjId: the 16-byte object id.
class ObjectIdKey final : public WordsKey {
public:
    ObjectIdKey() noexcept : WordsKey(0x13, 4) {}
};
// "$R" of $Reparse: the tag, then the file reference's low and high words.
class ReparseKey final : public WordsKey {
public:
    ReparseKey() noexcept : WordsKey(0x13, 3) {}
};

// "$I30" of a directory: file-name attribute values, ordered by their names folded through the
// upcase table (no case tie-break).
class FileNameKey final : public IndexKey {
public:
    explicit FileNameKey(const UpcaseTable& upcase) noexcept : upcase_(upcase) {}
    [[nodiscard]] uint32_t collation() const noexcept override { return 1; }
    [[nodiscard]] int Compare(const uint8_t* entryKey, uint32_t entryLength, const uint8_t* key,
                              uint32_t keyLength) const override;
    // The name of a file-name value (0x4000d when the value is too short for it).
    [[nodiscard]] static UString NameOf(const uint8_t* value, uint32_t length);
    // A search key: a file-name value that holds only the name.
    [[nodiscard]] static std::vector<uint8_t> SearchKey(const UString& name);

private:
    const UpcaseTable& upcase_;
};

class IndexTree {
public:
    // The walks give up below this many levels: no real tree comes near it.
    static constexpr size_t kMaxDepth = 32;

    struct Position {
        uint64_t vcn = kRootVcn;
        uint8_t* node = nullptr;   // the node's index header
        uint8_t* entry = nullptr;  // null: no position
        [[nodiscard]] bool valid() const noexcept { return entry != nullptr; }
        [[nodiscard]] bool InRoot() const noexcept { return vcn == kRootVcn; }
    };

    class Iterator {
    public:
        explicit Iterator(IndexTree& index) noexcept : index_(&index) {}
        // Positions the iterator at the key: true on an exact match. On a miss the path is
        // cleared and the position is where the key belongs.
        bool Seek(const uint8_t* key, uint32_t keyLength);
        // The next entry in key order; false at the end (the position then is none).
        bool Advance();
        // Positions the iterator at the first entry whose key is above the key, with the path
        // to it; false when there is none. Used to pick a walk up again after the tree changed.
        bool SeekAfter(const uint8_t* key, uint32_t keyLength);
        [[nodiscard]] uint8_t* entry() const noexcept { return position_.entry; }
        [[nodiscard]] const Position& position() const noexcept { return position_; }

    private:
        friend class IndexTree;
        bool DescendLeftmost();
        IndexTree* index_;
        Position position_;
        std::vector<Position> path_;
    };

    // Opens an existing index; the root's collation rule must be the key's (0x4000d).
    IndexTree(NTFSDriver& driver, BaseFileRecord& record, const UString& name,
              std::unique_ptr<IndexKey> key);
    // Creates the index in the record: an empty root, the record's index flag set.
    IndexTree(NTFSDriver& driver, BaseFileRecord& record, const UString& name, uint32_t indexedType,
              std::unique_ptr<IndexKey> key);
    ~IndexTree();
    IndexTree(const IndexTree&) = delete;
    IndexTree& operator=(const IndexTree&) = delete;

    // Tree operations.
    // The smallest entry; 0x40002 when the index holds none.
    [[nodiscard]] std::unique_ptr<Iterator> First();
    [[nodiscard]] std::unique_ptr<Iterator> Find(const uint8_t* key, uint32_t keyLength);
    [[nodiscard]] std::unique_ptr<Iterator> FindAtLeast(const uint8_t* key, uint32_t keyLength);
    [[nodiscard]] std::unique_ptr<Iterator> FindLast(const uint8_t* key, uint32_t keyLength);
    // Copies a complete entry in (0x40013 when its key is present); the iterator stands on it.
    std::unique_ptr<Iterator> Insert(const uint8_t* entry);
    // Removes the iterator's entry; the iterator is consumed.
    void Remove(std::unique_ptr<Iterator> iterator);

    // Node storage.
    void ReadRoot();
    struct Allocation {
        Attribute* allocation = nullptr;
        Attribute* bitmap = nullptr;
    };
    Allocation OpenAllocation(bool create);
    uint8_t* LoadBlock(uint64_t vcn);
    void StoreBlock(uint64_t vcn);
    uint8_t* AllocateBlock();
    void FreeBlock(uint64_t vcn);
    void InsertInBlock(const Position& position, const uint8_t* entry);
    void InsertInRoot(const Position& position, const uint8_t* entry);
    void RemoveFromNode(const Position& position);
    void ReplaceEntry(const Position& position, const uint8_t* entry);
    void ResetRoot();
    uint64_t PushRootDown();
    [[nodiscard]] Position RootPosition();

    [[nodiscard]] uint32_t block_size() const noexcept;
    [[nodiscard]] size_t cached_blocks() const noexcept { return blocks_.size(); }
    // Counts the changes of the tree's nodes: iterator positions are pointers into the nodes and
    // stay valid only while it is unchanged.
    [[nodiscard]] uint64_t changes() const noexcept { return changes_; }
    [[nodiscard]] const std::vector<uint8_t>& root() const noexcept { return root_; }
    [[nodiscard]] Attribute* root_attribute() const noexcept { return rootAttribute_.get(); }
    [[nodiscard]] const IndexKey& key() const noexcept { return *key_; }

private:
    // Single steps of the walks; both check the entry they leave and the one they reach.
    Position DescendFromEntry(const Position& position);
    Position Step(const Position& position);
    // Raises 0x4000d unless the entry lies inside its node with a sound length and key length.
    void CheckEntry(const Position& position) const;
    void CheckChildFlag(const Position& position) const;
    static void PushIfDescended(std::vector<Position>& path, const Position& from,
                                const Position& to);
    [[nodiscard]] int CompareAt(const uint8_t* entry, const uint8_t* key, uint32_t keyLength) const;
    Position Seek(const uint8_t* key, uint32_t keyLength, std::vector<Position>& path, bool& exact);
    // A new iterator at the stop position of the key's descent, with the path it took.
    std::unique_ptr<Iterator> SeekKeepingPath(const uint8_t* key, uint32_t keyLength);
    [[nodiscard]] uint64_t BlockOffset(uint64_t vcn) const noexcept;
    [[nodiscard]] uint8_t* LastBeforeEnd(const Position& position) const;
    void InsertAt(std::vector<Position> path, Position position, const uint8_t* entry);
    std::optional<std::vector<uint8_t>> InsertOneLevel(std::vector<Position>& path,
                                                       Position& position, const uint8_t* entry);
    std::vector<uint8_t> SplitBlock(std::vector<Position>& path, Position& position,
                                    const uint8_t* entry);
    std::optional<Position> Collapse(std::vector<Position>& path, Position position);
    void WriteRoot(uint32_t bytes);

    NTFSDriver& driver_;
    BaseFileRecord& record_;
    AttributeHandle rootAttribute_;
    std::vector<uint8_t> root_;
    AttributeHandle allocation_;
    std::map<uint64_t, std::vector<uint8_t>> blocks_;
    AttributeHandle bitmap_;
    std::unique_ptr<IndexKey> key_;
    uint32_t indexedType_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace ntfs
