// Work on a thread of its own that nobody joins.
#pragma once

#include <functional>

namespace yorvel {

// Starts `is` on a new detached thread and takes it over; false, with `is` left to the caller,
// when the system gives no thread. The thread does not begin `is` until it has been detached: a
// thread that ends before its detach is a race in some thread libraries (MinGW's winpthreads then
// hands one thread record to two later threads, and both run the second one's work).
bool AyrikBaslat(std::function<void()>& is);

}  // namespace yorvel
