#pragma once

// KORAL_LEAK_CHECKS is defined when the build runs under the address sanitizer's leak checker,
// so that platform layers can keep third-party leaks out of its report.
#if defined(__SANITIZE_ADDRESS__)
#define KORAL_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORAL_LEAK_CHECKS 1
#endif
#endif
