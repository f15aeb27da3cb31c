// How many DA messages were sent since the program started: an execution tells by it whether it
// carried any operation out (each operation sends its own message as it starts).
#pragma once

#include <cstdint>

[[nodiscard]] uint64_t da_messages_sent();
