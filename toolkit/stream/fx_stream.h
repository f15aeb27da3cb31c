// FXStream: the toolkit's serialisation channel. A stream has a direction (save or load), a
// running position, a sticky status, an optional byte swap for loads, and a table that turns
// object pointers into small numeric tags, so that an object graph is written with every object
// once and every class by its name:
//
//   reference := 0                                   a null pointer
//              | 0x80000000 | tag                    an object already written (or the container)
//              | length, 0, class name with NUL, the object's own fields (its save)
//
// all values 32-bit in the machine's order (little-endian). The container given at construction
// stands as tag 0 on both sides; new objects are numbered from 1 with a container, else from 0.
//
// Once a save or load fails, the status keeps its code and every later save and load does
// nothing until the next open; close then answers false. Misuse (wrong direction, opening twice,
// acting on a closed stream) ends the program through fxerror.
#pragma once

#include <cstdint>

class FXObject;

enum FXStreamDirection : uint32_t {
    FXStreamDead = 0,  // closed
    FXStreamSave = 1,
    FXStreamLoad = 2,
};

enum FXStreamStatus : uint32_t {
    FXStreamOK = 0,
    FXStreamEnd = 1,      // a load asked for bytes past the end
    FXStreamFull = 2,     // a save could not be stored
    FXStreamNoWrite = 3,  // the file could not be opened for writing
    FXStreamNoRead = 4,   // the file could not be opened for reading
    FXStreamFormat = 5,   // a bad object tag or class name, or objects nested too deep
    FXStreamUnknown = 6,  // a loaded class name names no class
    FXStreamAlloc = 7,    // out of memory, or a class that made no instance
};

class FXStream {
public:
    // How deeply objects may nest, one inside the save or load of another. Deeper graphs are a
    // format error (status 5) on both sides, so that loading cannot exhaust the stack and a
    // graph that was saved can be loaded.
    static constexpr uint32_t kMaxObjectDepth = 1000;

    explicit FXStream(const FXObject* container = nullptr);
    virtual ~FXStream();
    FXStream(const FXStream&) = delete;
    FXStream& operator=(const FXStream&) = delete;

    // Opens for saving or loading: fresh object table, position 0, status 0. False (status 7)
    // when the table cannot be allocated.
    bool open(FXStreamDirection save_or_load);
    // Closes; true when no save or load failed since open.
    bool close();

    FXStreamStatus status() const { return status_; }
    // Sets the status when it is 0; returns the code.
    FXStreamStatus setError(FXStreamStatus code);
    FXStreamDirection direction() const { return direction_; }
    const FXObject* container() const { return container_; }
    // Bytes written or read since open, or the value set by position(offset).
    uint32_t position() const { return position_; }
    virtual bool position(uint32_t offset);
    // Loads of 2-, 4- and 8-byte units reverse their bytes; saves never do.
    void swapBytes(bool swap) { swap_ = swap; }
    bool swapBytes() const { return swap_; }

    // Raw units, n of them; the position advances by their bytes also when a save fails.
    FXStream& save(const uint8_t* units, uint32_t n);
    FXStream& save(const uint16_t* units, uint32_t n);
    FXStream& save(const char16_t* units, uint32_t n);
    FXStream& save(const uint32_t* units, uint32_t n);
    FXStream& save(const uint64_t* units, uint32_t n);
    // A failed load leaves the destination as it was.
    FXStream& load(uint8_t* units, uint32_t n);
    FXStream& load(uint16_t* units, uint32_t n);
    FXStream& load(char16_t* units, uint32_t n);
    FXStream& load(uint32_t* units, uint32_t n);
    FXStream& load(uint64_t* units, uint32_t n);

    FXStream& operator<<(int32_t value);
    FXStream& operator<<(uint32_t value);
    FXStream& operator<<(int64_t value);
    FXStream& operator<<(uint64_t value);
    FXStream& operator>>(int32_t& value);
    FXStream& operator>>(uint32_t& value);
    FXStream& operator>>(int64_t& value);
    FXStream& operator>>(uint64_t& value);

    // Writes a reference to the object (null included) and, the first time, the object itself.
    FXStream& saveObject(const FXObject* object);
    // Reads a reference; a new object is made by its class name and reads its own fields. On a
    // failed read the pointer is left as it was. The caller owns the objects made.
    FXStream& loadObject(FXObject*& object);

protected:
    // Sets the status whatever it was: for an open that fails before the stream is opened.
    void openFailed(FXStreamStatus code) { status_ = code; }
    // The first steps of a byte mover or a seek: a stream in the wrong direction (or not open) is
    // a programming error, fatal with the caller's name; then true when the status is still 0.
    bool readyToMove(FXStreamDirection wanted, const char* caller) const;
    bool readyToSeek(const char* caller) const;
    // Write or read raw bytes; the base stream stores nothing and reads nothing.
    virtual uint32_t saveItems(const void* bytes, uint32_t count);
    virtual uint32_t loadItems(void* bytes, uint32_t count);

private:
    friend struct FXStreamTestAccess;

    struct Entry {
        int32_t tag;  // -1: free
        FXObject* object;
    };

    template <class Unit>
    FXStream& saveUnits(const Unit* units, uint32_t n);
    template <class Unit>
    FXStream& loadUnits(Unit* units, uint32_t n);
    // Hands the bytes of n units to move (saveItems or loadItems) and advances the position by
    // them; a count beyond 32 bits moves nothing and sets the status tooLarge.
    template <class Unit, class Move>
    void moveUnits(uint32_t n, FXStreamStatus tooLarge, Move move);
    uint32_t homeIndex(const FXObject* object) const;
    uint32_t probeStep(const FXObject* object) const;
    // The save table's entry of the object, or the free entry where it would go.
    Entry& findSaved(const FXObject* object);
    [[nodiscard]] bool growTable();

    Entry* table_ = nullptr;
    uint32_t tableSize_ = 0;
    uint32_t tableSizeHint_ = 0;
    uint32_t objectCount_ = 0;
    bool swap_ = false;
    const FXObject* container_;
    FXStreamDirection direction_ = FXStreamDead;
    FXStreamStatus status_ = FXStreamOK;
    uint32_t position_ = 0;
    uint32_t depth_ = 0;  // objects whose save or load is running
};
