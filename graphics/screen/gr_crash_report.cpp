/*
 * Writes a crash report to a file descriptor from inside a failing process, using stack buffers
 * and direct writes instead of the heap or stdio. A thread records its stack range beforehand with
 * GrNoteThreadStack; at the crash, GrThreadStack returns that range and GrRegistersOf extracts the
 * registers from the signal context. GrWriteCrashReport takes both, prints the registers first,
 * then follows them into code and stack memory. That memory is read only through a pipe supplied
 * by the caller, so an unreadable address ends a section instead of raising another fault.
 */
#include "graphics/screen/gr_crash_report.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Each thread has its own copy, so GrNoteThreadStack must run on the very thread whose stack is to
// be known.
thread_local GrStackBounds tStack;

// Bytes above rsp that count as stack when no range was recorded: 1 MiB.
constexpr uintptr_t kUnknownStackReach = 1 << 20;
constexpr int kCodeBytes = 20;
constexpr int kMaxFrames = 32;
constexpr int kMaxWords = 32;

// A line of the report, assembled in place and written in one call.
class Line {
public:
    explicit Line(int fd) : fd_(fd) {}
    // A temporary Line is destroyed at the end of its statement, so that is where its text goes
    // out. Copying is deleted because a copy would write the same text again.
    ~Line() { flush(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& text(const char* s) {
        while (*s != '\0') {
            put(*s++);
        }
        return *this;
    }
    // `digits` hexadecimal digits, upper case.
    Line& hex(uint64_t value, int digits) {
        // Takes the digits from the highest down: 0x1F with 2 digits gives 1 at shift 4, then F at
        // shift 0. Higher bits are dropped, and more than 16 digits would shift too far.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            put("0123456789ABCDEF"[(value >> shift) & 15]);
        }
        return *this;
    }
    Line& word(const char* name, uint64_t value, const char* after = " ") {
        return text(name).text("=0x").hex(value, 16).text(after);
    }
    void flush() {
        size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Any other failure gives up on the rest of the text. The buffer still counts as empty
            // afterwards, so put() can go on.
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        used_ = 0;
    }

private:
    void put(char c) {
        if (used_ == sizeof buffer_) {
            flush();
        }
        buffer_[used_++] = c;
    }

    int fd_;
    char buffer_[256];
    size_t used_ = 0;
};

// Copies `length` bytes at `address` through the pipe: false when the kernel cannot read them.
bool Probe(int probeRead, int probeWrite, uintptr_t address, void* out, size_t length) {
    // A negative descriptor means there is no pipe; the memory sections then stay empty.
    if (address == 0 || probeRead < 0 || probeWrite < 0) {
        return false;
    }
    ssize_t n = 0;
    do {
        // Straight to the kernel: a library's checks of the buffer (or a sanitizer's) would
        // themselves read the memory being probed.
        n = ::syscall(SYS_write, probeWrite, address, length);
    } while (n < 0 && errno == EINTR);
    // Nothing entered the pipe, so a read here could block.
    if (n <= 0) {
        return false;
    }
    // A part that could be copied is read back all the same, so the pipe stays empty.
    const bool whole = n == static_cast<ssize_t>(length);
    const auto copied = static_cast<size_t>(n);
    do {
        n = ::syscall(SYS_read, probeRead, out, copied);
    } while (n < 0 && errno == EINTR);
    // If the kernel took only 8 of 16 bytes, those 8 are drained but the result is false, and
    // `out` is then only partly filled.
    return whole && n == static_cast<ssize_t>(length);
}

bool Inside(const GrStackBounds& stack, uintptr_t address, size_t length) {
    // The subtraction comes last, once address <= high is known, so it cannot wrap around. With
    // high at 0x1000, 16 bytes at 0xFF8 fail because only 8 remain.
    return address >= stack.low && address <= stack.high && stack.high - address >= length;
}

}  // namespace

// Belongs in ordinary thread code, not in a signal handler: pthread_getattr_np is not
// async-signal-safe. On failure the bounds stay as they were.
void GrNoteThreadStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return;
    }
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
        // pthread_attr_getstack gives the lowest address, so `high` is one past the last byte.
        tStack.low = reinterpret_cast<uintptr_t>(base);
        tStack.high = tStack.low + size;
    }
    pthread_attr_destroy(&attributes);
}

GrStackBounds GrThreadStack() noexcept {
    return tStack;
}

GrCrashRegisters GrRegistersOf(const siginfo_t* info, const void* context) noexcept {
    GrCrashRegisters r;
    r.faultAddress = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    if (context == nullptr) {
        return r;
    }
#if defined(__x86_64__)
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    const auto v = [g](int index) { return static_cast<uint64_t>(g[index]); };
    r.rip = v(REG_RIP);
    r.rax = v(REG_RAX);
    r.rbx = v(REG_RBX);
    r.rcx = v(REG_RCX);
    r.rdx = v(REG_RDX);
    r.rdi = v(REG_RDI);
    r.rsi = v(REG_RSI);
    r.rbp = v(REG_RBP);
    r.rsp = v(REG_RSP);
    r.r8 = v(REG_R8);
    r.r9 = v(REG_R9);
    r.r10 = v(REG_R10);
    r.r11 = v(REG_R11);
    r.r12 = v(REG_R12);
    r.r13 = v(REG_R13);
    r.r14 = v(REG_R14);
    r.r15 = v(REG_R15);
    r.eflags = v(REG_EFL);
    // The segment word holds cs, gs, fs and (on current kernels) ss, 16 bits each.
    r.cs = static_cast<uint16_t>(v(REG_CSGSFS));
    // For 0x002B000000000033 the low 16 bits give cs = 0x33 and the top 16 give ss = 0x2B.
    r.ss = static_cast<uint16_t>(v(REG_CSGSFS) >> 48);
#endif
    return r;
}

void GrWriteCrashReport(int fd, const GrCrashRegisters& r, const GrStackBounds& known,
                        int probeRead, int probeWrite) noexcept {
    GrStackBounds stack = known;
    // Without a recorded range the walk may only go up from rsp, for kUnknownStackReach bytes.
    if (stack.high <= stack.low) {
        stack.low = r.rsp;
        stack.high = r.rsp + kUnknownStackReach;
    }
    // Terminal escape sequences: cursor to the top left, then clear the screen.
    Line(fd).text("\033[H\033[2J");
    Line(fd).text("Segmentation fault, addr=0x").hex(r.faultAddress, 16).text("\n");
    Line(fd).word("RIP", r.rip, "\n");
    Line(fd).word("RAX", r.rax).word("RBX", r.rbx).word("RCX", r.rcx).word("RDX", r.rdx, "\n");
    Line(fd).word("RDI", r.rdi).word("RSI", r.rsi).word("RBP", r.rbp).word("RSP", r.rsp, "\n");
    Line(fd).word("R8", r.r8).word("R9", r.r9).word("R10", r.r10).word("R11", r.r11, "\n");
    Line(fd).word("R12", r.r12).word("R13", r.r13).word("R14", r.r14).word("R15", r.r15, "\n");
    Line(fd).text("CS=0x").hex(r.cs, 4).text(" SS=0x").hex(r.ss, 4).text("\n");
    Line(fd).text("EFLAGS=0x").hex(r.eflags, 8).text("\n");
    {
        Line code(fd);
        code.text("Code:");
        for (int i = 0; i < kCodeBytes; ++i) {
            uint8_t byte = 0;
            // Probing byte by byte keeps the bytes that precede an unreadable page. After a jump
            // to address 0 the first probe fails and "Code:" stands alone.
            if (!Probe(probeRead, probeWrite, r.rip + i, &byte, 1)) {
                break;
            }
            code.text(" ").hex(byte, 2);
        }
        code.text("\n");
    }
    {
        // Each frame record holds the caller's frame pointer, then the return address; the
        // chain runs up the stack.
        Line trace(fd);
        trace.text("Backtrace:");
        uintptr_t frame = r.rbp;
        // rbp may hold anything in code built without frame pointers, so a frame must be aligned
        // to 8 and have both its words inside the stack before it is read.
        for (int n = 0; n < kMaxFrames && frame % 8 == 0 && Inside(stack, frame, 16); ++n) {
            uint64_t record[2] = {0, 0};
            if (!Probe(probeRead, probeWrite, frame, record, sizeof record)) {
                break;
            }
            trace.text(n % 5 == 0 ? "\n" : "").text(" [ 0x").hex(record[1], 16).text(" ]");
            // Frame pointers must rise strictly. This ends the walk at a saved 0 and keeps a
            // record that points to itself or downwards from looping; its return address is
            // already printed.
            if (record[0] <= frame) {
                break;
            }
            frame = record[0];
        }
        trace.text("\n");
    }
    Line words(fd);
    words.text("Stack:");
    uintptr_t at = r.rsp;
    // Shows at most 32 words, 256 bytes up from rsp, and fewer when the top of the stack is
    // nearer.
    for (int n = 0; n < kMaxWords && Inside(stack, at, 8); ++n, at += 8) {
        uint64_t value = 0;
        if (!Probe(probeRead, probeWrite, at, &value, sizeof value)) {
            break;
        }
        words.text(n % 4 == 0 ? "\n" : "").text(" ").hex(value, 16);
    }
    words.text("\n");
}
