/*
 * Holds the record of one detected system and the list that detection fills. A record owns its
 * partitions, so copying one clones them. The list takes a record only if no listed one equals it,
 * and traces each addition.
 */
#include "products/oss/os_enum/os_info.h"

#include "products/oss/helpers/oss_text.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/workspace/computers_workspace.h"

namespace oss {

namespace {

std::unique_ptr<partition_info> clone_of(const std::unique_ptr<partition_info>& p) {
    return p ? p->clone() : nullptr;
}

// Two absent partitions are the same; an absent and a present one are not; two present ones are
// when their identifiers match.
bool same_partition(partition_info* a, partition_info* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    std::unique_ptr<partition_identifier> ia = a->identifier();
    std::unique_ptr<partition_identifier> ib = b->identifier();
    // A partition that yields no identifier matches nothing, not even itself.
    return ia && ib && ia->matches(*ib);
}

}  // namespace

os_info_impl::os_info_impl(const os_info_impl& other)
    : name_(other.name_),
      loader_(clone_of(other.loader_)),
      system_(clone_of(other.system_)),
      root_(other.root_),
      kind_(other.kind_) {}

os_info_impl& os_info_impl::operator=(const os_info_impl& other) {
    if (this != &other) {
        // Cloning finishes before any member changes, so an exception there leaves the target as
        // it was.
        os_info_impl copy(other);
        *this = std::move(copy);
    }
    return *this;
}

os_info_impl::~os_info_impl() = default;

void os_info_impl::set_loader_partition(std::unique_ptr<partition_info> p) {
    loader_ = std::move(p);
}

void os_info_impl::set_system_partition(std::unique_ptr<partition_info> p) {
    system_ = std::move(p);
}

bool os_info_impl::same_system(const os_info_impl& other) const {
    // Kind is compared too: equal names and folders with kinds 9 and 11 stay two records.
    return kind_ == other.kind_ && equal_nocase(name_, other.name_) &&
           same_partition(loader_.get(), other.loader_.get()) &&
           same_partition(system_.get(), other.system_.get()) && equal_nocase(root_, other.root_);
}

os_info& os_iterator_impl::current() {
    // Past the end, callers get the shared none_ record instead of an invalid reference.
    return valid() ? static_cast<os_info&>(list_[at_]) : none_;
}

bool os_iterator_impl::add_os(const os_info_impl& record) {
    for (const os_info_impl& listed : list_) {
        if (listed.same_system(record))
            return false;
    }
    list_.push_back(record);
    // The name is passed as an argument, so "XP 100%s" is traced literally.
    oss_trace("New OS added - %s", to_narrow(list_.back().name()).c_str());
    return true;
}

}  // namespace oss
