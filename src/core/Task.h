#pragma once

#include "core/MainQueue.h"

#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace core {

// Sequential asynchronous flows for the main thread, written as C++20 coroutines.
//
// A `Task<T>` is a lazily started coroutine that yields a T. It runs on the main thread: it starts
// when it is awaited by another task, started by its owner (`start()`) or detached
// (`std::move(task).detach()`), and it runs until its first suspension right there. Work on other
// threads comes back through `awaitCallback`: the operation gets a `Completion<T>`, which any
// thread may call once, and the awaiting task resumes on `MainQueue::main()`, never on the thread
// that completed it. Failures travel as values (`core::Expected`); an exception that leaves a task
// ends the process.
//
// Ownership: an awaited task belongs to the awaiting one, a started task to the `Task` object that
// started it, a detached task to itself. When the operation a detached flow waits for can never
// complete (its `Completion` is dropped uncalled, or the queued resumption is thrown away), the
// whole detached flow is destroyed, so nothing leaks; its done callback is then not called.
//
// g++ 12 miscompiles aggregate temporaries inside a co_await expression: a lambda or a braced
// `Type { ... }` written as an argument there is copied bitwise and destroyed twice. Name such values
// first (`auto start = [...] { ... }; co_await core::awaitCallback<T>(std::move(start));`).
template <typename T = void> class Task;

template <typename T> class Completion;

namespace detail {

// The part of every task's promise that the plumbing needs without knowing T.
struct TaskPromiseBase {
    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }

    // The frame to resume when this task ends (the awaiting task), if any.
    std::coroutine_handle<> continuation;
    // The awaiting task's promise, to find the root of a flow.
    TaskPromiseBase* awaitedBy { nullptr };
    std::coroutine_handle<> self;
    bool detached { false };
    // Set while the awaiting task is still inside its await_suspend, starting this one.
    bool startingInline { false };
};

// Destroys the flow that `leaf` belongs to when its root is detached; an owned root stays with its
// owner, who destroys it together with the suspended frames.
inline void abandonFlow(TaskPromiseBase* leaf)
{
    if (!leaf)
        return;
    TaskPromiseBase* root = leaf;
    while (root->awaitedBy)
        root = root->awaitedBy;
    if (root->detached)
        root->self.destroy();
}

template <typename T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Shared between one suspended awaiter and the Completion handed to the operation.
template <typename T> struct ResumeCore {
    std::mutex mutex;
    std::coroutine_handle<> handle; // cleared when the awaiting frame goes away
    TaskPromiseBase* promise { nullptr };
    std::optional<Stored<T>> value;
    bool fired { false };
};

// One queued resumption (or abandonment). If the queue throws it away unrun, the flow is
// abandoned instead of leaking.
template <typename T> class ResumeJob {
public:
    ResumeJob(std::shared_ptr<ResumeCore<T>> core, bool abandon)
        : m_core(std::move(core))
        , m_abandon(abandon)
    {
    }
    ResumeJob(const ResumeJob&) = delete;
    ResumeJob& operator=(const ResumeJob&) = delete;
    ~ResumeJob()
    {
        if (!m_ran)
            finish(true);
    }

    void run()
    {
        m_ran = true;
        finish(m_abandon);
    }

    static void post(std::shared_ptr<ResumeCore<T>> core, bool abandon)
    {
        auto job = std::make_shared<ResumeJob>(std::move(core), abandon);
        if (MainQueue::hasMain())
            MainQueue::main().async([job] { job->run(); });
        // Without a main queue nothing can resume; the job's destructor abandons the flow.
    }

private:
    void finish(bool abandon)
    {
        std::coroutine_handle<> handle;
        TaskPromiseBase* promise;
        {
            std::lock_guard lock(m_core->mutex);
            handle = std::exchange(m_core->handle, nullptr);
            promise = m_core->promise;
        }
        if (!handle)
            return;
        if (abandon)
            abandonFlow(promise);
        else
            handle.resume();
    }

    std::shared_ptr<ResumeCore<T>> m_core;
    bool m_abandon;
    bool m_ran { false };
};

// Owned by the copies of one Completion; when the last copy goes without having been called,
// the awaiting flow is abandoned on the main queue.
template <typename T> struct CompletionSender {
    explicit CompletionSender(std::shared_ptr<ResumeCore<T>> c)
        : core(std::move(c))
    {
    }
    CompletionSender(const CompletionSender&) = delete;
    CompletionSender& operator=(const CompletionSender&) = delete;
    ~CompletionSender()
    {
        {
            std::lock_guard lock(core->mutex);
            if (core->fired)
                return;
            core->fired = true;
        }
        ResumeJob<T>::post(core, true);
    }

    void fire(Stored<T> value)
    {
        {
            std::lock_guard lock(core->mutex);
            if (core->fired)
                return;
            core->fired = true;
            core->value.emplace(std::move(value));
        }
        ResumeJob<T>::post(core, false);
    }

    std::shared_ptr<ResumeCore<T>> core;
};

template <typename T, typename Starter> class CallbackAwaiter {
public:
    explicit CallbackAwaiter(Starter starter)
        : m_starter(std::move(starter))
        , m_core(std::make_shared<ResumeCore<T>>())
    {
    }
    CallbackAwaiter(CallbackAwaiter&& other) noexcept = default;
    ~CallbackAwaiter()
    {
        if (!m_core)
            return;
        std::lock_guard lock(m_core->mutex);
        m_core->handle = nullptr;
    }

    bool await_ready() const noexcept { return false; }

    template <typename Promise> void await_suspend(std::coroutine_handle<Promise> awaiting)
    {
        {
            std::lock_guard lock(m_core->mutex);
            m_core->handle = awaiting;
            if constexpr (std::is_base_of_v<TaskPromiseBase, Promise>)
                m_core->promise = &awaiting.promise();
        }
        m_starter(Completion<T>(m_core));
    }

    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_core->value);
    }

private:
    Starter m_starter;
    std::shared_ptr<ResumeCore<T>> m_core;
};

template <typename T> struct TaskPromise;

template <typename T> struct DoneCallback {
    using type = std::function<void(T)>;
};
template <> struct DoneCallback<void> {
    using type = std::function<void()>;
};

// Awaiting a task: it starts right away on this thread. When it ends before its first suspension,
// the awaiting task just goes on (no resumption, so loops over tasks that finish at once do not
// grow the stack, with or without tail calls); otherwise its end resumes the awaiting task.
template <typename T> struct TaskAwaiter {
    std::coroutine_handle<TaskPromise<T>> task;
    bool await_ready() const noexcept { return false; }
    template <typename Promise> bool await_suspend(std::coroutine_handle<Promise> awaiting) noexcept
    {
        auto& promise = task.promise();
        promise.continuation = awaiting;
        if constexpr (std::is_base_of_v<TaskPromiseBase, Promise>)
            promise.awaitedBy = &awaiting.promise();
        promise.startingInline = true;
        task.resume();
        promise.startingInline = false;
        return !task.done();
    }
    T await_resume();
};

template <typename T> struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise<T>> finished) noexcept
    {
        auto& promise = finished.promise();
        if (promise.startingInline)
            return std::noop_coroutine();
        if (promise.continuation)
            return promise.continuation;
        if (promise.detached) {
            if (promise.onDone) {
                if constexpr (std::is_void_v<T>)
                    promise.onDone();
                else
                    promise.onDone(std::move(*promise.value));
            }
            finished.destroy();
        }
        return std::noop_coroutine();
    }
    void await_resume() const noexcept { }
};

template <typename T> struct TaskPromise : TaskPromiseBase {
    Task<T> get_return_object() noexcept;
    FinalAwaiter<T> final_suspend() noexcept { return {}; }
    template <typename U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }

    std::optional<T> value;
    std::function<void(T)> onDone;
};

template <> struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    FinalAwaiter<void> final_suspend() noexcept { return {}; }
    void return_void() noexcept { }

    std::function<void()> onDone;
};

} // namespace detail

// The single-shot, thread-safe callback that completes an `awaitCallback` operation. Copies share
// one slot: the first call wins, later calls do nothing. Dropping every copy uncalled abandons the
// waiting flow (see Task).
template <typename T> class Completion {
public:
    explicit Completion(std::shared_ptr<detail::ResumeCore<T>> core)
        : m_sender(std::make_shared<detail::CompletionSender<T>>(std::move(core)))
    {
    }

    template <typename U = T>
    requires(!std::is_void_v<U>) void operator()(U value) const { m_sender->fire(std::move(value)); }
    template <typename U = T>
    requires std::is_void_v<U>
    void operator()() const { m_sender->fire(std::monostate {}); }

private:
    std::shared_ptr<detail::CompletionSender<T>> m_sender;
};

// Suspends the calling task, hands `starter` a Completion<T> and resumes on the main queue with
// the value it is called with. `starter` runs inside the suspension, on the calling thread.
template <typename T, typename Starter> auto awaitCallback(Starter starter)
{
    return detail::CallbackAwaiter<T, Starter>(std::move(starter));
}

// Resumes the calling task after `seconds` of main-queue time.
inline auto sleepFor(double seconds)
{
    return awaitCallback<void>(
        [seconds](Completion<void> done) { MainQueue::main().asyncAfter(seconds, [done] { done(); }); });
}

template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle)
        : m_handle(handle)
    {
    }
    Task(Task&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr))
        , m_started(std::exchange(other.m_started, false))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
            m_started = std::exchange(other.m_started, false);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool isValid() const { return static_cast<bool>(m_handle); }
    // Runs the task on the calling (main) thread until its first suspension. Once only.
    void start()
    {
        assert(m_handle && !m_started);
        m_started = true;
        m_handle.resume();
    }
    bool isDone() const { return m_handle && m_handle.done(); }

    // The value of a finished task.
    template <typename U = T>
    requires(!std::is_void_v<U>) U& result()
    {
        assert(isDone());
        return *m_handle.promise().value;
    }

    // Hands the task to itself and starts it; it frees itself when it ends. `done`, if given, is
    // called with the result on the main thread right before that.
    using DoneCallback = typename detail::DoneCallback<T>::type;
    void detach(DoneCallback done = {}) &&
    {
        assert(m_handle && !m_started);
        auto handle = std::exchange(m_handle, nullptr);
        handle.promise().detached = true;
        handle.promise().onDone = std::move(done);
        handle.resume();
    }

    auto operator co_await() && noexcept
    {
        assert(m_handle && !m_started);
        m_started = true;
        return detail::TaskAwaiter<T> { m_handle };
    }

private:
    void reset()
    {
        if (m_handle)
            m_handle.destroy();
        m_handle = nullptr;
    }

    Handle m_handle;
    bool m_started { false };
};

namespace detail {

template <typename T> Task<T> TaskPromise<T>::get_return_object() noexcept
{
    self = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

template <typename T> T TaskAwaiter<T>::await_resume()
{
    if constexpr (!std::is_void_v<T>)
        return std::move(*task.promise().value);
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept
{
    self = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

} // namespace detail

} // namespace core
