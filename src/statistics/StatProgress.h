#pragma once

#include <atomic>

// What long statistics work shares with the window that waits for it: how far
// it got, and whether the user asked it to stop.
struct StatProgress
{
    std::atomic<long long> done{0};
    std::atomic<long long> total{0}; // 0 while unknown
    std::atomic<bool> cancelled{false};
};
