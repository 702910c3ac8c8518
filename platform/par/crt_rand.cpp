#include "platform/par/crt_rand.h"

namespace crt {

Rand& ThreadRand() {
    thread_local Rand state(1);
    return state;
}

}  // namespace crt
