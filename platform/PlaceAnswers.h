#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/PlaceAnswer.h"

namespace sorvi::platform {

// How long one item of a removal waits for its disk to answer before it is left in place: long
// enough for a slow share that still works, short enough that a person sees the rest go.
inline constexpr std::chrono::milliseconds kPlaceAnswerDeadline{3000};

// The one bound every removal road puts on the reads of a place on its way: before a road reads
// an item (its status, its identity, its folder) it asks `ask` for the item's path, which looks
// at the path (its final link not followed) as a bounded call (BoundedCall.h: a helper of the
// process's pool, so a large removal starts a few threads, not one per item) and waits at most
// the deadline; no thread to ask with answers NotAnswered. A road reads and removes an item
// only after its disk answered in time; one that did not stays, told with its cause
// (scan::ReceiptReason::DiskNotAnswering), and the road goes on with the next. So a share that stops answering holds up none of the others, and a late answer of the
// abandoned look removes nothing: the look only reads.
//
// What this guarantees and what it does not: an item is removed only after a look at it, made
// right before the road's own reads, answered within the deadline. A share that stops in the
// short time between that answer and the road's own calls on that same item can still hold the
// road in those calls (a removal already under way on a share that stops is that item's own
// work, which nothing may abandon half done); every item after it is asked again.
//
// Once a look waits past the deadline, the items on the same share (the deepest mount holding
// the path, as the mount table tells it; the item's folder for the root's) are answered
// NotAnswered at once while that look is still waiting, so a hundred items on one stopped share
// cost one deadline, not a hundred; once the look has come back the share is asked again.
// `stopRequested` (a cancel, a quit), asked every kPlaceAnswerStopSlice while a look waits
// (never for a disk that answers at once), ends the wait at once with Stopped. Thread-safe: the
// threads of one removal may share one.
class PlaceAnswers {
public:
    explicit PlaceAnswers(std::chrono::milliseconds deadline = kPlaceAnswerDeadline,
                          std::function<bool()> stopRequested = {});

    // Whether the disk of `path` answers a look at it in time. An empty path answers at once.
    [[nodiscard]] PlaceAnswer ask(std::string_view path) const;

private:
    struct Waiting;
    std::chrono::milliseconds m_deadline;
    std::function<bool()> m_stopRequested;
    std::shared_ptr<Waiting> m_waiting;
};

}  // namespace sorvi::platform
