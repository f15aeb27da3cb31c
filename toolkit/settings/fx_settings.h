// FXSettings: the toolkit's settings as sections of key=value texts, with typed reads and
// writes and the settings file. It is a dictionary from a section name to the section's
// FXStringDict of entries; section names and keys are case-insensitive.
//
// Entries carry the dictionary's mark: entries written through the write operations are marked,
// entries read from a file carry the mark the reader was given, and only marked entries are
// written to a file.
//
// The settings file is a text of 8-bit lines:
//
//     # a comment (also ';' and empty lines)
//     [Section name]
//     Key = value            an unquoted value ends at white space
//     Other = "a \"quoted\" value\twith escapes \xE9 \u0416"
//
// Reading takes each byte of a section name, key or value as one code unit (0 to 255); units
// above 127 are written as escapes \xHH, and units above 255 as \uHHHH (four hexadecimal digits),
// so every value comes back as it was written. A line is read whole however long it is.
//
// The file is reached through six virtual primitives over an opaque file handle; FXSettings uses
// the C library's streams, the registry replaces them.
#pragma once

#include <cstdint>

#include "toolkit/dict/fx_dict.h"
#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"

class FXStringDict;

class FXSettings : public FXDict {
public:
    FXSettings();
    ~FXSettings() override;

    // Reads: the stored value, or the default when the section or key is absent. An empty
    // section or key is a fatal error, as for every operation with those arguments.
    FXString readStringEntry(const FXString& section, const FXString& key,
                             const FXString& def = FXString());
    // FXIntVal / FXUIntVal with base 0 ("0x" hexadecimal, leading 0 octal); the default unless
    // the whole text converted.
    int32_t readIntEntry(const FXString& section, const FXString& key, int32_t def = 0);
    uint32_t readUnsignedEntry(const FXString& section, const FXString& key, uint32_t def = 0);
    // The wide scanner's "%lf"; the default unless it scanned one value.
    double readRealEntry(const FXString& section, const FXString& key, double def = 0.0);
    // fxparseColor of the text.
    FXColor readColorEntry(const FXString& section, const FXString& key, FXColor def = 0);

    // Writes: the value's text stored marked (the section made when absent), modified set; true.
    // The answer is always true, so callers may drop it; the writes, deletes and clear below
    // only change the settings in memory, whose saving write() reports.
    bool writeStringEntry(const FXString& section, const FXString& key, const FXString& value);
    bool writeIntEntry(const FXString& section, const FXString& key, int32_t value);  // "%i"
    bool writeUnsignedEntry(const FXString& section, const FXString& key,
                            uint32_t value);                                          // "%u"
    bool writeRealEntry(const FXString& section, const FXString& key, double value);  // "%.16g"
    bool writeColorEntry(const FXString& section, const FXString& key, FXColor value);

    // Removes the key (the section is made when absent and stays, empty); modified set; true.
    bool deleteEntry(const FXString& section, const FXString& key);
    // Removes the section with its entries; modified set; true.
    bool deleteSection(const FXString& section);
    // Removes every section; modified set; true.
    bool clear();
    bool existingSection(const FXString& section);
    bool existingEntry(const FXString& section, const FXString& key);

    // Reads the file into the settings, its entries stored with the mark (an entry already
    // marked is not overwritten by an unmarked read). Malformed lines are reported with
    // fxwarning ("<file>:<line>: ...") and passed over. False only when the file cannot be
    // opened.
    bool readFile(const FXString& filename, bool mark);
    // Writes the marked entries: nothing (not even the file) when there is no section; true
    // only when the file was opened and every write and the close succeeded.
    bool writeFile(const FXString& filename);

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

protected:
    // A new, empty FXStringDict for a new section (the value is not used); its destruction.
    void* createData(const void* value) override;
    void deleteData(void* data) override;

    // The file primitives. openRead and openWrite answer whether the file opened and set the
    // handle. readLine reads the next line into the buffer of size bytes, NUL-terminated, and
    // answers whether one was read; a line that does not fit comes in pieces of size - 1 bytes
    // (a piece that fills them without ending in a line feed is continued by the next call). The
    // line feed may be kept or left out, and a carriage return before it is taken as part of the
    // line end. closeFile, writeText and writeNewline answer whether they succeeded.
    virtual bool openRead(void*& file, const FXString& filename);
    virtual bool openWrite(void*& file, const FXString& filename);
    virtual bool readLine(char* buffer, int32_t size, void* file);
    virtual bool closeFile(void* file, bool reading);
    virtual bool writeText(const char* text, void* file);
    virtual bool writeNewline(void* file);

private:
    // An empty section name or key is a programming error, fatal with the operation's name.
    static void requireSection(const FXString& name, const char* operation);
    static void requireKey(const FXString& key, const char* operation);
    // The section's entries, or null when it is absent.
    FXStringDict* section(const FXString& name, const char* operation);
    // The section's entries, made when absent.
    FXStringDict* sectionForWrite(const FXString& name);
    // The stored text of the key, or null; fatal errors for empty arguments with the operation's
    // name.
    const char16_t* entry(const FXString& section, const FXString& key, const char* operation);
    bool writeEntry(const FXString& section, const FXString& key, const FXString& value,
                    const char* operation);

    bool modified_ = false;
};
