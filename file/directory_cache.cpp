// The driver's directory objects by id, kept to a few unheld ones, and the resolved paths that
// lead to them.
#include <new>

#include "common/file/file_object.h"
#include "file/driver_objects.h"
#include "file/file_system_driver.h"

namespace {

constexpr uint64_t kNoObjectTag = 0x4653440600000001ull;
constexpr uint64_t kInsertTag = 0x4653440600000002ull;

// Unheld directory objects kept after a resolution; paths kept before the path cache starts over.
constexpr uint32_t kDirectoryLimit = 8;
constexpr size_t kPathCacheLimit = 256;

}  // namespace

// Answers the cached object, moved to the newest end of the recency list, or makes one. Nothing is
// evicted here, so a walk may pass the limit until TrimDirectories runs.
FileSystemDriver::DirectoryObject& FileSystemDriver::GetDirectory(uint32_t id) {
    const auto it = directories_.find(id);
    if (it != directories_.end()) {
        DirectoryObject& directory = *it->second;
        if (!recentDirectories_.IsNewest(directory)) {
            recentDirectories_.PushNewest(directory);
        }
        return directory;
    }
    DirectoryObject* made = CreateDirectoryObject(id);
    if (made == nullptr) {
        throw Common::Error(kNoObjectTag, file_error::out_of_memory);
    }
    // The map holds plain pointers, so a failed insertion has to free the new object before
    // raising; nothing else would own it.
    try {
        directories_.emplace(id, made);
    } catch (const std::bad_alloc&) {
        delete made;
        throw Common::Error(kInsertTag, file_error::out_of_memory);
    }
    return *made;
}

void FileSystemDriver::ClearDirectoryCache() noexcept {
    for (const auto& [id, directory] : directories_) {
        delete directory;
    }
    directories_.clear();
}

// A miss leaves `id` untouched. ResolvePath counts on that to keep 0, the root, while it tries
// shorter prefixes.
bool FileSystemDriver::CachedPathId(const UString& key, uint32_t& id) const {
    const auto it = pathCache_.find(key);
    if (it == pathCache_.end()) {
        return false;
    }
    id = it->second;
    return true;
}

void FileSystemDriver::CachePath(const UString& key, uint32_t id) {
    pathCache_.insert_or_assign(key, id);
}

// Each path that leads to this id goes as well, since a path left behind would still answer the id
// of a forgotten directory.
void FileSystemDriver::ForgetDirectory(DirectoryObject& directory) noexcept {
    const uint32_t id = directory.id();
    directories_.erase(id);
    for (auto it = pathCache_.begin(); it != pathCache_.end();) {
        it = it->second == id ? pathCache_.erase(it) : std::next(it);
    }
    delete &directory;
}

// True means that no object for the id remains, also when none was cached. False means that it is
// held, and then nothing was changed.
bool FileSystemDriver::ForgetDirectoryId(uint32_t id) noexcept {
    const auto cached = directories_.find(id);
    if (cached == directories_.end()) {
        return true;
    }
    if (cached->second->GetCount() != 0) {
        return false;
    }
    ForgetDirectory(*cached->second);
    return true;
}

void FileSystemDriver::TrimDirectories() noexcept {
    DirectoryObject* directory = recentDirectories_.Oldest();
    while (directory != nullptr && directoryCount_ > kDirectoryLimit) {
        // The neighbour is fetched before the delete, as a deleted object cannot be asked for it.
        // Held objects are passed over, so the count can stay above the limit.
        DirectoryObject* newer = recentDirectories_.NewerThan(*directory);
        if (directory->GetCount() == 0) {
            directories_.erase(directory->id());
            delete directory;
        }
        directory = newer;
    }
}

FileSystemDriver::DirectoryObject& FileSystemDriver::ResolvePath(const UString& path) {
    UString key = path.empty() ? UString() : path.substr(1);
    if (!key.empty()) {
        NormalizePath(key);
    }

    // Start after the longest prefix already resolved.
    uint32_t id = 0;
    size_t position = 0;
    // With "a/b" cached, "a/b/c" misses at end 5, the slash at 3 shortens the key to "a/b", and
    // the hit sets position to 4. Only "c" is then looked up. With no hit, the walk starts at the
    // root with position 0.
    for (size_t end = key.size(); end > 0;) {
        if (CachedPathId(key.substr(0, end), id)) {
            position = end + 1;
            break;
        }
        const size_t slash = key.rfind(u'/', end - 1);
        if (slash == UString::npos) {
            break;
        }
        end = slash;
    }

    DirectoryObject* current = nullptr;
    try {
        for (;;) {
            current = &GetDirectory(id);
            if (position >= key.size()) {
                break;
            }
            const size_t slash = key.find(u'/', position);
            const size_t end = slash == UString::npos ? key.size() : slash;
            id = current->LookupDirectory(key.substr(position, end - position));
            CachePath(key.substr(0, end), id);
            position = end + 1;
        }
    } catch (...) {
        // What was resolved stays cached; the caches stay within their limits all the same.
        if (pathCache_.size() > kPathCacheLimit) {
            ClearPathCache();
        }
        TrimDirectories();
        throw;
    }

    if (pathCache_.size() > kPathCacheLimit) {
        ClearPathCache();
    }
    // The result may be unheld and the trim could delete it; the temporary reference makes its
    // count non-zero, so it is skipped. The caller gets it without a hold.
    if (directoryCount_ > kDirectoryLimit) {
        current->AddRef();
        TrimDirectories();
        current->DropRef();
    }
    return *current;
}
