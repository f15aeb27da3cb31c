// The operating systems installed on the disks of one computer of the workspace, found without
// starting any of them: for each, its kind, its display name, the partition its loader or boot
// configuration lies on and the partition and folder of its system. Detection reads sectors and
// files only; it writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ustring.h"

namespace oss {

class computer_info;
class partition_info;

class os_info {
public:
    virtual ~os_info() = default;
    [[nodiscard]] virtual const UString& name() = 0;
    // Borrowed from the record; null when not known.
    [[nodiscard]] virtual partition_info* loader_partition() = 0;
    [[nodiscard]] virtual partition_info* system_partition() = 0;
    // The system folder on the system partition, without drive letter or leading backslash.
    [[nodiscard]] virtual const UString& system_root() = 0;
    // One of the kinds of os_kinds.h.
    [[nodiscard]] virtual int32_t& kind() = 0;
};

// A detected system as a value: copies hold new handles of the same partitions.
class os_info_impl : public os_info {
public:
    explicit os_info_impl(int32_t kind) : kind_(kind) {}
    os_info_impl(const os_info_impl& other);
    os_info_impl& operator=(const os_info_impl& other);
    os_info_impl(os_info_impl&&) noexcept = default;
    os_info_impl& operator=(os_info_impl&&) noexcept = default;
    ~os_info_impl() override;

    const UString& name() override { return name_; }
    partition_info* loader_partition() override { return loader_.get(); }
    partition_info* system_partition() override { return system_.get(); }
    const UString& system_root() override { return root_; }
    int32_t& kind() override { return kind_; }

    void set_name(UString name) { name_ = std::move(name); }
    void set_loader_partition(std::unique_ptr<partition_info> p);
    void set_system_partition(std::unique_ptr<partition_info> p);
    void set_system_root(UString root) { root_ = std::move(root); }

    // Same kind, name and system root (without regard to case) and the same two partitions
    // (two absent ones count as the same).
    [[nodiscard]] bool same_system(const os_info_impl& other) const;

private:
    UString name_;
    std::unique_ptr<partition_info> loader_;
    std::unique_ptr<partition_info> system_;
    UString root_;
    int32_t kind_;
};

class os_iterator {
public:
    virtual ~os_iterator() = default;
    // The record at the cursor; only while valid.
    [[nodiscard]] virtual os_info& current() = 0;
    [[nodiscard]] virtual bool valid() = 0;
    virtual void next() = 0;
};

class os_iterator_impl : public os_iterator {
public:
    os_info& current() override;
    bool valid() override { return at_ < list_.size(); }
    void next() override {
        if (valid())
            ++at_;
    }

    // Appends a copy of the record unless an equal one is listed already; true when added.
    bool add_os(const os_info_impl& record);
    // Puts the cursor back on the first record.
    void rewind() { at_ = 0; }

private:
    std::vector<os_info_impl> list_;
    size_t at_ = 0;
    os_info_impl none_{0};
};

// Runs the whole detection over the computer's disks and returns the records in the order found,
// the cursor on the first. The computer must outlive the iterator: the records hold handles of
// its partitions.
[[nodiscard]] std::unique_ptr<os_iterator> make_os_iterator(computer_info& computer);

}  // namespace oss
