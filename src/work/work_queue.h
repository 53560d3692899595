// A small pool of worker threads that run tasks in the order given, for the
// readers and writers that split their work into pieces and put the results
// back together in order. Submit, Post, Wait, RunOne and the futures that
// Submit returns may be used from one thread at a time (the pool's owner);
// the tasks run on the workers, and on the owner while it waits.
#ifndef SKYL_WORK_WORK_QUEUE_H_
#define SKYL_WORK_WORK_QUEUE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skyl::work {

class WorkQueue {
 public:
  // Starts up to workers threads. Threads that the system will not give are
  // done without: with none, Submit and Post run each task at once on the
  // caller.
  explicit WorkQueue(int workers);
  // Runs what was queued to its end, then stops the workers.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues task. Its future is ready when it has run, and gives back any
  // exception that it threw (std::bad_alloc among them). Where there is no
  // memory to queue it, it runs at once on the caller. Throws std::bad_alloc
  // only when the task cannot even be wrapped, and then it does not run.
  std::future<void> Submit(std::function<void()> task);

  // Queues task, which must not throw, with no future: for the owner that
  // tells its end itself (the ordered pipeline), at less cost. Throws
  // std::bad_alloc, and then task does not run.
  void Post(std::function<void()> task);

  // Waits until done is ready, running queued tasks on the calling thread
  // meanwhile, so that the pool's owner works rather than waits.
  void Wait(const std::future<void>& done);

  // Runs the oldest queued task on the calling thread, if there is one.
  // Returns whether there was.
  bool RunOne();

  int workers() const { return static_cast<int>(threads_.size()); }

 private:
  // One of the two: a task of Post, or one of Submit.
  struct Task {
    std::function<void()> Posted;
    std::packaged_task<void()> Submitted;
    void Run() {
      if (Posted) {
        Posted();
      } else {
        Submitted();
      }
    }
  };

  // A worker's own wake-up: the one that went idle last is woken first.
  struct Sleeper {
    std::condition_variable Ready;
    bool Woken = false;  // guarded by mutex_
  };

  // Moves task into the queue; throws std::bad_alloc with task left as it
  // was, so that the caller can still run it.
  void Queue(Task& task);
  void Work(Sleeper& me);

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::vector<Sleeper*> sleeping_;  // idle workers, the last to go idle at the back
  std::size_t waking_ = 0;          // workers woken that have not yet looked for a task
  std::vector<std::unique_ptr<Sleeper>> sleepers_;
  std::vector<std::thread> threads_;
};

}  // namespace skyl::work

#endif  // SKYL_WORK_WORK_QUEUE_H_
