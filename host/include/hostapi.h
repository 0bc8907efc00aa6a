// Linkage of the host's core library. Everything the host library offers to
// plug-ins and to the command-line host is marked HOSTAPI.
#pragma once

#if defined(_WIN32)
#  if defined(VANTREL_HOST_BUILD)
#    define HOSTAPI __declspec(dllexport)
#  else
#    define HOSTAPI __declspec(dllimport)
#  endif
#else
#  define HOSTAPI __attribute__((visibility("default")))
#endif
