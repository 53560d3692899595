// Allocations that fail on demand, for the out-of-memory tests: linked into a
// test program, this replaces every form of the global operator new and
// operator delete for the whole program. Once armed, the n-th allocation from
// then on fails (transient), or it and every one after it (persistent), as a
// full heap would fail it: the new-handler, if any, is called first, then the
// throwing forms throw std::bad_alloc and the nothrow forms return null.
// Allocations are counted on every thread; arm and disarm from one thread at
// a time.
//
// ThreadSanitizer's runtime replaces operator new itself, so a build under it
// defines SKYL_NO_ALLOCATION_SEAMS: the replacement is left out, nothing can
// be made to fail, and the tests that need it skip (kAllocationsCanFail).
#ifndef SKYL_TESTING_FAILING_ALLOCATIONS_H_
#define SKYL_TESTING_FAILING_ALLOCATIONS_H_

#if !defined(SKYL_NO_ALLOCATION_SEAMS)
#if defined(__SANITIZE_THREAD__)
#error "under ThreadSanitizer, build with SKYL_NO_ALLOCATION_SEAMS"
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#error "under ThreadSanitizer, build with SKYL_NO_ALLOCATION_SEAMS"
#endif
#endif
#endif

namespace skyl::testing {

#if defined(SKYL_NO_ALLOCATION_SEAMS)
inline constexpr bool kAllocationsCanFail = false;
#else
inline constexpr bool kAllocationsCanFail = true;
#endif

struct AllocationFailure {
  long Nth = 1;              // which allocation from now fails, from 1
  bool Persistent = false;   // and every one after it
  bool NothrowOnly = false;  // count and fail only new (std::nothrow)
};

// Arms the failure, replacing one armed before.
void FailAllocations(const AllocationFailure& failure);
// Every allocation succeeds again, as far as the heap allows.
void StopFailingAllocations();
// Whether an allocation has failed since the failure was armed.
bool AllocationFailureReached();

// Arms a failure for the life of the object.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(const AllocationFailure& failure) { FailAllocations(failure); }
  ~ScopedAllocationFailure() { StopFailingAllocations(); }
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

// Blocks handed out and given back since the program started, all zero
// without the seam.
struct AllocationCounts {
  long long Blocks = 0;         // allocations that succeeded, of every form
  long long NothrowArrays = 0;  // of them, new (std::nothrow) T[n]
  long long Releases = 0;       // blocks given back, of every form
  long long ArrayReleases = 0;  // of them, delete[]
};
AllocationCounts CountedAllocations();

}  // namespace skyl::testing

#endif  // SKYL_TESTING_FAILING_ALLOCATIONS_H_
