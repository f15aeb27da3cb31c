/*
 * Wraps the files a mounter opens so that chosen writes come up short and report an error. The
 * mounter hands each wrapper the same shared state, so one count runs over the writes of all its
 * files and arming also affects files already open. Other calls go straight to the inner file,
 * whose error is then moved onto the wrapper, where the caller looks for it.
 */
#include "dirizu_zudivezed/testing/failing_mounter.h"

#include "common/file/file_errors.h"

namespace RelocTesting {

namespace {

constexpr uint64_t kFailTag = 0x4641494C5752ull;  // "FAILWR"

class FailingFile : public rio_file {
public:
    FailingFile(rio_file* inner, std::shared_ptr<FailingMounter::State> state)
        : inner_(inner), state_(std::move(state)) {}

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        inner_->read(buffer, length, bytesRead);
        Carry();
    }
    void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) override {
        FailingMounter::State& s = *state_;
        if (s.armed) {
            ++s.writes;
            // With nth 2 and count 1, write 1 passes, write 2 fails (2 >= 2 and 2 < 3) and write 3
            // passes again.
            if (s.writes >= s.nth && s.writes < s.nth + s.count) {
                // Half the bytes go out, then the device gives up.
                ++s.failed;
                // The half rounds down: of 5 bytes, 2 go out.
                inner_->write(buffer, length / 2, bytesWritten);
                set_error(kFailTag, file_error::write);
                return;
            }
        }
        inner_->write(buffer, length, bytesWritten);
        Carry();
    }
    int64_t seek(int64_t position) override { return Carried(inner_->seek(position)); }
    int64_t seek_relative(int64_t delta) override { return Carried(inner_->seek_relative(delta)); }
    int64_t seek_from_end(int64_t delta) override { return Carried(inner_->seek_from_end(delta)); }
    int64_t size() override { return Carried(inner_->size()); }
    void truncate(int64_t length) override {
        inner_->truncate(length);
        Carry();
    }
    void flush() override {
        inner_->flush();
        Carry();
    }
    void control(void* request) override {
        inner_->control(request);
        Carry();
    }

private:
    // Without this step a failure of the inner file would stay on an object the caller cannot
    // reach.
    void Carry() {
        Common::Error error = inner_->take_error();
        if (error.GetCode() != 0) {
            set_error(error);
        }
    }
    int64_t Carried(int64_t value) {
        Carry();
        return value;
    }

    // The inner file is deleted with its wrapper.
    std::unique_ptr<rio_file> inner_;
    std::shared_ptr<FailingMounter::State> state_;
};

}  // namespace

rio_file* FailingMounter::open_file(const UString& path) {
    rio_file* inner = Mounter::open_file(path);
    if (inner == nullptr) {
        return nullptr;
    }
    auto* file = new FailingFile(inner, state_);
    // An inner file can come back already failed, so its open error has to show on the wrapper
    // too.
    if (inner->failed()) {
        file->set_error(inner->last_error());
    }
    return file;
}

}  // namespace RelocTesting
