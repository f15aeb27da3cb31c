// FXResourceRef: the holder through which windows refer to a colour (and the application to a
// font) that may change later. Its value is either shared (an entry of the application's
// resource table, or the one static default, which it never writes) or owned (a slot of its own,
// freed with it). A holder that shares a table entry reads the entry each time, so it sees a
// theme or resource change without being told.
//
// The flag word: bit 28 says the slot is owned; the other bits are marks kept with the value and
// copied on assignment (0x1 only from the default constructor, 0x10 from construction with a
// value, 0x20 from the default constructor and setValue; the resource table adds its own).
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"

class FXStream;

class FXResourceRef {
public:
    // Wide enough for a colour or a pointer to a font.
    using Value = uintptr_t;

    static constexpr uint32_t OWNED = 0x10000000;
    static constexpr uint32_t DEFAULT = 0x1;
    static constexpr uint32_t FROM_VALUE = 0x10;
    static constexpr uint32_t SET = 0x20;

    // Shares the static default, opaque black (0xFF000000); flags 0x21.
    FXResourceRef();
    // Owns a slot holding the value; flags 0x10000010.
    explicit FXResourceRef(Value value);
    // Shares the caller's slot (a resource-table entry, which outlives the holder) with the
    // flags; the owned bit is cleared.
    FXResourceRef(Value* shared, uint32_t flags);
    // A copy of an owning holder owns a slot of its own; a copy of a sharing one shares too.
    FXResourceRef(const FXResourceRef& other);
    // From an owning source: the value is copied into this holder's own slot (made if needed).
    // From a sharing source: this holder frees its slot and shares the source's. The flags are
    // copied in both cases.
    FXResourceRef& operator=(const FXResourceRef& other);
    ~FXResourceRef();

    // Writes the value into the holder's own slot, made when it has none (a shared value is
    // never written); clears 0x1 and sets 0x10000020.
    void setValue(Value value);

    Value value() const { return *slot_; }
    FXColor color() const { return static_cast<FXColor>(*slot_); }
    uint32_t flags() const { return flags_; }
    bool owned() const { return (flags_ & OWNED) != 0; }

    // The stream form, 8 bytes: the 32-bit value and the marks (the flag word without the owned
    // bit). A pointer would be stale once loaded, so a loaded holder always owns a slot with the
    // value read.
    friend FXStream& operator<<(FXStream& store, const FXResourceRef& holder);
    friend FXStream& operator>>(FXStream& store, FXResourceRef& holder);

private:
    void release();

    Value* slot_;
    uint32_t flags_;
};
