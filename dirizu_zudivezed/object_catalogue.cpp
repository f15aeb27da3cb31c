#include "dirizu_zudivezed/object_catalogue.h"

#include <algorithm>
#include <utility>

#include "common/util/little_endian.h"
#include "common/util/md5.h"

namespace dirizu_zudivezed {

namespace {

[[nodiscard]] bool is_settled(int32_t state) {
    return state >= 2 && state <= 10;
}

[[nodiscard]] bool is_result(int32_t state) {
    return state == 1 || (state >= 3 && state <= 9);
}

// States whose entries are still to be moved: 0, 2, 10, 11 and 12.
[[nodiscard]] bool is_pending(int32_t state) {
    return state >= 0 && state < 13 && ((0x1C05u >> state) & 1u) != 0;
}

[[nodiscard]] bool is_hard_linked(const ObjectInfo& info) {
    return (info.link_count & 0xFFFF) != 1 && info.identity != 0;
}

}  // namespace

int32_t CatalogueItem::mark_done() {
    const int32_t previous = state;
    if (state == 10) {
        state = 3;
    } else if (state == 11 || state == 12) {
        state = 1;
    }
    return previous;
}

int32_t CatalogueItem::mark_finish_failed() {
    const int32_t previous = state;
    if (state == 10) {
        state = 4;
    } else if (state == 11 || state == 12) {
        state = 9;
    }
    return previous;
}

ObjectCatalogue::~ObjectCatalogue() = default;

uint32_t ObjectCatalogue::directory_hash(const UString& path) {
    Common::Md5Context context;
    Common::md5_init(context);
    Common::md5_update(context, path.data(), path.size() * sizeof(char16_t));
    uint8_t digest[Common::kMd5DigestSize];
    Common::md5_final(context, digest);
    uint32_t hash = 0;
    for (int word = 0; word < 4; ++word) {
        hash ^= little_endian::GetLe32(digest + word * 4);
    }
    return hash;
}

uint32_t ObjectCatalogue::directory_number(const UString& path) {
    const uint32_t hash = directory_hash(path);
    const auto [first, last] = directory_index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (directories_[it->second] == path) {
            return it->second;
        }
    }
    const auto number = static_cast<uint32_t>(directories_.size());
    directories_.push_back(path);
    directory_index_.emplace(hash, number);
    return number;
}

UString ObjectCatalogue::directory_at(uint32_t number) const {
    return number < directories_.size() ? directories_[number] : UString();
}

void ObjectCatalogue::add_entry(const UString& sourceDirectory, const UString& name,
                                const UString& destinationDirectory, const UString& destinationName,
                                const ObjectInfo& info, int32_t state) {
    const bool linked = is_hard_linked(info);
    if ((info.link_count & 0xFFFF) != 1 && info.identity == 0) {
        allocated_[kSumLinksWithoutId] += info.allocated;
        estimate_[kSumLinksWithoutId] += info.estimate;
    }
    std::vector<CatalogueEntry>* list = &files_;
    if (info.kind == kKindDirectory) {
        list = &directory_entries_;
    } else if (linked) {
        list = &linked_;
    } else if ((info.flags & kFlagCompressed) != 0) {
        list = &compressed_;
    }
    CatalogueEntry entry;
    entry.source_directory = directory_number(sourceDirectory);
    entry.destination_directory = directory_number(destinationDirectory);
    entry.name = name;
    entry.info = info;
    entry.state = state;
    list->push_back(std::move(entry));
    link_kind_count_ += (info.kind & kKindLink) != 0 ? 1 : 0;
    sparse_count_ += (info.flags & kFlagSparse) != 0 ? 1 : 0;
    compressed_count_ += (info.flags & kFlagCompressed) != 0 ? 1 : 0;
    encrypted_count_ += (info.flags & kFlagEncrypted) != 0 ? 1 : 0;
    unopenable_count_ += (info.flags & kFlagUnopenable) != 0 ? 1 : 0;
    if (!linked) {
        allocated_[kSumNotLinked] += info.allocated;
        estimate_[kSumNotLinked] += info.estimate;
    } else {
        auto [group, made] = link_groups_.try_emplace(info.identity);
        if (made) {
            group->second.seen = 1;
            group->second.links = static_cast<uint16_t>(info.link_count & 0xFFFF);
        } else {
            ++group->second.seen;
        }
    }
    allocated_[kSumAll] += info.allocated;
    estimate_[kSumAll] += info.estimate;
    settled_count_ += is_settled(state) ? 1 : 0;
    result_count_ += is_result(state) ? 1 : 0;
    ++entry_count_;
    dirty_ = true;
}

void ObjectCatalogue::update_link_totals() {
    if (!dirty_) {
        return;
    }
    allocated_[kSumLinkGroups] = estimate_[kSumLinkGroups] = 0;
    allocated_[kSumIncompleteGroups] = estimate_[kSumIncompleteGroups] = 0;
    const auto complete = [this](const CatalogueEntry& entry) {
        const LinkGroup& group = link_groups_.at(entry.info.identity);
        return group.seen == group.links;
    };
    std::stable_sort(linked_.begin(), linked_.end(),
                     [&](const CatalogueEntry& a, const CatalogueEntry& b) {
                         const bool ca = complete(a);
                         const bool cb = complete(b);
                         if (ca != cb) {
                             return ca;
                         }
                         return a.info.identity < b.info.identity;
                     });
    for (size_t at = 0; at < linked_.size();) {
        const CatalogueEntry& first = linked_[at];
        const LinkGroup& group = link_groups_.at(first.info.identity);
        allocated_[kSumLinkGroups] += first.info.allocated;
        estimate_[kSumLinkGroups] += first.info.estimate;
        if (group.seen != group.links) {
            allocated_[kSumIncompleteGroups] += first.info.allocated;
            estimate_[kSumIncompleteGroups] += first.info.estimate;
        }
        at += std::max<size_t>(group.seen, 1);
    }
    dirty_ = false;
}

const CatalogueEntry* ObjectCatalogue::entry_at(uint32_t index) const {
    for (const std::vector<CatalogueEntry>* list :
         {&compressed_, &files_, &linked_, &directory_entries_}) {
        if (index < list->size()) {
            return &(*list)[index];
        }
        index -= static_cast<uint32_t>(list->size());
    }
    return nullptr;
}

CatalogueEntry* ObjectCatalogue::entry_at(uint32_t index) {
    return const_cast<CatalogueEntry*>(std::as_const(*this).entry_at(index));
}

std::unique_ptr<ObjectCatalogue::Cursor> ObjectCatalogue::next_item() {
    update_link_totals();
    for (uint32_t index = current_index_; index < entry_count_; ++index) {
        const CatalogueEntry* entry = entry_at(index);
        if (!is_pending(entry->state)) {
            continue;
        }
        current_index_ = index;
        auto item = std::make_unique<CatalogueItem>();
        item->source_directory = directory_at(entry->source_directory);
        item->destination_directory = directory_at(entry->destination_directory);
        item->source_name = entry->name;
        item->destination_name = entry->name;
        item->info = entry->info;
        item->state = entry->state;
        current_ = std::move(item);
        return std::make_unique<Cursor>(Cursor{this, current_.get()});
    }
    current_index_ = entry_count_;
    return nullptr;
}

void ObjectCatalogue::write_back_state() {
    CatalogueEntry* entry = entry_at(current_index_);
    if (entry == nullptr || current_ == nullptr) {
        return;
    }
    settled_count_ -= is_settled(entry->state) ? 1 : 0;
    result_count_ -= is_result(entry->state) ? 1 : 0;
    entry->state = current_->state;
    settled_count_ += is_settled(entry->state) ? 1 : 0;
    result_count_ += is_result(entry->state) ? 1 : 0;
}

MoverContainerObjectsList* ObjectCatalogue::objects_view() {
    if (view_ == nullptr) {
        view_ = std::make_unique<MoverContainerObjectsList>(this);
    }
    return view_.get();
}

// The filtered view.

void MoverContainerObjectsList::set_filter(uint32_t mask) {
    if (mask == mask_) {
        return;
    }
    mask_ = mask;
    selection_.clear();
    const uint32_t entries = catalogue_->entry_count();
    for (uint32_t i = 0; i < entries; ++i) {
        const CatalogueEntry* entry = catalogue_->entry_at(i);
        const uint32_t v = mask & ((entry->info.kind << 16) | entry->info.flags);
        if (((v & 0xFFFF) != 0 && (v >> 16) != 0) || (v & 0x1E0000) != 0) {
            selection_.push_back(i);
        }
    }
}

const CatalogueEntry* MoverContainerObjectsList::selected(uint32_t i) const {
    return i < selection_.size() ? catalogue_->entry_at(selection_[i]) : nullptr;
}

UString MoverContainerObjectsList::directory(uint32_t i) {
    const CatalogueEntry* entry = selected(i);
    return entry == nullptr ? UString() : catalogue_->directory_at(entry->source_directory);
}

UString MoverContainerObjectsList::name(uint32_t i) {
    const CatalogueEntry* entry = selected(i);
    return entry == nullptr ? UString() : entry->name;
}

UString MoverContainerObjectsList::path(uint32_t i) {
    return directory(i) + name(i);
}

uint32_t MoverContainerObjectsList::flags(uint32_t i) {
    const CatalogueEntry* entry = selected(i);
    return entry == nullptr ? 0 : (entry->info.kind << 16) | entry->info.flags;
}

}  // namespace dirizu_zudivezed
