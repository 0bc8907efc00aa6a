// The stand-in host's mark for a function kept out of its callers, so that
// their common path keeps no registers for what it rarely does.
#pragma once

#if defined(__GNUC__)
#  define STANDIN_NOINLINE __attribute__((noinline))
#else
#  define STANDIN_NOINLINE
#endif
