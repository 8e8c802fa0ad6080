// Long work beside the event loop: one batch at a time on a worker thread, with its
// progress, a way to stop it after the file in hand, and its results handed to the
// window's thread in the order they were made.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace veltrin {

class BatchRunner : public QObject {
    Q_OBJECT

public:
    // What a batch sees of its runner, on the worker thread.
    class Control {
    public:
        // Whether the batch is to stop after the file in hand.
        bool Cancelled() const { return runner_.cancelled_.load(); }
        // One more file done; the window hears of it at most every 50 ms, and at the end.
        void Advance();
        // Runs `work` on the window's thread, after what was posted before and before
        // the batch's end is told.
        void Post(std::function<void()> work);
        // The cancel flag itself, for waits that must end when the batch stops.
        const std::atomic<bool>& CancelFlag() const { return runner_.cancelled_; }
        // The number of files, once the batch knows it (opening folders lists them first).
        void SetTotal(int total);

    private:
        friend class BatchRunner;
        explicit Control(BatchRunner& runner, int total) : runner_(runner), total_(total) {}

        BatchRunner& runner_;
        int total_;
        int done_ = 0;
        std::chrono::steady_clock::time_point lastTold_{};
    };

    explicit BatchRunner(QObject* parent = nullptr);
    // Stops a running batch after the file in hand and waits for it.
    ~BatchRunner() override;

    // Starts `work` on the worker thread with `total` files to do; `finished` then runs
    // on the window's thread once everything the batch posted has run. False, with
    // nothing started, while another batch runs.
    bool Start(int total, std::function<void(Control&)> work, std::function<void()> finished = {});
    // Asks the running batch to stop after the file in hand.
    void Cancel();
    bool Running() const { return thread_ != nullptr; }
    int Total() const { return total_; }

signals:
    void runningChanged(bool running);
    // done of total files; the first with done 0 as the batch starts.
    void progress(int done, int total);

private:
    void Ended();

    QThread* thread_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::function<void()> finished_;
    int total_ = 0;
};

}  // namespace veltrin
