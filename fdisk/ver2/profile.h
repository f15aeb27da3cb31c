// Fdisk::Profile: where the disk library spends its time. A check point placed at the start of a
// block reads the tick counter when it is made and, when the block ends, adds the elapsed ticks to
// a collector under a key made of its source line and file. Collectors sum ticks and count calls
// per key and print reports. Two collectors live for the whole program: the standard collector,
// keyed by (line, file), and the histogram collector, keyed by (line, file, value), where the
// value is a number the check point's owner chooses (the request's sector count, for example).
//
// Check points may end on several threads at once: each collector guards its entries with a lock
// of its own, and the registry of collectors has one too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "processor/string/string.h"

namespace Fdisk::Profile {

// Where ticks come from: the processor's time-stamp counter unless a test installs a source of
// its own. SetTickSource(nullptr) restores the counter.
using TickSource = uint64_t (*)();
void SetTickSource(TickSource source);
uint64_t ReadTicks();

// A pair ordered on A first and, when the As are equal, on B. A pointer B (the source file's
// name) is compared as a pointer, so one file must always be named by the same string constant.
template <typename A, typename B>
class CompoundKey {
public:
    CompoundKey() = default;
    CompoundKey(A a, B b) : a_(a), b_(b) {}

    const A& GetA() const { return a_; }
    const B& GetB() const { return b_; }

    bool operator<(const CompoundKey& other) const {
        if (std::less<A>()(a_, other.a_))
            return true;
        if (std::less<A>()(other.a_, a_))
            return false;
        return std::less<B>()(b_, other.b_);
    }
    bool operator==(const CompoundKey& other) const = default;

private:
    A a_{};
    B b_{};
};

// (source line, source file)
using StandardKey = CompoundKey<int, const char*>;
// ((source line, source file), value)
using HistogramKey = CompoundKey<StandardKey, unsigned long long>;

// What every check point carries: its key, the ticks (the counter when made, the elapsed ticks
// once ended) and the function name shown in reports.
template <typename Key>
class CheckPointBase {
public:
    using KeyType = Key;

    CheckPointBase(Key key, const char* function)
        : key_(key), ticks_(ReadTicks()), function_(function) {}
    CheckPointBase(const CheckPointBase&) = delete;
    CheckPointBase& operator=(const CheckPointBase&) = delete;

    const Key& GetKey() const { return key_; }
    uint64_t GetTicks() const { return ticks_; }
    const char* GetFunction() const { return function_; }

protected:
    // Elapsed = counter now - counter when made, modulo 2^64.
    void End() { ticks_ = ReadTicks() - ticks_; }

private:
    Key key_;
    uint64_t ticks_;
    const char* function_;
};

class Collector {
public:
    // Registers the collector at the end of the program-wide registry.
    Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    // Removes the collector from the registry; the collectors after it move up one place.
    virtual ~Collector();

    virtual void Print(FILE* stream) const = 0;
    virtual void Print(Processor::String& out) const = 0;
    // Forgets all entries.
    virtual void Reset() = 0;
    virtual std::string Description() const { return "NO"; }
};

// The registered collectors, in order of registration (a copy).
std::vector<Collector*> GetCollectors();

// For each registered collector, numbered from 1 in registry order, a header with its number and
// description followed by its report.
void PrintAll(FILE* stream);
void PrintAll(Processor::String& out);
void ResetAll();

// Appends 8-bit report text to a string, converted as the runtime string converts 8-bit text.
void AppendText(Processor::String& out, const std::string& text);

// A collector whose entries are ordered by key: one entry per key with the total ticks, the
// function name of the first check point and the number of check points.
template <typename CheckPointT>
class CollectorContainer : public Collector {
public:
    using Key = typename CheckPointT::KeyType;
    struct Entry {
        Key key;
        uint64_t ticks;
        const char* function;
        int count;
    };

    // Room for the first 1000 distinct keys, so that they do not reallocate.
    CollectorContainer() { entries_.reserve(1000); }

    void Add(const CheckPointT& point) {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto it =
            std::lower_bound(entries_.begin(), entries_.end(), point.GetKey(),
                             [](const Entry& entry, const Key& key) { return entry.key < key; });
        if (it != entries_.end() && it->key == point.GetKey()) {
            ++it->count;
            it->ticks += point.GetTicks();
            return;
        }
        entries_.insert(it, Entry{point.GetKey(), point.GetTicks(), point.GetFunction(), 1});
    }

    void Reset() override {
        const std::lock_guard<std::mutex> hold(mutex_);
        entries_.clear();
    }

    // A copy of the entries in key order.
    std::vector<Entry> GetEntries() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return entries_;
    }

    void Print(FILE* stream) const override { std::fputs(Report().c_str(), stream); }
    void Print(Processor::String& out) const override { AppendText(out, Report()); }

protected:
    // The text of the collector's report, built from a copy of the entries: printing never
    // reorders the entries that Add searches by key.
    virtual std::string Report() const = 0;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

class StandardCollector : public CollectorContainer<CheckPointBase<StandardKey>> {
public:
    std::string Description() const override { return "STANDARD COLLECTOR"; }

protected:
    // One paragraph per entry, the entry with the most ticks first.
    std::string Report() const override;
};

class HistogramCollector : public CollectorContainer<CheckPointBase<HistogramKey>> {
public:
    std::string Description() const override { return "HISTOGRAM COLLECTOR"; }

protected:
    // One header per (line, file) and one line per value under it, in key order.
    std::string Report() const override;
};

// The two collectors of the program, registered before main as collectors 1 and 2.
StandardCollector& GetStandardCollector();
HistogramCollector& GetHistogramCollector();

// Measures a block and adds it to the standard collector when the block ends.
class CheckPoint : public CheckPointBase<StandardKey> {
public:
    CheckPoint(const char* file, int line, const char* function)
        : CheckPointBase(StandardKey(line, file), function) {}
    ~CheckPoint();
};

// Measures a block and adds it to the histogram collector under (line, file, value).
class HistogramCheckPoint : public CheckPointBase<HistogramKey> {
public:
    HistogramCheckPoint(const char* file, int line, const char* function, unsigned long long value)
        : CheckPointBase(HistogramKey(StandardKey(line, file), value), function) {}
    ~HistogramCheckPoint();
};

}  // namespace Fdisk::Profile
