// Runs one piece of work over [0, n) on several threads at once, for the few
// large batches a frame may bring (thousands of new blocks at once).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace Engine {

// Splits [0, n) into up to eight contiguous ranges of at least `least` items
// and calls f(from, to) for each: the first on this thread, the others on
// threads of their own. Returns once every range is done. f must write only
// what its own range owns and read only what nothing changes meanwhile. When
// no more threads can be had, this thread takes the rest.
template <class F>
void ParallelRanges(std::size_t n, std::size_t least, F&& f) {
  constexpr unsigned kMostThreads = 8;
  const std::size_t wanted = least == 0 ? kMostThreads : n / least;
  const auto threads = static_cast<unsigned>(std::clamp<std::size_t>(
      std::min<std::size_t>(wanted, std::max(1u, std::thread::hardware_concurrency())), 1, kMostThreads));
  const std::size_t share = (n + threads - 1) / std::max(1u, threads);
  std::vector<std::thread> helpers;
  std::size_t handedOut = std::min(n, share);
  for (unsigned t = 1; t < threads && handedOut < n; ++t) {
    const std::size_t to = std::min(n, handedOut + share);
    try {
      helpers.emplace_back([&f, from = handedOut, to] { f(from, to); });
    } catch (const std::system_error&) {
      break;
    }
    handedOut = to;
  }
  if (n > 0) f(std::size_t(0), std::min(n, share));
  if (handedOut < n) f(handedOut, n);
  for (std::thread& h : helpers) h.join();
}

// As ParallelRanges, with as many threads, but the work goes out in ranges of
// `chunk` items (the last may be shorter), each to whichever thread is free
// next: on a busy machine a thread that is held back holds the others back by
// one range at most, not by a share of the whole. f(from, to) is called once
// per range, in no particular order.
template <class F>
void ParallelChunks(std::size_t n, std::size_t chunk, std::size_t least, F&& f) {
  chunk = std::max<std::size_t>(chunk, 1);
  const std::size_t chunks = (n + chunk - 1) / chunk;
  std::atomic<std::size_t> next{0};
  const auto work = [&](std::size_t, std::size_t) {
    for (std::size_t c = next.fetch_add(1, std::memory_order_relaxed); c < chunks;
         c = next.fetch_add(1, std::memory_order_relaxed))
      f(c * chunk, std::min(n, (c + 1) * chunk));
  };
  // One call of `work` per thread ParallelRanges would start.
  const std::size_t threads = std::min<std::size_t>(
      chunks, std::clamp<std::size_t>(least == 0 ? 8 : n / std::max<std::size_t>(least, 1), 1, 8));
  ParallelRanges(threads, 1, work);
}

}  // namespace Engine
