#include "common/trace/trace_sinks.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace Common {
namespace {

struct SinkEntry {
    TraceSink basic;
    TraceSinkEx extended;
    TraceErrorSink error;
    mutable std::atomic<int> active{0};        // calls running now
    mutable std::atomic<bool> removed{false};  // set once by unregister_trace_sink
};

// Ordered by key; std::less gives a total order over unrelated pointers. Entries are shared so
// that removing a sink can wait until no dispatch still holds it.
using SinkMap = std::map<const void*, std::shared_ptr<SinkEntry>, std::less<const void*>>;

// The registry is replaced as a whole on every change, so a message being dispatched on another
// thread keeps the snapshot it started with and a sink may register or remove sinks while it runs.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<const SinkMap> sinks = std::make_shared<const SinkMap>();
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // kept until exit: traces may come from destructors
    return *registry;
}

std::shared_ptr<const SinkMap> Snapshot() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.sinks;
}

std::atomic<int> g_threshold{kInitialTraceThreshold};

// How many dispatches the current thread is inside (a sink that traces or removes sinks itself).
thread_local int t_dispatchDepth = 0;

struct DispatchScope {
    DispatchScope() { ++t_dispatchDepth; }
    ~DispatchScope() { --t_dispatchDepth; }
};

// Marks one call of a sink as running; false when the sink has been removed meanwhile.
class CallScope {
public:
    explicit CallScope(const SinkEntry& entry) : entry_(entry) { entry_.active.fetch_add(1); }
    ~CallScope() { entry_.active.fetch_sub(1); }
    [[nodiscard]] bool Live() const { return !entry_.removed.load(); }

private:
    const SinkEntry& entry_;
};

// Calls the function for every sink of the current registry in key order, skipping sinks
// removed meanwhile. The registry is a snapshot: no lock is held while sinks run, and removal
// waits for the calls counted here.
template <typename Function>
void ForEachLiveSink(const Function& function) {
    DispatchScope scope;
    const auto sinks = Snapshot();
    for (const auto& [key, entry] : *sinks) {
        CallScope call(*entry);
        if (call.Live()) {
            function(*entry);
        }
    }
}

}  // namespace

int get_trace_threshold() {
    return g_threshold.load(std::memory_order_relaxed);
}

void set_trace_threshold(int threshold) {
    g_threshold.store(threshold, std::memory_order_relaxed);
}

void default_trace_sink(int, uint32_t, uint32_t, const char16_t*) {}

void default_trace_sink_ex(int, uint32_t, uint32_t, const char16_t*, const NamedTraceData*,
                           size_t) {}

void default_trace_error_sink(int, const Error&) {}

void register_trace_sink(const void* key, TraceSink basic, TraceSinkEx extended,
                         TraceErrorSink error) {
    if (key == nullptr) {
        return;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto next = std::make_shared<SinkMap>(*r.sinks);
    auto entry = std::make_shared<SinkEntry>();
    entry->basic = std::move(basic);
    entry->extended = std::move(extended);
    entry->error = std::move(error);
    const auto old = next->find(key);
    if (old != next->end()) {
        old->second->removed.store(true);
    }
    (*next)[key] = std::move(entry);
    r.sinks = std::move(next);
}

namespace {

const void* KeyOf(TraceTextCallback text) {
    return reinterpret_cast<const void*>(text);
}

}  // namespace

void register_trace_sink(TraceTextCallback text, TraceExtendedCallback extended,
                         TraceErrorCallback error) {
    if (text == nullptr) {
        return;
    }
    register_trace_sink(KeyOf(text), TraceSink(text),
                        extended != nullptr ? TraceSinkEx(extended) : TraceSinkEx(),
                        error != nullptr ? TraceErrorSink(error) : TraceErrorSink());
}

void unregister_trace_sink(TraceTextCallback text) {
    if (text != nullptr) {
        unregister_trace_sink(KeyOf(text));
    }
}

void unregister_trace_sink(const void* key) {
    std::shared_ptr<SinkEntry> removed;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.sinks->find(key);
        if (found == r.sinks->end()) {
            return;
        }
        removed = found->second;
        auto next = std::make_shared<SinkMap>(*r.sinks);
        next->erase(key);
        r.sinks = std::move(next);
    }
    // Calls already running on other threads finish first, so the caller may destroy what the
    // sink refers to; dispatches that still hold the old registry see the flag and skip the sink.
    // A sink removing a sink while it runs cannot wait (it might wait for itself).
    removed->removed.store(true);
    if (t_dispatchDepth != 0) {
        return;
    }
    while (removed->active.load() != 0) {
        std::this_thread::yield();
    }
}

void trace_message(int level, uint32_t category, uint32_t code, const char16_t* text) {
    if (level < get_trace_threshold()) {
        return;
    }
    default_trace_sink(level, category, code, text);
    ForEachLiveSink([&](const SinkEntry& entry) {
        if (entry.basic) {
            entry.basic(level, category, code, text);
        }
    });
}

void trace_message_ex(int level, uint32_t category, uint32_t code, const char16_t* text,
                      const NamedTraceData* data, size_t count) {
    if (level < get_trace_threshold()) {
        return;
    }
    default_trace_sink_ex(level, category, code, text, data, count);
    ForEachLiveSink([&](const SinkEntry& entry) {
        if (entry.extended) {
            entry.extended(level, category, code, text, data, count);
        } else if (entry.basic) {
            entry.basic(level, category, code, text);
        }
    });
}

void trace_error(int level, const Error& error) {
    if (level < get_trace_threshold()) {
        return;
    }
    default_trace_error_sink(level, error);
    ForEachLiveSink([&](const SinkEntry& entry) {
        if (entry.error) {
            entry.error(level, error);
        } else if (entry.basic) {
            // The text lives for this call only; the code is the first record's (0 without one).
            const UString text = error.GetMessage();
            const uint32_t code = error.GetCode();
            entry.basic(level, code >> 16, code & 0xffffu, text.c_str());
        }
    });
}

}  // namespace Common
