// Loaded with LD_PRELOAD into a program on an X server: the first picture the program sends
// (Qt's backing store puts its image through MIT-SHM, or without it as a plain image) ends the
// program at once, after printing "first paint <ms>" on standard error: the time since
// KOVRIDA_BENCH_START, nanoseconds since the epoch taken just before the program was started.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

[[noreturn]] void firstPaint()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* start = std::getenv("KOVRIDA_BENCH_START");
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec - (start ? std::atoll(start) : 0);
    std::fprintf(stderr, "first paint %.1f\n", ns / 1e6);
    std::fflush(stderr);
    _exit(0);
}

} // namespace

// Both stand in for libxcb's functions of these names; their arguments do not matter, as neither
// returns.
extern "C" void xcb_shm_put_image()
{
    firstPaint();
}

extern "C" void xcb_image_put()
{
    firstPaint();
}
