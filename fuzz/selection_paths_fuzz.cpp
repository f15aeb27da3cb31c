// Fuzz target: selection trees over a small test-driver tree in memory. The input names include
// and exclude paths and name masks; the target selects, walks the selection (opening every file
// and directory it lists and backing each entry up into a counting sink), and checks that the
// walk ends and that every directory it reaches lies in the tree.
//
// Input: lines; a line starting with 'i' is an include path, 'e' an exclude path, 'm' an include
// mask, 'x' an exclude mask (the rest of the line is the text, bytes taken as UTF-16 units).
#include <fnmatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/sel_dir/selection_dir.h"
#include "fuzz/test_driver_volume.h"

namespace {

// Walks that reach more than this many entries count as endless: the tree holds a dozen.
constexpr int kMaxEntries = 2000;
constexpr int kMaxDepth = 40;

// The volume with its small tree.
struct Volume : TestDriverVolume {
    Volume() {
        for (const char16_t* dir : {u"a", u"a/b", u"a/b/c", u"d", u"a/empty"}) {
            root->make_dir(dir, 0755);
        }
        for (const char16_t* file :
             {u"top.txt", u"a/x.txt", u"a/y.bin", u"a/b/deep.txt", u"a/b/c/z.txt", u"d/w.txt"}) {
            std::unique_ptr<rio_file> made(root->create_read_write(file, 0, nullptr));
            uint32_t written = 0;
            if (made != nullptr) {
                made->write("some file data", 14, written);
            }
        }
        root->clear_error();
    }
};

class CountingSink : public file_backup_writer {
public:
    class Stream : public file_backup_stream {
    public:
        explicit Stream(uint64_t& bytes) : bytes_(bytes) {}
        void write_buffer(std::unique_ptr<raw_data> buffer) override { bytes_ += buffer->length; }

    private:
        uint64_t& bytes_;
    };
    file_backup_stream* open_stream_output(uint8_t) override {
        ++streams;
        return new Stream(bytes);
    }
    uint64_t streams = 0;
    uint64_t bytes = 0;
};

class MaskCallback : public SelectionCallback {
public:
    bool accept_dir(int32_t, rio_dir*, i_dir::iterator*, const UString&, const UString&) override {
        return true;
    }
    bool accept_file(int32_t, rio_dir*, const file_identifier*, i_dir::iterator*,
                     const UString&) override {
        return true;
    }
    bool match_mask(rio_dir*, const char16_t* name, const UString& mask) override {
        return ::fnmatch(Narrow(mask.c_str()).c_str(), Narrow(name).c_str(), 0) == 0;
    }
    static std::string Narrow(const char16_t* text) {
        std::string out;
        for (; text != nullptr && *text != 0; ++text) {
            out.push_back(*text < 0x80 && *text != 0 ? static_cast<char>(*text) : '?');
        }
        return out;
    }
};

bool StartsWith(const char16_t* text, const UString& prefix) {
    if (text == nullptr) {
        return false;
    }
    for (char16_t unit : prefix) {
        if (*text++ != unit) {
            return false;
        }
    }
    return true;
}

void Walk(i_dir& dir, const UString& top, int depth, int& entries) {
    if (depth > kMaxDepth) {
        std::abort();
    }
    std::unique_ptr<i_dir::iterator> it(dir.list());
    if (it == nullptr) {
        return;
    }
    for (; it->ok(); it->next()) {
        if (++entries > kMaxEntries) {
            std::abort();
        }
        (void)it->name();
        (void)it->size();
        std::unique_ptr<file_identifier> id(it->identifier());
        CountingSink sink;
        bkup_request request;
        request.sink.factory = &sink;
        request.id = id.get();
        dir.control(&request);
        dir.clear_error();
        if (it->type() >= 0x80) {
            std::unique_ptr<i_dir> sub(dir.open_dir_by_id(id.get()));
            if (sub == nullptr) {
                continue;
            }
            // Below the namespace root every directory is the volume root or lies in it.
            if (depth > 0 && !StartsWith(sub->path(), top)) {
                std::abort();
            }
            Walk(*sub, top, depth + 1, entries);
        } else {
            std::unique_ptr<i_file> file(dir.open_file_at(it.get()));
            if (file != nullptr) {
                char buffer[64];
                uint32_t count = 0;
                file->read(buffer, sizeof buffer, count);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<UString> includes, excludes;
    MaskList takeMasks, leaveMasks;
    size_t at = 0;
    while (at < size && includes.size() + excludes.size() + takeMasks.size() < 64) {
        size_t end = at;
        while (end < size && data[end] != '\n') {
            ++end;
        }
        if (end > at) {
            UString text;
            for (size_t i = at + 1; i < end; ++i) {
                text.push_back(data[i]);
            }
            switch (data[at]) {
                case 'i':
                    includes.push_back(text);
                    break;
                case 'e':
                    excludes.push_back(text);
                    break;
                case 'm':
                    takeMasks.push_back(text);
                    break;
                case 'x':
                    leaveMasks.push_back(text);
                    break;
                default:
                    break;
            }
        }
        at = end + 1;
    }
    Volume volume;
    const char16_t* rootPath = volume.root->path();
    const UString top = rootPath != nullptr ? UString(rootPath) : UString();
    int entries = 0;
    {
        std::unique_ptr<ri_dir> selection(select_paths(volume.root.get(), includes, excludes));
        if (selection != nullptr) {
            Walk(*selection, top, 0, entries);
        }
    }
    MaskCallback callback;
    for (const MaskList* masks : {&takeMasks, &leaveMasks}) {
        if (masks->empty()) {
            continue;
        }
        const FilterRef inner = make_counted<SelNodeFilterImpl>(&callback);
        NodeRef node = node_for_location(volume.root.get(), nullptr,
                                         make_sub_filter(inner, *masks, masks == &takeMasks));
        selection_dir dir(DirRef(node->as_dir()));
        entries = 0;
        Walk(dir, top, 1, entries);
    }
    return 0;
}
