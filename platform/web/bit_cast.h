// Emscripten's C++ library (libc++ 13) has <bit> without std::bit_cast; the
// compiler's builtin, which the library's own later versions use, gives it.
// The web build includes this header before every source.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {  // NOLINT(cert-dcl58-cpp): the library's own missing function, in its own place
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
