// ZB_SANITIZED is defined in a build under AddressSanitizer (gcc or clang), where tests
// that are slow or that cap the address space take a lighter path.
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#define ZB_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZB_SANITIZED 1
#endif
#endif
