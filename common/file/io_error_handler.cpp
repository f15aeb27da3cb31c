/*
 * Swaps a thread-local handler pointer; a thread starts with none and changes only its own.
 */
#include "common/file/io_error_handler.h"

namespace {

thread_local io_error_handler* threadHandler = nullptr;

}  // namespace

io_error_handler* set_io_error_handler(io_error_handler* handler) noexcept {
    io_error_handler* previous = threadHandler;
    threadHandler = handler;
    return previous;
}
