/*
 * Keeps the entries in an ordered map under one packed number and the pending changes in a singly
 * linked list that the table owns until takeChanges hands it over.
 */
#include "toolkit/app/fx_resource_table.h"

FXResourceTable::~FXResourceTable() {
    freeChanges(changes_);
}

FXResourceEntry* FXResourceTable::find(uint32_t kind, uint32_t index) {
    const auto found = entries_.find(key(kind, index));
    return found == entries_.end() ? nullptr : &found->second;
}

FXResourceEntry& FXResourceTable::add(uint32_t kind, uint32_t index, const char* name) {
    FXResourceEntry& entry = entries_[key(kind, index)];
    // A reused key still holds its old value, flags and font, so the entry is reset first.
    entry = FXResourceEntry{};
    entry.kind = kind;
    entry.name = name;
    return entry;
}

int64_t FXResourceTable::findByName(uint32_t kind, const char* name, bool create) {
    int64_t highest = -1;
    for (const auto& [entryKey, entry] : entries_) {
        if (entry.kind != kind) {
            continue;
        }
        if (entry.name == name) {
            return entryKey;
        }
        // The low 16 bits of a key are its index. With colours 0 to 3 and 5 to 11 present, a new
        // name gets 12, key 0x1000C; the gap at 4 stays. A kind without entries starts at 0.
        highest = std::max<int64_t>(highest, entryKey & 0xFFFF);
    }
    if (!create) {
        return -1;
    }
    const auto index = static_cast<uint32_t>(highest + 1);
    (void)add(kind, index, name);
    return key(kind, index);
}

void FXResourceTable::pushChange(uint32_t kind, uint32_t index, FXResourceRef::Value oldValue,
                                 FXResourceRef::Value newValue) {
    changes_ = new FXResourceChange{kind, index, oldValue, newValue, changes_};
}

FXResourceChange* FXResourceTable::takeChanges() {
    FXResourceChange* list = changes_;
    changes_ = nullptr;
    return list;
}

void FXResourceTable::freeChanges(FXResourceChange* list) {
    while (list != nullptr) {
        // The link is read before its node is deleted.
        FXResourceChange* next = list->next;
        delete list;
        list = next;
    }
}
