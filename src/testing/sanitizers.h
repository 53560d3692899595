// For tests: whether this build runs under a sanitizer whose own memory
// changes what a memory limit or a memory measurement means.
#ifndef SKYL_TESTING_SANITIZERS_H_
#define SKYL_TESTING_SANITIZERS_H_

namespace skyl::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

// AddressSanitizer and ThreadSanitizer map terabytes of shadow memory: no
// address-space limit leaves them room, and their own memory is counted in
// a run's peak.
inline constexpr bool kUnderShadowingSanitizer = kUnderAddressSanitizer || kUnderThreadSanitizer;

}  // namespace skyl::testing

#endif  // SKYL_TESTING_SANITIZERS_H_
