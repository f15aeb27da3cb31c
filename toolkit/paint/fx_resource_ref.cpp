/*
 * Keeps a holder's value in a slot that is either shared or its own, with the owned bit in the
 * flags as the only record of which. Code that replaces the slot pointer must keep that bit in
 * step, because release decides by it whether to delete. Assignment, setValue and loading reuse an
 * owned slot and allocate one only when the holder was sharing.
 */
#include "toolkit/paint/fx_resource_ref.h"

#include "toolkit/stream/fx_stream.h"

namespace {

// The value every default holder shares. Nothing writes it: setValue gives the holder a slot of
// its own first.
FXResourceRef::Value gDefaultValue = 0xFF000000u;

}  // namespace

FXResourceRef::FXResourceRef() : slot_(&gDefaultValue), flags_(SET | DEFAULT) {}

FXResourceRef::FXResourceRef(Value value) : slot_(new Value(value)), flags_(OWNED | FROM_VALUE) {}

// An owned bit passed in by the caller must not get through, or the destructor would delete a slot
// that this class did not allocate.
FXResourceRef::FXResourceRef(Value* shared, uint32_t flags)
    : slot_(shared), flags_(flags & ~OWNED) {}

FXResourceRef::FXResourceRef(const FXResourceRef& other)
    : slot_(other.owned() ? new Value(*other.slot_) : other.slot_), flags_(other.flags_) {}

FXResourceRef& FXResourceRef::operator=(const FXResourceRef& other) {
    if (this == &other) {
        return *this;
    }
    if (other.owned()) {
        if (!owned()) {
            slot_ = new Value(*other.slot_);
        } else {
            *slot_ = *other.slot_;
        }
    } else {
        // Has to come before the pointer is replaced, since it deletes through slot_; for a
        // sharing holder it does nothing.
        release();
        slot_ = other.slot_;
    }
    // The owned bit is copied as well, and it fits both branches: by now this slot is owned
    // exactly when the source's is.
    flags_ = other.flags_;
    return *this;
}

FXResourceRef::~FXResourceRef() {
    release();
}

void FXResourceRef::release() {
    if (owned()) {
        delete slot_;
        flags_ &= ~OWNED;
    }
}

void FXResourceRef::setValue(Value value) {
    if (!owned()) {
        slot_ = new Value(value);
    } else {
        *slot_ = value;
    }
    // Other marks stay, so a holder constructed from a value goes from 0x10000010 to 0x10000030.
    flags_ = (flags_ & ~DEFAULT) | OWNED | SET;
}

FXStream& operator<<(FXStream& store, const FXResourceRef& holder) {
    // The owned bit tells how this holder keeps its slot, not a mark of the value.
    return store << static_cast<uint32_t>(*holder.slot_) << (holder.flags_ & ~FXResourceRef::OWNED);
}

FXStream& operator>>(FXStream& store, FXResourceRef& holder) {
    uint32_t value = 0;
    uint32_t flags = 0;
    store >> value >> flags;
    // The holder changes only after both words were read, so a short stream leaves its slot and
    // flags as they were.
    if (store.status() == FXStreamOK) {
        if (!holder.owned()) {
            holder.slot_ = new FXResourceRef::Value(value);
        } else {
            *holder.slot_ = value;
        }
        holder.flags_ = flags | FXResourceRef::OWNED;
    }
    return store;
}
