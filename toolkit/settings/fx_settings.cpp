// FXSettings: sections, typed reads and writes.
#include "toolkit/settings/fx_settings.h"

#include "toolkit/core/fx_error.h"
#include "toolkit/dict/fx_string_dict.h"
#include "toolkit/text/fx_number.h"
#include "toolkit/text/fx_wide_text.h"

namespace {

// The entry's text read as a number (decimal, "0x" hexadecimal or leading-0 octal), or def where
// there is no entry or its text is not wholly such a number.
template <class T>
T NumberOr(const char16_t* text, T def, T (*parse)(const FXString&, int32_t, bool*)) {
    // Null is how entry reports an absent section or key.
    if (text == nullptr) {
        return def;
    }
    bool ok = false;
    // Base 0 lets the prefix choose the base: "0x1F" gives 31 and "010" gives 8. For "12abc" ok
    // ends up false and the default is returned.
    const T value = parse(FXString(text), 0, &ok);
    return ok ? value : def;
}

// The value as the format writes it.
template <class T>
FXString Formatted(const wchar_t* format, T value) {
    // As with printf, the format has to suit T; the callers pair "%i" with int32_t, "%u" with
    // uint32_t and "%.16g" with double.
    FXString text;
    text.format(format, value);
    return text;
}

}  // namespace

FXSettings::FXSettings() = default;

FXSettings::~FXSettings() {
    // FXDict's destructor would reach only its own deleteData.
    FXDict::clear();
}

// The dictionary calls this when a section is added; the null that sectionForWrite passes as value
// is ignored.
void* FXSettings::createData(const void*) {
    return new FXStringDict;
}

void FXSettings::deleteData(void* data) {
    // The cast restores the type createData allocated; deleting through a void pointer would not
    // run the destructor that frees the entries.
    delete static_cast<FXStringDict*>(data);
}

// fxerror is fatal, so code after this check can rely on a name that is not empty.
void FXSettings::requireSection(const FXString& name, const char* operation) {
    if (name.empty()) {
        fxerror("FXSettings::%s: NULL section argument.\n", operation);
    }
}

void FXSettings::requireKey(const FXString& key, const char* operation) {
    if (key.empty()) {
        fxerror("FXSettings::%s: NULL key argument.\n", operation);
    }
}

// Looks up without creating, so reading an unknown section leaves the settings as they were.
FXStringDict* FXSettings::section(const FXString& name, const char* operation) {
    requireSection(name, operation);
    return static_cast<FXStringDict*>(find(name));
}

// insert gives back the dictionary already stored under the name, or a new one; entries written
// earlier therefore survive.
FXStringDict* FXSettings::sectionForWrite(const FXString& name) {
    auto* entries = static_cast<FXStringDict*>(insert(name, nullptr));
    if (entries == nullptr) {
        // A section loaded from a stream holds no entries yet: give it its dictionary.
        entries = static_cast<FXStringDict*>(replace(name, nullptr, true));
    }
    return entries;
}

// The section is checked before the key, so with both empty the fatal message names the section.
// The returned text belongs to the settings; the readers convert it at once and keep no pointer.
const char16_t* FXSettings::entry(const FXString& sectionName, const FXString& key,
                                  const char* operation) {
    FXStringDict* entries = section(sectionName, operation);
    requireKey(key, operation);
    return entries == nullptr ? nullptr : entries->find(key);
}

FXString FXSettings::readStringEntry(const FXString& sectionName, const FXString& key,
                                     const FXString& def) {
    const char16_t* text = entry(sectionName, key, "readStringEntry");
    return text == nullptr ? def : FXString(text);
}

int32_t FXSettings::readIntEntry(const FXString& sectionName, const FXString& key, int32_t def) {
    return NumberOr(entry(sectionName, key, "readIntEntry"), def, FXIntVal);
}

uint32_t FXSettings::readUnsignedEntry(const FXString& sectionName, const FXString& key,
                                       uint32_t def) {
    return NumberOr(entry(sectionName, key, "readUnsignedEntry"), def, FXUIntVal);
}

double FXSettings::readRealEntry(const FXString& sectionName, const FXString& key, double def) {
    const char16_t* text = entry(sectionName, key, "readRealEntry");
    double value = 0.0;
    // Unlike the integer reads, this accepts text after the number: "1.5cm" gives 1.5. "abc"
    // converts nothing and an empty text gives EOF, so both return the default.
    if (text == nullptr || FXFileOps::scan(text, L"%lf", &value) != 1) {
        return def;
    }
    return value;
}

FXColor FXSettings::readColorEntry(const FXString& sectionName, const FXString& key, FXColor def) {
    const char16_t* text = entry(sectionName, key, "readColorEntry");
    // The default serves only an absent entry; any stored text goes to fxparseColor as it is.
    return text == nullptr ? def : fxparseColor(FXString(text));
}

// The typed writes all end here; operation is only the name shown in a fatal message.
bool FXSettings::writeEntry(const FXString& sectionName, const FXString& key, const FXString& value,
                            const char* operation) {
    requireSection(sectionName, operation);
    requireKey(key, operation);
    FXStringDict* entries = sectionForWrite(sectionName);
    if (entries == nullptr) {
        return false;
    }
    // An empty string may have a null text, and writeFile skips null values, so u"" is stored to
    // keep the entry. The last argument is the mark, without which the entry would not be saved.
    entries->replace(key, value.text() == nullptr ? u"" : value.text(), true);
    modified_ = true;
    return true;
}

bool FXSettings::writeStringEntry(const FXString& sectionName, const FXString& key,
                                  const FXString& value) {
    return writeEntry(sectionName, key, value, "writeStringEntry");
}

bool FXSettings::writeIntEntry(const FXString& sectionName, const FXString& key, int32_t value) {
    return writeEntry(sectionName, key, Formatted(L"%i", value), "writeIntEntry");
}

bool FXSettings::writeUnsignedEntry(const FXString& sectionName, const FXString& key,
                                    uint32_t value) {
    return writeEntry(sectionName, key, Formatted(L"%u", value), "writeUnsignedEntry");
}

// Sixteen significant digits store 0.1 as "0.1"; seventeen would store 0.10000000000000001.
bool FXSettings::writeRealEntry(const FXString& sectionName, const FXString& key, double value) {
    return writeEntry(sectionName, key, Formatted(L"%.16g", value), "writeRealEntry");
}

bool FXSettings::writeColorEntry(const FXString& sectionName, const FXString& key, FXColor value) {
    return writeEntry(sectionName, key, fxformatColor(value), "writeColorEntry");
}

bool FXSettings::deleteEntry(const FXString& sectionName, const FXString& key) {
    requireSection(sectionName, "deleteEntry");
    requireKey(key, "deleteEntry");
    FXStringDict* entries = sectionForWrite(sectionName);
    if (entries != nullptr) {
        entries->remove(key);
    }
    // Set even when the key was not there, so the next save runs in either case.
    modified_ = true;
    return true;
}

bool FXSettings::deleteSection(const FXString& sectionName) {
    requireSection(sectionName, "deleteSection");
    remove(sectionName);
    modified_ = true;
    return true;
}

bool FXSettings::clear() {
    // The qualification is needed: a plain clear() would call this function again.
    FXDict::clear();
    modified_ = true;
    return true;
}

// True for a section without entries too, such as one whose last key was deleted.
bool FXSettings::existingSection(const FXString& sectionName) {
    return section(sectionName, "existingSection") != nullptr;
}

bool FXSettings::existingEntry(const FXString& sectionName, const FXString& key) {
    return entry(sectionName, key, "existingEntry") != nullptr;
}
