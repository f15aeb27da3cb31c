#include "products/oss/cfg/vista_bmgr_parser.h"

#include <cstring>
#include <string>

#include "common/file/dir.h"
#include "products/oss/helpers/oss_numbers.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/registry/raw_reg_key.h"

namespace oss {

namespace {

using Fdisk::NamedVars::Var;
using Fdisk::NamedVars::VarT;

constexpr char16_t kElement[] = u"Element";
constexpr char16_t kKept[] = u"QuelmarElement";
constexpr char16_t kStoreFolder[] = u"Boot";
constexpr char16_t kStoreName[] = u"BCD";

UString element_name(uint32_t type) {
    char digits[12] = {};
    size_t length = format_hex32(digits, type, 0);
    return to_wide(std::string_view(digits, length));
}

std::string tag_of(const Var& value) {
    return value.GetVar().GetName();
}

Var bytes_var(Fdisk::RegBytes bytes) {
    return Var(std::make_unique<VarT<Fdisk::RegBytes>>(std::string(Fdisk::RegTags::kBinary),
                                                       std::move(bytes)));
}

Var string_var(UString text) {
    return Var(
        std::make_unique<VarT<UString>>(std::string(Fdisk::RegTags::kString), std::move(text)));
}

UString without_leading_backslash(UString text) {
    if (!text.empty() && text.front() == u'\\')
        text.erase(0, 1);
    return text;
}

uint32_t get32(const Fdisk::RegBytes& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;  // the store is little-endian, like every machine this runs on
}
uint64_t get64(const Fdisk::RegBytes& b, size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
void put32(Fdisk::RegBytes& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
void put64(Fdisk::RegBytes& b, size_t at, uint64_t v) {
    std::memcpy(b.data() + at, &v, 8);
}

constexpr size_t kKindAt = 16;
constexpr size_t kPlaceAt = 32;
constexpr size_t kSignatureAt = 56;
constexpr uint32_t kKindByOffset = 6;
constexpr uint32_t kKindByNumber = 2;

}  // namespace

// One object of the store. It keeps the object's name only and opens its elements from the
// parser each time, so that the first edit can move the parser to a hive opened for writing.
class vista_bmgr_entry_impl : public nt_boot_entry {
public:
    vista_bmgr_entry_impl(vista_bmgr_parser_base& parser, UString name)
        : parser_(parser), name_(std::move(name)) {}

    [[nodiscard]] const UString& name() const { return name_; }

    // Element access. A missing element gives false; a missing value an untyped variable.
    bool read(uint32_t type, const char16_t* value, Var& out) {
        std::unique_ptr<Fdisk::RegKey> element = open(type, false);
        if (!element)
            return false;
        std::unique_ptr<Fdisk::RegValue> v = element->GetValue(value);
        out = v ? v->Get() : Var();
        return true;
    }
    bool write(uint32_t type, const char16_t* value, const Var& data) {
        std::unique_ptr<Fdisk::RegKey> element = open(type, true);
        if (!element)
            return false;
        std::unique_ptr<Fdisk::RegValue> v = element->GetValue(value);
        return v && v->Set(data);
    }
    bool remove(uint32_t type, const char16_t* value) {
        std::unique_ptr<Fdisk::RegKey> element = open(type, true);
        if (!element)
            return false;
        element->DeleteValue(value);
        return true;
    }
    bool copy(uint32_t type, const char16_t* from, const char16_t* to) {
        Var data;
        if (!read(type, from, data))
            return false;
        if (tag_of(data).empty())
            return true;  // nothing to keep: an untyped value stores nothing
        return write(type, to, data);
    }
    bool has(uint32_t type) { return open(type, false) != nullptr; }

    UString string_element(uint32_t type) {
        Var data;
        if (!read(type, kElement, data) || tag_of(data) != Fdisk::RegTags::kString)
            return {};
        return data.Get<UString>();
    }

    // The whole value of a device element, when it holds a device record.
    bool device_value(uint32_t type, Fdisk::RegBytes& bytes) {
        Var data;
        if (!read(type, kElement, data) || tag_of(data) != Fdisk::RegTags::kBinary)
            return false;
        bytes = data.Get<Fdisk::RegBytes>();
        return bytes.size() >= kBcdDeviceRecord;
    }
    // Writes the value back with its own length: only the changed fields differ.
    bool write_device(uint32_t type, const Fdisk::RegBytes& bytes) {
        return write(type, kElement, bytes_var(bytes));
    }

    // The element operations of this store.
    virtual bool element_bios_disk(uint32_t, uint32_t&) { return false; }
    virtual bool set_element_bios_disk(uint32_t, uint32_t) { return false; }
    virtual bool element_signature(uint32_t type, uint32_t& signature) {
        Fdisk::RegBytes b;
        if (!device_record(type, b))
            return false;
        signature = get32(b, kSignatureAt);
        return true;
    }
    virtual bool set_element_signature(uint32_t type, uint32_t signature) {
        Fdisk::RegBytes b;
        if (!device_record(type, b))
            return false;
        put32(b, kSignatureAt, signature);
        return write_device(type, b);
    }
    virtual bool element_offset(uint32_t type, uint64_t& sector) {
        Fdisk::RegBytes b;
        if (!device_value(type, b) || get32(b, kKindAt) != kKindByOffset)
            return false;
        sector = get64(b, kPlaceAt) / parser_.sector_size();
        return true;
    }
    virtual bool set_element_offset(uint32_t type, uint64_t sector) {
        Fdisk::RegBytes b;
        if (!device_value(type, b) || get32(b, kKindAt) != kKindByOffset ||
            sector > UINT64_MAX / parser_.sector_size())
            return false;
        put64(b, kPlaceAt, sector * parser_.sector_size());
        return write_device(type, b);
    }
    virtual bool element_partition(uint32_t type, uint32_t& number) {
        Fdisk::RegBytes b;
        if (!device_value(type, b) || get32(b, kKindAt) != kKindByNumber)
            return false;
        number = get32(b, kPlaceAt);
        return true;
    }
    virtual bool set_element_partition(uint32_t type, uint32_t number) {
        Fdisk::RegBytes b;
        if (!device_value(type, b) || get32(b, kKindAt) != kKindByNumber)
            return false;
        put32(b, kPlaceAt, number);
        return write_device(type, b);
    }

    UString description() override { return string_element(kBcdDescription); }
    bool os_device_bios_disk(uint32_t& n) override { return element_bios_disk(kBcdOsDevice, n); }
    bool set_os_device_bios_disk(uint32_t n) override {
        return set_element_bios_disk(kBcdOsDevice, n);
    }
    bool app_device_bios_disk(uint32_t& n) override { return element_bios_disk(kBcdAppDevice, n); }
    bool set_app_device_bios_disk(uint32_t n) override {
        return set_element_bios_disk(kBcdAppDevice, n);
    }
    bool os_device_signature(uint32_t& s) override { return element_signature(kBcdOsDevice, s); }
    bool set_os_device_signature(uint32_t s) override {
        return set_element_signature(kBcdOsDevice, s);
    }
    bool app_device_signature(uint32_t& s) override { return element_signature(kBcdAppDevice, s); }
    bool set_app_device_signature(uint32_t s) override {
        return set_element_signature(kBcdAppDevice, s);
    }
    bool os_device_offset(uint64_t& s) override { return element_offset(kBcdOsDevice, s); }
    bool set_os_device_offset(uint64_t s) override { return set_element_offset(kBcdOsDevice, s); }
    bool app_device_offset(uint64_t& s) override { return element_offset(kBcdAppDevice, s); }
    bool set_app_device_offset(uint64_t s) override { return set_element_offset(kBcdAppDevice, s); }
    bool os_device_partition(uint32_t& n) override { return element_partition(kBcdOsDevice, n); }
    bool set_os_device_partition(uint32_t n) override {
        return set_element_partition(kBcdOsDevice, n);
    }
    bool app_device_partition(uint32_t& n) override { return element_partition(kBcdAppDevice, n); }
    bool set_app_device_partition(uint32_t n) override {
        return set_element_partition(kBcdAppDevice, n);
    }

    std::string location_text() override {
        Fdisk::RegBytes b;
        std::string root = to_narrow(string_element(kBcdSystemRoot));
        if (!device_value(kBcdOsDevice, b) || root.empty())
            return {};
        static const char kHex[] = "0123456789abcdef";
        std::string out;
        for (size_t i = 0; i < kBcdDeviceRecord; ++i) {
            auto byte = static_cast<uint8_t>(b[i]);
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        return out + root;
    }
    UString system_root() override {
        return without_leading_backslash(string_element(kBcdSystemRoot));
    }
    UString boot_sector_file() override { return {}; }
    bool is_nt_system() override {
        return equal_nocase(without_leading_backslash(string_element(kBcdLoaderPath)),
                            u"system32\\winload.exe");
    }
    bool is_legacy_loader() override {
        return equal_nocase(without_leading_backslash(string_element(kBcdAppPath)), u"ntldr");
    }
    bool is_dos_path() override { return false; }

private:
    // The signature lies only in records of the two partition kinds.
    bool device_record(uint32_t type, Fdisk::RegBytes& b) {
        if (!device_value(type, b))
            return false;
        uint32_t kind = get32(b, kKindAt);
        return kind == kKindByOffset || kind == kKindByNumber;
    }

    std::unique_ptr<Fdisk::RegKey> open(uint32_t type, bool writable) {
        std::unique_ptr<Fdisk::RegKey> elements = parser_.elements(name_, writable);
        if (!elements)
            return nullptr;
        UString name = element_name(type);
        return elements->OpenKey(name.c_str());
    }

    vista_bmgr_parser_base& parser_;
    UString name_;
};

class vista_bmgr_iterator_impl : public nt_boot_iterator {
public:
    vista_bmgr_iterator_impl(vista_bmgr_parser_base& parser, Fdisk::RegKey& root)
        : parser_(parser), objects_(root.OpenKey(u"Objects")) {
        if (objects_)
            keys_ = objects_->GetKeys();
    }
    void prev() override {}
    void next() override {
        if (valid())
            keys_->Next();
    }
    bool valid() override { return keys_ && keys_->IsValid(); }
    nt_boot_entry* current() override {
        if (!valid())
            return nullptr;
        std::unique_ptr<Fdisk::RegKey> object = keys_->Current();
        if (!object)
            return nullptr;
        std::unique_ptr<Fdisk::RegKey> elements = object->OpenKey(u"Elements");
        if (!elements)
            return nullptr;
        return new vista_bmgr_entry_impl(parser_, object->GetName());
    }

private:
    vista_bmgr_parser_base& parser_;
    std::unique_ptr<Fdisk::RegKey> objects_;
    std::unique_ptr<Fdisk::RegKey::KeyIterator> keys_;
};

vista_bmgr_parser_base::~vista_bmgr_parser_base() = default;

std::unique_ptr<Fdisk::RegKey> vista_bmgr_parser_base::elements(const UString& object, bool) {
    Fdisk::RegKey* key = root();
    if (key == nullptr)
        return nullptr;
    UString path = u"Objects\\" + object + u"\\Elements";
    return key->OpenKey(path.c_str());
}

nt_boot_iterator* vista_bmgr_parser_base::entries() {
    Fdisk::RegKey* key = root();
    if (key == nullptr)
        return nullptr;
    return new vista_bmgr_iterator_impl(*this, *key);
}

bool vista_bmgr_parser_base::boot_manager(UString& name) {
    std::unique_ptr<nt_boot_iterator> walk(entries());
    for (; walk && walk->valid(); walk->next()) {
        std::unique_ptr<nt_boot_entry> entry(walk->current());
        auto* object = static_cast<vista_bmgr_entry_impl*>(entry.get());
        if (object != nullptr && object->has(kBcdTimeout)) {
            name = object->name();
            return true;
        }
    }
    return false;
}

nt_boot_entry* vista_bmgr_parser_base::default_entry() {
    UString manager;
    if (!boot_manager(manager))
        return nullptr;
    UString wanted = vista_bmgr_entry_impl(*this, manager).string_element(kBcdDefaultObject);
    std::unique_ptr<nt_boot_iterator> walk(entries());
    for (; walk && walk->valid(); walk->next()) {
        std::unique_ptr<nt_boot_entry> entry(walk->current());
        auto* object = static_cast<vista_bmgr_entry_impl*>(entry.get());
        if (object != nullptr && object->name() == wanted)
            return entry.release();
    }
    return nullptr;
}

bool vista_bmgr_parser_base::set_default(nt_boot_entry* entry) {
    UString manager;
    auto* object = dynamic_cast<vista_bmgr_entry_impl*>(entry);
    if (object == nullptr || !boot_manager(manager))
        return false;
    return vista_bmgr_entry_impl(*this, manager)
        .write(kBcdDefaultObject, kElement, string_var(object->name()));
}

bool vista_bmgr_parser_base::save_element(uint32_t type, UString& manager) {
    if (!boot_manager(manager))
        return false;
    vista_bmgr_entry_impl object(*this, manager);
    if (!object.remove(type, kKept))
        return false;
    return object.copy(type, kElement, kKept);
}

bool vista_bmgr_parser_base::restore_element(uint32_t type) {
    UString manager;
    if (!boot_manager(manager))
        return false;
    vista_bmgr_entry_impl object(*this, manager);
    Var kept;
    if (!object.read(type, kKept, kept) || tag_of(kept).empty())
        return false;
    // An element that is not there has nothing to remove; the copy below answers
    (void)object.remove(type, kElement);
    bool copied = object.copy(type, kKept, kElement);
    // The kept copy goes either way; the copy's answer is the restore's
    (void)object.remove(type, kKept);
    return copied;
}

bool vista_bmgr_parser_base::save_default(nt_boot_entry* entry) {
    UString manager;
    return save_element(kBcdDefaultObject, manager) && set_default(entry);
}

bool vista_bmgr_parser_base::restore_default() {
    return restore_element(kBcdDefaultObject);
}

bool vista_bmgr_parser_base::set_timeout(uint32_t seconds) {
    UString manager;
    if (!boot_manager(manager))
        return false;
    vista_bmgr_entry_impl object(*this, manager);
    Var data;
    if (!object.read(kBcdTimeout, kElement, data) || tag_of(data) != Fdisk::RegTags::kBinary)
        return false;
    Fdisk::RegBytes bytes = data.Get<Fdisk::RegBytes>();
    // The timeout is a 64-bit number; data of another length is not one.
    if (bytes.size() != 8)
        return false;
    put64(bytes, 0, seconds);
    return object.write(kBcdTimeout, kElement, bytes_var(bytes));
}

bool vista_bmgr_parser_base::save_timeout(uint32_t seconds) {
    UString manager;
    return save_element(kBcdTimeout, manager) && set_timeout(seconds);
}

bool vista_bmgr_parser_base::restore_timeout() {
    return restore_element(kBcdTimeout);
}

vista_bmgr_parser_raw::vista_bmgr_parser_raw(rio_dir* root, const char16_t* folder,
                                             const char16_t* name)
    : name_(name) {
    if (root == nullptr)
        return;
    dir_.reset(root->open_dir(folder));
    // A null dir_ says it; the directory is cleared for its next call
    (void)root->take_error();
    // Detection only reads: the hive is opened for writing only when something is changed.
    if (dir_)
        read_ = OpenHiveRootKey(dir_.get(), name_.c_str(), true);
}

vista_bmgr_parser_raw::~vista_bmgr_parser_raw() {
    written_.reset();  // writes the changes back
    read_.reset();
}

std::unique_ptr<Fdisk::RegKey> vista_bmgr_parser_raw::elements(const UString& object,
                                                               bool writable) {
    if (writable && !written_ && read_ && !reopened_) {
        reopened_ = true;
        written_ = OpenHiveRootKey(dir_.get(), name_.c_str(), false);
    }
    if (writable && !written_)
        return nullptr;
    return vista_bmgr_parser_base::elements(object, writable);
}

nt_boot_parser* open_vista_bmgr_parser(rio_dir* root, uint32_t sectorSize) {
    if (root == nullptr)
        return nullptr;
    {
        std::unique_ptr<i_dir::iterator> loader(root->find(u"bootmgr"));
        bool present = loader && loader->ok() && loader->size() > 0;
        // An entry that cannot be found answers below as absent; the directory is cleared for its
        // next call
        (void)root->take_error();
        if (!present)
            return nullptr;
    }
    // "Boot\BCD", a component at a time, so that any folder's separator does.
    std::unique_ptr<rio_dir> folder(root->open_dir(kStoreFolder));
    // The null answer below says it; the directory is cleared for its next call
    (void)root->take_error();
    if (!folder)
        return nullptr;
    {
        std::unique_ptr<i_dir::iterator> store(folder->find(kStoreName));
        bool present = store && store->ok();
        // An entry that cannot be found answers below as absent; the directory is cleared for its
        // next call
        (void)folder->take_error();
        if (!present)
            return nullptr;
    }
    std::unique_ptr<ri_file> file(folder->open_file(kStoreName));
    // The null answer below says it; the directory is cleared for its next call
    (void)folder->take_error();
    if (!file)
        return new vista_bmgr_parser_win32();
    file.reset();
    auto* parser = new vista_bmgr_parser_raw(root, kStoreFolder, kStoreName);
    parser->set_sector_size(sectorSize);
    return parser;
}

}  // namespace oss
