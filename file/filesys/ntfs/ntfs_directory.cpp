#include <algorithm>
#include <cstring>
#include <functional>

#include "common/file/file_identifier.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/ntfs_upcase.h"

namespace ntfs {
namespace {

constexpr uint64_t kTag = 0x4E54460D00000000ull;

const uint8_t* KeyOf(const uint8_t* entry) noexcept {
    return entry + indexentry::kKey;
}

uint8_t NamespaceOf(const uint8_t* entry) noexcept {
    return KeyOf(entry)[filename::kNamespace];
}

MftReference ReferenceOf(const uint8_t* entry) noexcept {
    return MftReference::Load(entry + indexentry::kReference);
}

std::vector<uint8_t> CopyEntry(const IndexTree::Iterator& at) {
    const uint8_t* e = at.entry();
    return {e, e + IndexEntry::Length(e)};
}

// A $FILE_NAME value for the name with its parent; the rest zero.
std::vector<uint8_t> NewValue(const MftReference& parent, const UString& name) {
    std::vector<uint8_t> value(filename::kName + 2 * name.size(), 0);
    parent.Store(value.data() + filename::kParent);
    value[filename::kNameLength] = static_cast<uint8_t>(name.size());
    value[filename::kNamespace] = filename::kPosix;
    std::memcpy(value.data() + filename::kName, name.data(), 2 * name.size());
    return value;
}

struct NameAttribute {
    AttributeHandle attribute;
    std::vector<uint8_t> value;
};

// Every $FILE_NAME of the record with its value (a short read is 0x40001).
std::vector<NameAttribute> ReadFileNames(BaseFileRecord& record) {
    std::vector<NameAttribute> names;
    AttributeHandle current(record.NextAttribute(nullptr), true, &record);
    while (current) {
        Attribute* next = record.NextAttribute(current.get());
        if (current->GetType() == kFileName) {
            const uint64_t size = current->GetDataSize();
            if (size < filename::kName || size > filename::kName + 2 * filename::kMaxName) {
                Raise(kTag | 1, file_error::read);
            }
            std::vector<uint8_t> value(size);
            if (current->Read(0, static_cast<uint32_t>(size), value.data()) != size ||
                size < filename::kName + 2u * value[filename::kNameLength]) {
                record.ReleaseAttribute(next);
                Raise(kTag | 2, file_error::read);
            }
            names.push_back({std::move(current), std::move(value)});
        }
        current = AttributeHandle(next, true, &record);
    }
    return names;
}

UString NameOfValue(const std::vector<uint8_t>& value) {
    return FileNameKey::NameOf(value.data(), static_cast<uint32_t>(value.size()));
}

}  // namespace

bool IsDirectoryEntry(const uint8_t* entry) noexcept {
    return (Get<uint32_t>(KeyOf(entry), filename::kAttributes) & kAttrIndexed) != 0;
}

bool IsSystemEntry(const uint8_t* entry) noexcept {
    const uint32_t number = ReferenceOf(entry).low;
    const uint32_t parent = Get<uint32_t>(KeyOf(entry), filename::kParent);
    return number <= 15 || (parent <= 15 && parent != kRootRecord);
}

bool IsHiddenEntry(const uint8_t* entry) noexcept {
    return IsSystemEntry(entry) || NamespaceOf(entry) == filename::kDos;
}

UString EntryName(const uint8_t* entry) {
    return FileNameKey::NameOf(KeyOf(entry), IndexEntry::KeyLength(entry));
}

// Construction.

NTFSDirectory::NTFSDirectory(NTFSDriver& driver, uint32_t id)
    : DirectoryObject(driver, id), NTFSFileObject(driver) {
    const uint64_t number = uint64_t{id} + kRootRecord;
    if (number != kRootRecord && number < 16) {
        Raise(kTag | 3, file_error::not_found);
    }
    HoldRecord(number);
}

NTFSDirectory::NTFSDirectory(NTFSDriver& driver, NTFSDirectory& parent, const UString& name,
                             std::unique_ptr<NTFSFileObject> record)
    : DirectoryObject(driver, DirectoryIdOfReference(record->GetReference())),
      NTFSFileObject(*record) {
    record.reset();
    try {
        (void)GetIndex(true);
    } catch (const Common::Error&) {
        try {
            parent.RemoveName(parent.FindName(name));
        } catch (const Common::Error&) {
            // The index error is the one to report.
        }
        throw;
    }
}

NTFSDirectory::~NTFSDirectory() {
    index_.reset();
}

// The index.

IndexTree& NTFSDirectory::GetIndex(bool create) {
    if (!index_) {
        auto key = std::make_unique<FileNameKey>(ntfs().GetUpcaseTable());
        if (create) {
            index_ =
                std::make_unique<IndexTree>(ntfs(), record(), u"$I30", kFileName, std::move(key));
        } else {
            index_ = std::make_unique<IndexTree>(ntfs(), record(), u"$I30", std::move(key));
        }
    }
    return *index_;
}

std::unique_ptr<IndexTree::Iterator> NTFSDirectory::FindName(const UString& name) {
    if (name.empty() || name.size() > filename::kMaxName) {
        Raise(kTag | 4, file_error::not_found);
    }
    IndexTree& index = GetIndex(false);
    const std::vector<uint8_t> key = FileNameKey::SearchKey(name);
    std::unique_ptr<IndexTree::Iterator> found =
        index.Find(key.data(), static_cast<uint32_t>(key.size()));
    if (!found) {
        Raise(kTag | 5, file_error::not_found);
    }
    return found;
}

void NTFSDirectory::InsertEntry(const MftReference& reference, const uint8_t* value,
                                uint32_t length) {
    IndexTree& index = GetIndex(false);
    const uint32_t entryLength = (length + indexentry::kKey + 7) & ~7u;
    std::vector<uint8_t> entry(entryLength, 0);
    reference.Store(entry.data() + indexentry::kReference);
    Put<uint16_t>(entry.data(), indexentry::kLength, static_cast<uint16_t>(entryLength));
    Put<uint16_t>(entry.data(), indexentry::kKeyLength, static_cast<uint16_t>(length));
    std::memcpy(entry.data() + indexentry::kKey, value, length);
    (void)index.Insert(entry.data());
}

void NTFSDirectory::UpdateEntry(const uint8_t* value, uint32_t length) noexcept {
    try {
        const UString name = FileNameKey::NameOf(value, length);
        std::unique_ptr<IndexTree::Iterator> at = FindName(name);
        std::vector<uint8_t> copy = CopyEntry(*at);
        // Only the entry of this very name (names differing in case compare equal).
        if (IndexEntry::KeyLength(copy.data()) != length || EntryName(copy.data()) != name) {
            return;
        }
        std::memcpy(copy.data() + indexentry::kKey, value, length);
        GetIndex(false).ReplaceEntry(at->position(), copy.data());
    } catch (const Common::Error&) {
        // The entry stays as it was.
    } catch (const std::exception&) {
    }
}

void NTFSDirectory::RemoveEntryOf(const uint8_t* value, uint32_t length) {
    GetIndex(false).Remove(FindName(FileNameKey::NameOf(value, length)));
}

void NTFSDirectory::RemoveName(std::unique_ptr<IndexTree::Iterator> at) {
    const std::vector<uint8_t> entry = CopyEntry(*at);
    const MftReference reference = ReferenceOf(entry.data());
    RemovedNames removed;
    {
        FileRecordHandle file;
        try {
            file = ntfs().OpenFileRecord(reference.number());
        } catch (const Common::Error&) {
            // A record that cannot be had: only the entry goes.
        }
        if (file) {
            removed = file->RemoveFileName(KeyOf(entry.data()));
        }
    }
    GetIndex(false).Remove(std::move(at));
    const std::vector<uint8_t>& partner =
        NamespaceOf(entry.data()) == filename::kDos ? removed.longName : removed.shortName;
    if (partner.size() >= filename::kName) {
        std::unique_ptr<IndexTree::Iterator> other = FindName(NameOfValue(partner));
        if (ReferenceOf(other->entry()).low == reference.low) {
            GetIndex(false).Remove(std::move(other));
        }
    }
}

// Opening.

NTFSFile* NTFSDirectory::OpenFileAtEntry(const uint8_t* entry, bool& created) {
    const MftReference reference = ReferenceOf(entry);
    if (auto* open = dynamic_cast<NTFSFile*>(ntfs().FindOpenFile(reference.number()))) {
        created = false;
        return open;
    }
    if (IsDirectoryEntry(entry)) {
        Raise(kTag | 6, file_error::not_found);
    }
    if (ntfs().protect_system_files() && IsSystemEntry(entry)) {
        Raise(kTag | 7, file_error::not_found);
    }
    auto* file = new NTFSFile(ntfs(), reference.number());
    created = true;
    return file;
}

NTFSFile* NTFSDirectory::OpenFileByName(const UString& name, bool& created) {
    std::unique_ptr<IndexTree::Iterator> at = FindName(name);
    return OpenFileAtEntry(at->entry(), created);
}

void NTFSDirectory::WithObjectAtEntry(const uint8_t* entry,
                                      const std::function<void(NTFSFileObject&)>& action) {
    if (IsDirectoryEntry(entry)) {
        const uint32_t id = DirectoryIdOfReference(ReferenceOf(entry));
        if (id == this->id()) {
            action(*this);
            return;
        }
        // The cached object: a second index object of the same directory would go stale.
        auto* directory = dynamic_cast<NTFSDirectory*>(&driver().GetDirectory(id));
        if (directory == nullptr) {
            Raise(kTag | 8, file_error::corrupted);
        }
        DirectoryHold hold(*directory);
        action(*directory);
        return;
    }
    bool created = false;
    NTFSFile* file = OpenFileAtEntry(entry, created);
    std::unique_ptr<NTFSFile> owned(created ? file : nullptr);
    action(*file);
}

NTFSDirectory::IteratorObject* NTFSDirectory::CreateIterator() {
    return new NTFSIterator(*this, {}, true);
}

NTFSDirectory::IteratorObject* NTFSDirectory::FindEntry(const UString& name) {
    return new NTFSIterator(*this, name, true);
}

namespace {
UString IdentifierName(const file_identifier& id) {
    const auto* named = dynamic_cast<const the_identifier*>(&id);
    if (named == nullptr) {
        Raise(kTag | 9, file_error::not_found);
    }
    return UString(named->name());
}
}  // namespace

NTFSDirectory::IteratorObject* NTFSDirectory::FindEntryByIdentifier(const file_identifier& id) {
    return FindEntry(IdentifierName(id));
}

uint32_t NTFSDirectory::LookupDirectory(const UString& name) {
    std::unique_ptr<IndexTree::Iterator> at = FindName(name);
    if (!IsDirectoryEntry(at->entry())) {
        Raise(kTag | 10, file_error::open);
    }
    return DirectoryIdOfReference(ReferenceOf(at->entry()));
}

FileSystemDriver::FileObject* NTFSDirectory::OpenFile(const UString& name) {
    bool created = false;
    return OpenFileByName(name, created);
}

FileSystemDriver::FileObject* NTFSDirectory::OpenFileAt(IteratorObject& entry) {
    auto* at = dynamic_cast<NTFSIterator*>(&entry);
    if (at == nullptr) {
        Raise(kTag | 11, file_error::open);
    }
    bool created = false;
    return OpenFileAtEntry(at->entry(), created);
}

FileSystemDriver::FileObject* NTFSDirectory::OpenFileByIdentifier(const file_identifier& id) {
    return OpenFile(IdentifierName(id));
}

// Changes.

FileSystemDriver::FileObject* NTFSDirectory::CreateFile(const UString& name) {
    bool created = false;
    NTFSFile* file = nullptr;
    try {
        file = OpenFileByName(name, created);
    } catch (const Common::Error& failure) {
        if (failure.GetCode() != file_error::not_found) {
            throw;
        }
        CheckNewName(name);
        return new NTFSFile(ntfs(), *this, name);
    }
    try {
        file->SetSize(0);
    } catch (...) {
        if (created) {
            delete file;
        }
        throw;
    }
    return file;
}

void NTFSDirectory::DeleteFile(const UString& name) {
    std::unique_ptr<IndexTree::Iterator> at = FindName(name);
    if (IsDirectoryEntry(at->entry())) {
        Raise(kTag | 12, file_error::remove);
    }
    // The volume's own files are never removed through a directory.
    if (ReferenceOf(at->entry()).low < 16) {
        Raise(kTag | 13, file_error::remove);
    }
    RemoveName(std::move(at));
}

void NTFSDirectory::RemoveFile(const UString& name) {
    DeleteFile(name);
}

void NTFSDirectory::DeleteDirectory(const UString& name) {
    std::vector<uint8_t> entry = CopyEntry(*FindName(name));
    if (!IsDirectoryEntry(entry.data())) {
        Raise(kTag | 14, file_error::remove);
    }
    NTFSDirectory* sub = nullptr;
    bool lastName = false;
    try {
        const uint32_t id = DirectoryIdOfReference(ReferenceOf(entry.data()));
        if (id == this->id()) {
            Raise(kTag | 15, file_error::remove);
        }
        // Through the cache: one index object per directory.
        sub = dynamic_cast<NTFSDirectory*>(&driver().GetDirectory(id));
        if (sub == nullptr) {
            Raise(kTag | 16, file_error::corrupted);
        }
        DirectoryHold hold(*sub);
        if (sub->CountParentLinks() < 2) {
            lastName = true;
            std::vector<UString> files;
            std::vector<UString> directories;
            try {
                NTFSIterator walk(*sub, {}, false);
                if (IsSystemEntry(walk.entry())) {
                    Raise(kTag | 17, file_error::remove);
                }
                for (;;) {
                    if (!IsHiddenEntry(walk.entry())) {
                        Raise(kTag | 18, file_error::remove);
                    }
                    (walk.GetType() == 0x80 ? directories : files)
                        .push_back(EntryName(walk.entry()));
                    walk.Advance();
                }
            } catch (const Common::Error& failure) {
                if (failure.GetCode() != file_error::end_of_file) {
                    throw;
                }
            }
            for (const UString& file : files) {
                sub->RemoveName(sub->FindName(file));
            }
            for (const UString& directory : directories) {
                sub->DeleteDirectory(directory);
            }
        }
    } catch (const Common::Error& failure) {
        if (failure.GetCode() == file_error::remove) {
            throw;
        }
        Common::Error refused(kTag | 19, file_error::remove);
        refused.SetCause(failure);
        throw refused;
    }
    RemoveName(FindName(name));
    if (lastName && sub != nullptr && sub->GetCount() == 0) {
        // The record goes with the object's holds.
        driver().ForgetDirectory(*sub);
    }
}

void NTFSDirectory::RemoveDirectory(const UString& name) {
    DeleteDirectory(name);
}

void NTFSDirectory::MakeDirectory(const UString& name) {
    CheckNewName(name);
    auto made = std::make_unique<NTFSFileObject>(ntfs(), *this, name, true);
    NTFSDirectory created(ntfs(), *this, name, std::move(made));
}

void NTFSDirectory::Rename(const UString& oldName, DirectoryObject& target,
                           const UString& newName) {
    auto* to = dynamic_cast<NTFSDirectory*>(&target);
    if (to == nullptr || &to->driver() != &driver()) {
        Raise(kTag | 20, file_error::rename);
    }
    CheckNewName(newName);
    const std::vector<uint8_t> entry = CopyEntry(*FindName(oldName));
    const MftReference reference = ReferenceOf(entry.data());
    if (reference.low < 16) {
        Raise(kTag | 21, file_error::rename);
    }
    std::vector<uint8_t> value = NewValue(to->GetReference(), newName);
    std::memcpy(value.data() + filename::kCreation, KeyOf(entry.data()) + filename::kCreation,
                filename::kNameLength - filename::kCreation);
    const uint32_t length = static_cast<uint32_t>(value.size());

    to->InsertEntry(reference, value.data(), length);
    FileRecordHandle file;
    bool named = false;
    try {
        file = ntfs().OpenFileRecord(reference.number());
        if (!(file->GetReference() == reference)) {
            Raise(kTag | 22, file_error::corrupted);
        }
        file->AddFileName(value.data(), length);
        named = true;
        if (IsDirectoryEntry(entry.data())) {
            DeleteDirectory(oldName);
        } else {
            DeleteFile(oldName);
        }
    } catch (const Common::Error&) {
        // Nothing of the new name stays behind.
        try {
            if (named) {
                (void)file->RemoveFileName(value.data());
            }
        } catch (const Common::Error&) {
        }
        try {
            to->RemoveEntryOf(value.data(), length);
        } catch (const Common::Error&) {
        }
        throw;
    }
}

void NTFSDirectory::MakeLink(const UString& existingName, DirectoryObject& target,
                             const UString& newName) {
    auto* to = dynamic_cast<NTFSDirectory*>(&target);
    if (to == nullptr || &to->driver() != &driver()) {
        Raise(kTag | 23, file_error::create);
    }
    to->CreateHardLink(newName, *this, existingName);
}

void NTFSDirectory::CreateHardLink(const UString& newName, NTFSDirectory& source,
                                   const UString& sourceName) {
    CheckNewName(newName);
    const std::vector<uint8_t> entry = CopyEntry(*source.FindName(sourceName));
    if (IsDirectoryEntry(entry.data())) {
        Raise(kTag | 24, file_error::create);
    }
    const MftReference reference = ReferenceOf(entry.data());
    if (reference.low < 16) {
        Raise(kTag | 25, file_error::create);
    }
    std::vector<uint8_t> value = NewValue(GetReference(), newName);
    std::memcpy(value.data() + filename::kCreation, KeyOf(entry.data()) + filename::kCreation,
                filename::kNameLength - filename::kCreation);
    const uint32_t length = static_cast<uint32_t>(value.size());
    FileRecordHandle file = ntfs().OpenFileRecord(reference.number());
    InsertEntry(reference, value.data(), length);
    try {
        file->AddFileName(value.data(), length);
    } catch (const Common::Error&) {
        try {
            RemoveEntryOf(value.data(), length);
        } catch (const Common::Error&) {
        }
        throw;
    }
}

void NTFSDirectory::MakeSymlink(const UString& name, const UString& target) {
    Raise(kTag | 26, file_error::not_supported);
}

void NTFSDirectory::SrsqRequest(const UString& name, uintptr_t data, uint32_t length) {
    const auto* descriptor = reinterpret_cast<const uint8_t*>(data);
    // A self-relative descriptor has at least its 20-byte header, revision 1.
    if (descriptor == nullptr || length < 20 || descriptor[0] != 1) {
        Raise(kTag | 27, file_error::write);
    }
    const std::vector<uint8_t> entry = CopyEntry(*FindName(name));
    WithObjectAtEntry(entry.data(), [&](NTFSFileObject& object) {
        object.SetSecurityDescriptor(descriptor, length);
    });
}

void NTFSDirectory::SetAttributes(const UString& name, uint32_t attributes) {
    const std::vector<uint8_t> entry = CopyEntry(*FindName(name));
    WithObjectAtEntry(entry.data(),
                      [&](NTFSFileObject& object) { object.SetAttributesAndTouch(attributes); });
}

void NTFSDirectory::SetShortName(const UString& name, const UString& shortName) {
    CheckNewName(shortName);
    try {
        (void)FindName(shortName);
        Raise(kTag | 28, file_error::rename);
    } catch (const Common::Error& failure) {
        if (failure.GetCode() != file_error::not_found) {
            throw;
        }
    }
    const std::vector<uint8_t> longEntry = CopyEntry(*FindName(name));
    const MftReference reference = ReferenceOf(longEntry.data());
    if (reference.low < 16) {
        Raise(kTag | 29, file_error::rename);
    }
    std::vector<uint8_t> longValue(
        KeyOf(longEntry.data()), KeyOf(longEntry.data()) + IndexEntry::KeyLength(longEntry.data()));
    const UString longName = NameOfValue(longValue);
    FileRecordHandle file = ntfs().OpenFileRecord(reference.number());

    std::vector<uint8_t> shortValue = NewValue(GetReference(), shortName);
    std::memcpy(shortValue.data() + filename::kCreation, longValue.data() + filename::kCreation,
                filename::kNameLength - filename::kCreation);
    shortValue[filename::kNamespace] = filename::kDos;

    const MftReference self = GetReference();
    const UpcaseTable& upcase = ntfs().GetUpcaseTable();
    std::vector<NameAttribute> names = ReadFileNames(*file.get());
    bool win32 = false;
    NameAttribute* oldShort = nullptr;
    NameAttribute* longAttribute = nullptr;
    for (NameAttribute& n : names) {
        if (!(MftReference::Load(n.value.data() + filename::kParent) == self)) {
            continue;
        }
        const uint8_t space = n.value[filename::kNamespace];
        if ((space & 1) != 0) {
            if (longValue[filename::kNamespace] == filename::kPosix) {
                Raise(kTag | 30, file_error::rename);
            }
            win32 = true;
        }
        if (space == filename::kDos) {
            oldShort = &n;
        } else if (longValue[filename::kNamespace] != filename::kWin32 &&
                   CompareNames(upcase, NameOfValue(n.value), longName, false) == 0) {
            longAttribute = &n;
        }
    }
    if (!win32 && longAttribute == nullptr) {
        shortValue[filename::kNamespace] = filename::kWin32AndDos;
    }
    const uint32_t shortLength = static_cast<uint32_t>(shortValue.size());
    InsertEntry(reference, shortValue.data(), shortLength);
    Attribute* added = nullptr;
    try {
        added = file->AddAttribute(kFileName, {}, true);
        if (added == nullptr) {
            Raise(kTag | 31, file_error::rename);
        }
        if (added->Write(0, shortLength, shortValue.data()) != shortLength) {
            Raise(kTag | 32, file_error::write);
        }
        if (longAttribute != nullptr) {
            longValue[filename::kNamespace] = filename::kWin32;
            const uint32_t longLength = static_cast<uint32_t>(longValue.size());
            if (longAttribute->attribute->Write(0, longLength, longValue.data()) != longLength) {
                Raise(kTag | 33, file_error::write);
            }
            UpdateEntry(longValue.data(), longLength);
        }
        if (oldShort != nullptr) {
            const std::vector<uint8_t> oldValue = oldShort->value;
            (void)file->RemoveAttribute(oldShort->attribute.Release(), false);
            RemoveEntryOf(oldValue.data(), static_cast<uint32_t>(oldValue.size()));
        }
        file->ReleaseAttribute(added);
    } catch (const Common::Error&) {
        if (added != nullptr) {
            (void)file->RemoveAttribute(added, false);
        }
        try {
            RemoveEntryOf(shortValue.data(), shortLength);
        } catch (const Common::Error&) {
        }
        throw;
    }
}

uint16_t NTFSDirectory::CountLinks(const uint8_t* entry) {
    FileRecordHandle file = ntfs().OpenFileRecord(ReferenceOf(entry).number());
    uint16_t links = 0;
    bool paired = false;
    for (const NameAttribute& n : ReadFileNames(*file.get())) {
        if (n.value[filename::kNamespace] == filename::kPosix) {
            ++links;
        } else if (!paired) {
            paired = true;
            ++links;
        }
    }
    return links;
}

uint16_t NTFSDirectory::CountParentLinks() {
    std::vector<uint32_t> parents;
    uint16_t links = 0;
    for (const NameAttribute& n : ReadFileNames(record())) {
        const uint32_t parent = Get<uint32_t>(n.value.data(), filename::kParent);
        if (n.value[filename::kNamespace] != filename::kPosix) {
            if (std::find(parents.begin(), parents.end(), parent) != parents.end()) {
                continue;
            }
            parents.push_back(parent);
        }
        ++links;
    }
    return links;
}

UString NTFSDirectory::GetShortNameOfEntry(const uint8_t* entry) {
    const uint8_t space = NamespaceOf(entry);
    if (space == filename::kDos) {
        return EntryName(entry);
    }
    if (space != filename::kWin32) {
        Raise(kTag | 34, file_error::not_found);
    }
    FileRecordHandle file;
    try {
        file = ntfs().OpenFileRecord(ReferenceOf(entry).number());
    } catch (const Common::Error& failure) {
        Common::Error missing(kTag | 35, file_error::not_found);
        missing.SetCause(failure);
        throw missing;
    }
    const uint64_t parent = Get<uint64_t>(KeyOf(entry), filename::kParent);
    for (const NameAttribute& n : ReadFileNames(*file.get())) {
        if (Get<uint64_t>(n.value.data(), filename::kParent) == parent &&
            n.value[filename::kNamespace] == filename::kDos) {
            const UString name = NameOfValue(n.value);
            (void)FindName(name);
            return name;
        }
    }
    Raise(kTag | 36, file_error::not_found);
}

std::vector<uint8_t> NTFSDirectory::GetEntrySecurityDescriptor(const uint8_t* entry) noexcept {
    std::vector<uint8_t> descriptor;
    try {
        WithObjectAtEntry(
            entry, [&](NTFSFileObject& object) { descriptor = object.GetSecurityDescriptor(); });
    } catch (const Common::Error&) {
        descriptor.clear();
    } catch (const std::exception&) {
        descriptor.clear();
    }
    return descriptor;
}

}  // namespace ntfs
