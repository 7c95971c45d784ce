#pragma once
// C++20 coroutines, also where the standard library keeps them under <experimental/coroutine>
// (libc++ 13 of the browser build): its names are brought into std, where the rest of the
// code looks for them. clang 14 finds the experimental traits by itself.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
