// Whether this build runs under AddressSanitizer. The tests are built with
// the tools' flags, so this holds for the tools too; their runtime reserves
// terabytes of address space and makes system calls of its own.
#pragma once

namespace tooltest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tooltest
