/*
 * Ends the program when Handle's `->` or `*` finds no live object, so those operators never return
 * a null pointer.
 */
#include "platform/core/Handle.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void StopOnEmptyHandle(const char* where) {
    std::fprintf(stderr,
                 "lastline: a handle was used after its object was destroyed (or before it was set), in %s; "
                 "test it with if (handle) or Get() where the object may be gone\n",
                 where);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform
