#include "platform/PlaceAnswers.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BoundedCall.h"
#include "platform/Paths.h"
#include "platform/VolumeCapacitySource.h"

namespace sorvi::platform {

namespace {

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

// The places whose look is still waiting on its disk, each with the flag its look sets when it
// comes back.
struct PlaceAnswers::Waiting {
    std::mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<std::atomic<bool>>>> places;
};

PlaceAnswers::PlaceAnswers(std::chrono::milliseconds deadline, std::function<bool()> stopRequested)
    : m_deadline(deadline), m_stopRequested(std::move(stopRequested)), m_waiting(std::make_shared<Waiting>()) {}

PlaceAnswer PlaceAnswers::ask(std::string_view path) const {
    if (path.empty()) return PlaceAnswer::Answered;
    std::string owned(path);
    {
        const std::lock_guard guard(m_waiting->lock);
        auto& places = m_waiting->places;
        std::erase_if(places, [](const auto& one) { return one.second->load(); });
        for (const auto& place : places) {
            if (isWithin(owned, place.first)) return PlaceAnswer::NotAnswered;
        }
    }
    auto back = std::make_shared<std::atomic<bool>>(false);
    BoundedAnswer<bool> look = startBounded([owned, back] {
        struct stat status {};
        while (::fstatat(AT_FDCWD, owned.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == EINTR) {
        }
        back->store(true);
        return true;
    });
    // No thread to ask with: nothing is read, so nothing of the item is taken.
    if (!look.started()) return PlaceAnswer::NotAnswered;
    switch (look.by(std::chrono::steady_clock::now() + m_deadline, m_stopRequested, kPlaceAnswerStopSlice)) {
    case BoundedWait::Answered:
        return PlaceAnswer::Answered;
    case BoundedWait::Stopped:
        return PlaceAnswer::Stopped;
    case BoundedWait::NotAnswered:
        break;
    }
    if (!back->load()) {
        std::string place = waitingPlace(owned);
        const std::lock_guard guard(m_waiting->lock);
        m_waiting->places.emplace_back(std::move(place), std::move(back));
    }
    return PlaceAnswer::NotAnswered;
}

}  // namespace sorvi::platform
