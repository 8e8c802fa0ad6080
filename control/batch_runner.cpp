/*
 * Runs one batch on a worker thread and sends what it reports to the runner's thread as queued
 * calls. A non-null thread_ marks a batch as running, from Start until Ended clears it. Only
 * cancelled_ is shared directly between the threads, so it is atomic.
 */
#include "control/batch_runner.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace veltrin {

namespace {

// Often enough for a progress bar that moves smoothly, seldom enough that 10,000
// small files do not flood the window with repaints.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

}  // namespace

void BatchRunner::Control::Advance() {
    ++done_;
    const auto now = std::chrono::steady_clock::now();
    // The last file passes whatever the interval, so the bar reaches its end.
    if (done_ < total_ && now - lastTold_ < kProgressInterval) return;
    lastTold_ = now;
    // Copied, because Control lives on the worker's stack and may be gone when the queued call
    // runs.
    const int done = done_, total = total_;
    QMetaObject::invokeMethod(
        &runner_, [runner = &runner_, done, total] { emit runner->progress(done, total); }, Qt::QueuedConnection);
}

void BatchRunner::Control::SetTotal(int total) {
    total_ = total;
    QMetaObject::invokeMethod(
        &runner_,
        [runner = &runner_, done = done_, total] {
            // Set on the runner's thread, where Total() can read it without a lock.
            runner->total_ = total;
            emit runner->progress(done, total);
        },
        Qt::QueuedConnection);
}

void BatchRunner::Control::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(&runner_, std::move(work), Qt::QueuedConnection);
}

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {}

// Blocks until the work returns. Calls still queued for this object, Ended among them, are
// dropped, so `finished` does not run.
BatchRunner::~BatchRunner() {
    if (!thread_) return;
    cancelled_ = true;
    thread_->wait();
    delete thread_;
}

bool BatchRunner::Start(int total, std::function<void(Control&)> work, std::function<void()> finished) {
    if (thread_) return false;
    cancelled_ = false;
    total_ = total;
    finished_ = std::move(finished);
    thread_ = QThread::create([this, total, work = std::move(work)] {
        Control control(*this, total);
        work(control);
    });
    // Queued behind everything the batch posted, so the end is told last.
    connect(thread_, &QThread::finished, this, &BatchRunner::Ended, Qt::QueuedConnection);
    emit runningChanged(true);
    emit progress(0, total);
    thread_->start();
    return true;
}

void BatchRunner::Cancel() {
    if (thread_) cancelled_ = true;
}

void BatchRunner::Ended() {
    // finished is emitted shortly before the thread has really ended, and a running QThread must
    // not be deleted.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    if (auto finished = std::exchange(finished_, {})) finished();
    emit runningChanged(false);
}

}  // namespace veltrin
