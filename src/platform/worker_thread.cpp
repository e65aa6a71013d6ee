/*
 * Runs a derived class's Run on one std::thread, with running_ as the flag the body checks,
 * stopEvent_ as its wake-up and alive_ telling whether the body has returned. Start, Stop and the
 * reaping join all take lock_, so a thread is joined only once and a new one starts only after the
 * old one is reaped.
 */
#include "platform/worker_thread.h"

#include <cerrno>
#include <chrono>
#include <system_error>

namespace orvane::platform {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::JoinEnded() {
  // A thread whose body has returned is forgotten; the join only reaps it.
  if (thread_.joinable() && !alive_.load()) thread_.join();
}

uint32_t WorkerThread::Start(int /*priority*/) {
  std::lock_guard<std::mutex> g(lock_);
  running_.store(1);
  JoinEnded();
  // A body that has not yet returned keeps its thread, so Start returns 0, although running_ has
  // already been set to 1.
  if (thread_.joinable()) return 0;
  stopEvent_.Reset();
  // alive_ is raised before the thread exists, so HasThread and WaitEnd see it at once.
  alive_.store(true);
  try {
    thread_ = std::thread([this] {
      Run();
      running_.store(0);
      alive_.store(false);
    });
  } catch (const std::system_error& e) {
    alive_.store(false);
    return 0x80070000u | static_cast<uint32_t>(e.code().value() & 0xFFFF);
  }
  return 1;
}

int WorkerThread::Stop() {
  stopEvent_.Set();
  std::lock_guard<std::mutex> g(lock_);
  // A join from the worker itself would deadlock, so a Stop called within Run only signals the
  // event.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return 1;
}

bool WorkerThread::WaitEnd(uint32_t limitMs) {
  running_.store(0);
  const auto start = std::chrono::steady_clock::now();
  while (alive_.load()) {
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard<std::mutex> g(lock_);
  JoinEnded();
  return true;
}

}  // namespace orvane::platform
