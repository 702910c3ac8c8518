// The error exits of libpng and libjpeg: on a damaged stream the library
// calls back into us and we leave it with longjmp.
//
// C++ allows a longjmp only where a throw to the same place would destroy no
// object, and a local changed after the setjmp has no defined value after the
// jump. So the setjmp sits in CallWithErrorJump, whose frame holds nothing,
// and the body it runs keeps every object with a destructor, and every value
// it changes, outside its own frame: in the codec or in a state record the
// caller owns (which also keeps the library's state reachable when a fault
// abandons the call).
#pragma once

#include <climits>
#include <csetjmp>

namespace aplk {

// What CallWithErrorJump answers when the library jumped back.
inline constexpr int kLibraryJumped = INT_MIN;

// Runs body() with `jump` armed for the library; its result, or
// kLibraryJumped. `body` must hold no object with a destructor while it
// calls into the library.
template <class Body>
int CallWithErrorJump(std::jmp_buf& jump, Body& body) {
    if (setjmp(jump)) return kLibraryJumped;
    return body();
}

}  // namespace aplk
