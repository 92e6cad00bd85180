#include "platform/PlaceAnswers.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Paths.h"
#include "platform/VolumeCapacitySource.h"

namespace sorvi::platform {

namespace place_answers_detail {

// One helper thread that looks at paths for the waiting threads, one look at a time. A helper
// is kept for the next look once it answered; one whose look waits past the deadline is let go:
// it ends by itself when that look comes back (`quit`), and touches nothing but this object,
// which it owns with the waiter. A removal of ten thousand items so starts a handful of threads,
// not twenty thousand.
struct Helper {
    std::mutex lock;
    std::condition_variable changed;
    std::string path;
    bool hasWork = false;
    bool quit = false;
    // Set when the look in hand came back; shared with the note of a place that waits on it.
    std::shared_ptr<std::atomic<bool>> back;

    static void run(const std::shared_ptr<Helper>& self) {
        std::unique_lock guard(self->lock);
        for (;;) {
            self->changed.wait(guard, [&] { return self->hasWork || self->quit; });
            if (!self->hasWork) return;
            const std::string path = self->path;
            const std::shared_ptr<std::atomic<bool>> back = self->back;
            guard.unlock();
            struct stat status {};
            while (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == EINTR) {
            }
            back->store(true);
            guard.lock();
            self->hasWork = false;
            self->changed.notify_all();
            if (self->quit) return;
        }
    }
};

}  // namespace place_answers_detail

namespace {

using place_answers_detail::Helper;

// The place a look at `path` that did not come back waits on: the deepest mount holding it (the
// share), as the mount table tells it without asking any disk; its folder when that is the
// root's or the table cannot be read (the path itself for a path right below the root).
std::string waitingPlace(const std::string& path) {
    std::string place;
    if (auto table = readMountInfo()) {
        for (const MountInfoEntry& entry : table->entries) {
            if (entry.mountPoint.size() > place.size() && isWithin(path, entry.mountPoint)) place = entry.mountPoint;
        }
    }
    if (!place.empty() && place != "/") return place;
    std::string folder = parentPath(path);
    return folder.empty() || folder == "/" ? path : folder;
}

}  // namespace

// The idle helpers, and the places whose look is still waiting on its disk, each with the flag
// its helper sets when the look comes back.
struct PlaceAnswers::Waiting {
    std::mutex lock;
    std::vector<std::shared_ptr<Helper>> idle;
    std::vector<std::pair<std::string, std::shared_ptr<std::atomic<bool>>>> places;

    ~Waiting() {
        for (const auto& helper : idle) {
            const std::lock_guard guard(helper->lock);
            helper->quit = true;
            helper->changed.notify_all();
        }
    }
};

PlaceAnswers::PlaceAnswers(std::chrono::milliseconds deadline, std::function<bool()> stopRequested)
    : m_deadline(deadline), m_stopRequested(std::move(stopRequested)), m_waiting(std::make_shared<Waiting>()) {}

PlaceAnswer PlaceAnswers::ask(std::string_view path) const {
    if (path.empty()) return PlaceAnswer::Answered;
    std::string owned(path);
    std::shared_ptr<Helper> helper;
    {
        const std::lock_guard guard(m_waiting->lock);
        auto& places = m_waiting->places;
        places.erase(std::remove_if(places.begin(), places.end(), [](const auto& one) { return one.second->load(); }),
                     places.end());
        for (const auto& place : places) {
            if (isWithin(owned, place.first)) return PlaceAnswer::NotAnswered;
        }
        if (!m_waiting->idle.empty()) {
            helper = std::move(m_waiting->idle.back());
            m_waiting->idle.pop_back();
        }
    }
    if (!helper) {
        helper = std::make_shared<Helper>();
        try {
            std::thread([helper] { Helper::run(helper); }).detach();
        } catch (const std::system_error&) {
            // No thread to ask with: nothing is read, so nothing of the item is taken.
            return PlaceAnswer::NotAnswered;
        }
    }
    auto back = std::make_shared<std::atomic<bool>>(false);
    std::unique_lock guard(helper->lock);
    helper->path = owned;
    helper->back = back;
    helper->hasWork = true;
    helper->changed.notify_all();
    const auto until = std::chrono::steady_clock::now() + m_deadline;
    PlaceAnswer answer = PlaceAnswer::Answered;
    // A disk that answers at once is never kept waiting for the stop's answer: the stop is asked
    // only while a look waits.
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto slice = std::min<std::chrono::steady_clock::duration>(std::max(until - now, {}), kPlaceAnswerStopSlice);
        if (helper->changed.wait_for(guard, slice, [&] { return !helper->hasWork; })) break;
        if (m_stopRequested && m_stopRequested()) {
            answer = PlaceAnswer::Stopped;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            answer = PlaceAnswer::NotAnswered;
            break;
        }
    }
    if (answer == PlaceAnswer::Answered) {
        guard.unlock();
        const std::lock_guard pool(m_waiting->lock);
        m_waiting->idle.push_back(std::move(helper));
        return answer;
    }
    // Let go: the helper ends once its look comes back.
    helper->quit = true;
    guard.unlock();
    if (answer == PlaceAnswer::NotAnswered && !back->load()) {
        std::string place = waitingPlace(owned);
        const std::lock_guard pool(m_waiting->lock);
        m_waiting->places.emplace_back(std::move(place), std::move(back));
    }
    return answer;
}

}  // namespace sorvi::platform
