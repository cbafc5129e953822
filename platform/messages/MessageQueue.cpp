/*
 * Keeps one queue for the process behind a mutex, with a counter of posts beside it. A post
 * appends, raises the counter, then wakes both the condition variable and the installed event
 * source. A peek first lets that source post its pending events, then scans from the oldest
 * message. A wait compares the counter with its value at the last peek, so messages already looked
 * at and left queued do not end it.
 */
#include "platform/messages/MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace korali::platform {
namespace {

// Never destroyed: threads that read input or sound may still post while the program exits.
std::mutex& queueMutex = *new std::mutex;
std::condition_variable& queueChanged = *new std::condition_variable;
std::deque<Message>& queue = *new std::deque<Message>;
std::uint64_t generation = 0;      // counts posts; guarded by queueMutex
std::uint64_t seenGeneration = 0;  // generation at the last peek (main thread)
std::atomic<const EventSource*> eventSource{nullptr};

bool matches(const Message& m, WindowHandle filter) {
  return filter == 0 || m.window == filter || m.message == kWmQuit;
}

}  // namespace

void setEventSource(const EventSource* source) { eventSource.store(source); }

void postMessage(const Message& message) {
  {
    std::lock_guard lock(queueMutex);
    queue.push_back(message);
    ++generation;
  }
  // Both wake-ups run with the mutex free, so the woken thread can take it at once.
  queueChanged.notify_all();
  if (const EventSource* source = eventSource.load()) source->wake();
}

void postQuitMessage(int exitCode) {
  postMessage(Message{0, kWmQuit, static_cast<std::uintptr_t>(exitCode), 0});
}

bool peekMessage(Message& out, WindowHandle filter, bool remove) {
  // Polled before locking: poll posts through postMessage, which takes the same non-recursive
  // mutex.
  if (const EventSource* source = eventSource.load()) source->poll();
  std::lock_guard lock(queueMutex);
  seenGeneration = generation;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!matches(*it, filter)) continue;
    out = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

void waitMessage() {
  for (;;) {
    const EventSource* source = eventSource.load();
    if (source) source->poll();
    std::unique_lock lock(queueMutex);
    if (generation != seenGeneration) break;
    if (source) {
      // Other threads can post during the wait only with the mutex free; a post slipping in before
      // the wait is seen by the counter on the next round.
      lock.unlock();
      source->wait(100);
    } else {
      queueChanged.wait(lock, [] { return generation != seenGeneration; });
    }
  }
  std::lock_guard lock(queueMutex);
  seenGeneration = generation;
}

void clearMessages() {
  std::lock_guard lock(queueMutex);
  queue.clear();
  seenGeneration = generation;
}

}  // namespace korali::platform
