#include "platform/BoundedCall.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvi::platform::bounded_call_detail {
namespace {

// One helper thread, owned by the thread itself: it runs a job, then waits in the pool for the
// next until kBoundedHelperIdle passed, and ends.
struct Helper {
    std::condition_variable woken;
    std::function<void()> job;
};

// The process's helpers that wait for a job. Allocated once and never destroyed, so a helper
// still in a call at exit touches nothing exit destroys.
struct Pool {
    std::mutex lock;
    std::vector<Helper*> idle;
};

Pool* g_pool = nullptr;
std::once_flag g_poolMade;

// A fork copies the pool but none of its threads: the child starts with a pool of its own, and
// the parent holds the lock across the fork so the copy is never taken half changed.
void lockForFork() { g_pool->lock.lock(); }
void unlockAfterFork() { g_pool->lock.unlock(); }
void freshPoolInChild() { g_pool = new Pool; }  // the copied one, still locked, is left as it is

Pool& pool() {
    std::call_once(g_poolMade, [] {
        g_pool = new Pool;
        ::pthread_atfork(lockForFork, unlockAfterFork, freshPoolInChild);
    });
    return *g_pool;
}

void serve(Helper* helper) {
    for (;;) {
        helper->job();
        helper->job = nullptr;  // what the job owned goes now, not when the next one comes
        Pool& shared = pool();
        std::unique_lock guard(shared.lock);
        shared.idle.push_back(helper);
        if (!helper->woken.wait_for(guard, kBoundedHelperIdle, [helper] { return static_cast<bool>(helper->job); })) {
            std::erase(shared.idle, helper);
            guard.unlock();
            delete helper;
            return;
        }
    }
}

}  // namespace

bool runOnHelper(std::function<void()> job) {
    Pool& shared = pool();
    {
        const std::lock_guard guard(shared.lock);
        if (!shared.idle.empty()) {
            Helper* helper = shared.idle.back();
            shared.idle.pop_back();
            helper->job = std::move(job);
            helper->woken.notify_one();
            return true;
        }
    }
    auto* helper = new Helper{{}, std::move(job)};
    try {
        std::thread(serve, helper).detach();
    } catch (const std::system_error&) {
        delete helper;
        return false;
    }
    return true;
}

}  // namespace sorvi::platform::bounded_call_detail
