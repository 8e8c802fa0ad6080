// Work on many items spread over all cores, each result handed on in the items' order.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veltrin {

// Runs work(i) for i from 0 to count - 1 on as many threads as the machine has cores,
// and calls deliver(i, result) on the calling thread in the order of i, each as soon as
// it and all before it are done. Once `stop` returns true no further item is begun;
// the items begun are still delivered.
template <class Result>
void InOrder(std::size_t count, const std::function<Result(std::size_t)>& work,
             const std::function<void(std::size_t, Result)>& deliver, const std::function<bool()>& stop) {
    std::vector<std::optional<Result>> results(count);
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::size_t begun = 0;  // under the mutex: items taken by a worker

    const auto worker = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                std::lock_guard lock(mutex);
                if (stopped.load() || next.load() >= count) return;
                i = next++;
                begun = std::max(begun, i + 1);
            }
            Result result = work(i);
            {
                std::lock_guard lock(mutex);
                results[i] = std::move(result);
            }
            done.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::min<std::size_t>(cores, count); ++t) workers.emplace_back(worker);

    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return results[i].has_value() || (stopped.load() && i >= begun); });
        if (!results[i]) break;
        Result result = std::move(*results[i]);
        results[i].reset();
        lock.unlock();
        deliver(i, std::move(result));
        if (!stopped.load() && stop()) {
            std::lock_guard stopping(mutex);
            stopped = true;
        }
    }
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    for (std::thread& t : workers) t.join();
}

}  // namespace veltrin
