#include "support/memory.h"

#include <new>
#include <unistd.h>

#include "support/exit_status.h"

namespace {

// No stream may be touched here: flushing could itself need memory, and half-written
// HTML is better left as it is than completed with garbage.
[[noreturn]] void outOfMemory() {
    static const char text[] = "Virtual memory exceeded in `new'\n";
    ssize_t ignored = ::write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(kExitNoMemory);
}

}  // namespace

void installNewHandler() { std::set_new_handler(outOfMemory); }
