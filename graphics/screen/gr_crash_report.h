// The crash report that a segmentation fault prints on standard error once the console is
// usable again: the fault address, this machine's registers, the code at the instruction
// pointer, the return addresses found along the chain of frame records and the words on the
// stack. Everything here is async-signal-safe: no locks, no memory, no stdio; memory is read
// only where a probe through a pipe shows it readable, and the stack only within the faulting
// thread's stack.
#pragma once

#include <signal.h>

#include <cstdint>

struct GrCrashRegisters {
    uint64_t faultAddress = 0;
    uint64_t rip = 0;
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0;
    uint64_t rdi = 0, rsi = 0, rbp = 0, rsp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0;
    uint64_t r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t eflags = 0;
    uint16_t cs = 0;
    uint16_t ss = 0;
};

// The stack of a thread: low <= address < high; both 0 when unknown.
struct GrStackBounds {
    uintptr_t low = 0;
    uintptr_t high = 0;
};

// Notes the calling thread's stack for a report made on that thread; the display's threads (the
// GUI thread and the readers) call it when they start.
void GrNoteThreadStack();
// The calling thread's noted stack.
[[nodiscard]] GrStackBounds GrThreadStack() noexcept;

// The registers of the saved processor context of a signal handler.
[[nodiscard]] GrCrashRegisters GrRegistersOf(const siginfo_t* info, const void* context) noexcept;

// Writes the report to `fd`. `probeRead` and `probeWrite` are the ends of a non-blocking pipe
// through which each word is copied before it is printed; a word the copy cannot reach is not
// readable. With unknown bounds the stack is taken to reach 1 MiB above the stack pointer.
//
//   \033[H\033[2J
//   Segmentation fault, addr=0x...
//   RIP=0x...
//   RAX=0x... RBX=0x... RCX=0x... RDX=0x...
//   RDI=0x... RSI=0x... RBP=0x... RSP=0x...
//   R8=0x... R9=0x... R10=0x... R11=0x...
//   R12=0x... R13=0x... R14=0x... R15=0x...
//   CS=0x.... SS=0x....
//   EFLAGS=0x........
//   Code: the 20 bytes at the instruction pointer (those readable)
//   Backtrace: up to 32 return addresses, 5 to a line, as " [ 0x... ]"
//   Stack: up to 32 words from the stack pointer upward, 4 to a line
void GrWriteCrashReport(int fd, const GrCrashRegisters& registers, const GrStackBounds& stack,
                        int probeRead, int probeWrite) noexcept;
