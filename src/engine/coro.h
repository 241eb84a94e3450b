// One place that picks the coroutine header: the web toolchain's library only has the
// experimental one.
#pragma once

#if __has_include(<coroutine>) && !defined(BR_EXPERIMENTAL_COROUTINE)
#include <coroutine>
namespace eng::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace eng::coro
#else
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
#include <experimental/coroutine>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
namespace eng::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace eng::coro
#endif
