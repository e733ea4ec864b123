// std::thread, std::mutex and std::condition_variable for the stand-in
// host's Windows build (included by the host sources that use threads).
// The module is built with the win32-threads flavour of the compiler, whose
// runtime lacks them (the module neither makes threads nor takes locks);
// the host's render bands need just this much.  Built on the system's own
// locks and threads (host/platform/win32/thread_shim.cpp).  That runtime
// declares a std::thread that cannot start a thread, so the name `thread`
// is taken over by this one once the standard headers that use it are in.
#pragma once

#if defined(_WIN32) && defined(__cplusplus)
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#if !defined(_GLIBCXX_HAS_GTHREADS)
namespace std {

class mutex {
 public:
  mutex() noexcept = default;
  mutex(const mutex &) = delete;
  mutex &operator=(const mutex &) = delete;
  void lock();
  bool try_lock();
  void unlock();
  void *native_handle() { return &lock_; }

 private:
  void *lock_ = nullptr;  // an SRWLOCK, initialised as all zero
};

enum class cv_status { no_timeout, timeout };

class condition_variable {
 public:
  condition_variable() noexcept = default;
  condition_variable(const condition_variable &) = delete;
  condition_variable &operator=(const condition_variable &) = delete;
  void notify_one() noexcept;
  void notify_all() noexcept;
  void wait(unique_lock<mutex> &lock) { wait_ms(lock, ~0ul); }
  template <class Predicate>
  void wait(unique_lock<mutex> &lock, Predicate ready) {
    while (!ready()) wait(lock);
  }
  template <class Rep, class Period>
  cv_status wait_for(unique_lock<mutex> &lock, const chrono::duration<Rep, Period> &time) {
    const auto ms = chrono::duration_cast<chrono::milliseconds>(time).count();
    return wait_ms(lock, ms < 0 ? 0ul : static_cast<unsigned long>(ms)) ? cv_status::no_timeout
                                                                        : cv_status::timeout;
  }

 private:
  bool wait_ms(unique_lock<mutex> &lock, unsigned long ms);
  void *cv_ = nullptr;  // a CONDITION_VARIABLE, initialised as all zero
};

class osmira_host_thread {
 public:
  osmira_host_thread() noexcept = default;
  template <
      class F, class... Args,
      class = enable_if_t<!is_same<remove_cv_t<remove_reference_t<F>>, osmira_host_thread>::value>>
  explicit osmira_host_thread(F &&f, Args &&...args) {
    using Call = tuple<decay_t<F>, decay_t<Args>...>;
    Call *call = new Call(std::forward<F>(f), std::forward<Args>(args)...);
    try {
      start(&run<Call>, call);
    } catch (...) {
      delete call;
      throw;
    }
  }
  osmira_host_thread(const osmira_host_thread &) = delete;
  osmira_host_thread &operator=(const osmira_host_thread &) = delete;
  osmira_host_thread(osmira_host_thread &&other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  osmira_host_thread &operator=(osmira_host_thread &&other) noexcept {
    if (joinable()) std::terminate();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    return *this;
  }
  ~osmira_host_thread() {
    if (joinable()) std::terminate();
  }
  bool joinable() const noexcept { return handle_ != nullptr; }
  void join();
  static unsigned hardware_concurrency() noexcept;

 private:
  template <class Call>
  static void run(void *data) {
    Call *call = static_cast<Call *>(data);
    std::apply([](auto &&fn, auto &&...args) { fn(std::move(args)...); }, std::move(*call));
    delete call;
  }
  // Starts run(data) on a new thread; throws system_error when it cannot.
  void start(void (*run)(void *), void *data);
  void *handle_ = nullptr;
};

}  // namespace std
#define thread osmira_host_thread
#endif
#endif
