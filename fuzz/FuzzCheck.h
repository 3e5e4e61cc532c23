#pragma once

// The check of the fuzz targets: a failed invariant stops the run as a
// finding, with the input saved by libFuzzer.

#include <cstdio>
#include <cstdlib>

#define QUORIX_FUZZ_CHECK(cond)                                                            \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
