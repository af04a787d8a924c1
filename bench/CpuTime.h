#pragma once
// The program's own processor time so far, as the benchmarks that measure a running window take it.

#include <sys/resource.h>

namespace bench {

struct TCpu {
    double User = 0;
    double System = 0;  // mostly the port's reads and waits at 9600 baud
};

inline TCpu CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

}  // namespace bench
