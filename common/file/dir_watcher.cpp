// The directory-change watcher behind posix_dir::set_notification. One thread examines the
// watched directories in turn, comparing each one's modification time with the last one seen,
// and calls the sink of a directory that changed. A record that reported a change is not watched
// again until set_notification is called for it. Sinks are called without the watcher's lock, so
// a sink may install or remove notifications.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

#include "common/file/posix_dir.h"
#include "common/thread.h"

namespace {

constexpr uint64_t kThreadTag = 0x7C3E1A0600000001ull;
constexpr uint64_t kRecordTag = 0x7C3E1A0600000002ull;

}  // namespace

struct dir_watch_record {
    std::string path;
    i_dir::notification* sink = nullptr;
    // The last modification time seen; (0, -1) before the first look, (0, -2) when the status
    // could not be read.
    int64_t seconds = 0;
    int64_t nanoseconds = -1;
    bool active = false;
    uint64_t looks = 0;  // completed examinations, with the report they made
    int32_t count = 1;   // the directory's reference and the watcher's while it calls the sink
    dir_watch_record* prev = nullptr;
    dir_watch_record* next = nullptr;
};

namespace {

struct Watcher {
    std::mutex mutex;
    std::condition_variable wake;
    dir_watch_record* head = nullptr;
    size_t active = 0;
    bool running = false;

    // Ring of active records, under the mutex.
    void enter(dir_watch_record* record) {
        if (record->active) {
            return;
        }
        record->active = true;
        if (head == nullptr) {
            record->prev = record->next = record;
            head = record;
            wake.notify_all();
        } else {
            record->next = head;
            record->prev = head->prev;
            head->prev->next = record;
            head->prev = record;
        }
        ++active;
    }

    void leave(dir_watch_record* record) {
        if (!record->active) {
            return;
        }
        record->active = false;
        if (record->next == record) {
            head = nullptr;
        } else {
            record->prev->next = record->next;
            record->next->prev = record->prev;
            if (head == record) {
                head = record->next;
            }
        }
        record->prev = record->next = nullptr;
        --active;
    }

    // Drops one reference; the last one frees the record and its sink.
    void drop(dir_watch_record* record) {
        if (--record->count != 0) {
            return;
        }
        leave(record);
        if (record->sink != nullptr) {
            record->sink->release();
        }
        delete record;
    }

    void run();
    [[nodiscard]] bool start();
};

Watcher& watcher() {
    // Kept for the whole run: the thread may still use it while the process exits.
    static Watcher* instance = new Watcher;
    return *instance;
}

void Watcher::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (head == nullptr) {
            wake.wait(lock);
            continue;
        }
        dir_watch_record* record = head;
        head = head->next;
        struct stat status {};
        int64_t seconds = 0;
        int64_t nanoseconds = -2;
        if (::stat(record->path.c_str(), &status) == 0) {
            seconds = status.st_mtim.tv_sec;
            nanoseconds = status.st_mtim.tv_nsec;
        }
        bool reported = false;
        if (seconds != record->seconds || nanoseconds != record->nanoseconds) {
            const bool first = record->seconds == 0 && record->nanoseconds == -1;
            record->seconds = seconds;
            record->nanoseconds = nanoseconds;
            if (!first) {
                leave(record);
                ++record->count;
                i_dir::notification* sink = record->sink;
                sink->add_ref();
                const std::string path = record->path;
                lock.unlock();
                {
                    posix_dir changed(path);
                    sink->changed(changed);
                    sink->release();
                }
                lock.lock();
                ++record->looks;
                drop(record);
                reported = true;
            }
        }
        if (!reported) {
            ++record->looks;
        }
        if (active != 0) {
            const auto interval = std::chrono::milliseconds(
                std::max<int64_t>(1000 / static_cast<int64_t>(active), 100));
            wake.wait_until(lock, std::chrono::steady_clock::now() + interval);
        }
    }
}

bool Watcher::start() {
    if (running) {
        return true;
    }
    // The runtime starts the thread with every signal blocked; it runs until the process ends.
    Common::Thread* thread =
        Common::Thread::Create([](void* data) { static_cast<Watcher*>(data)->run(); }, this);
    if (thread == nullptr) {
        return false;
    }
    Common::Thread::Release(thread);
    running = true;
    return true;
}

}  // namespace

void posix_dir::set_notification(notification* sink) {
    Watcher& w = watcher();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (sink == nullptr) {
        if (watch_ != nullptr) {
            w.drop(watch_);
            watch_ = nullptr;
        }
        return;
    }
    if (watch_ == nullptr) {
        if (!w.start()) {
            set_error(kThreadTag, file_error::open);
            return;
        }
        auto* record = new (std::nothrow) dir_watch_record;
        if (record == nullptr) {
            set_error(kRecordTag, file_error::out_of_memory);
            return;
        }
        record->path = path_;
        watch_ = record;
    } else if (watch_->sink != nullptr) {
        watch_->sink->release();
    }
    sink->add_ref();
    watch_->sink = sink;
    w.enter(watch_);
    clear_error();
}

uint64_t posix_dir::watch_looks() const {
    Watcher& w = watcher();
    std::lock_guard<std::mutex> lock(w.mutex);
    return watch_ != nullptr ? watch_->looks : 0;
}

void posix_dir::clear_notification() {
    Watcher& w = watcher();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (watch_ != nullptr) {
        w.leave(watch_);
    }
}
