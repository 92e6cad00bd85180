/*
 * Drives the sidebar's drag state machine through whole press sequences against a hand-moved
 * clock, so each time limit can be checked to the millisecond without sleeping. A test feeds press
 * events and plugin lists in, steps the clock and calls advance(), then reads the machine's state,
 * its drag and the orders and haptics its callbacks recorded. The usual path is idle, waiting to
 * lift, lifted, settling and idle again; tests leave it early through a release, a movement or an
 * install. The fixture tests start from the same four rows, and the last test calls the
 * settled-top calculation without a machine.
 */
#include "app/window/rules/SidebarDragMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvi::window {
namespace {

using namespace std::chrono_literals;
using State = SidebarDragMachine::State;
using Ids = std::vector<std::string>;

class FakeSidebarClock : public SidebarClock {
public:
    // Time stands still between steps, so events sent in a row carry the same instant and
    // deadlines can be compared for equality.
    [[nodiscard]] Instant now() const override { return m_now; }
    void step(std::chrono::milliseconds by) { m_now += by; }

private:
    Instant m_now{};
};

// Four rows 42 high, 4 apart, starting at y = 0: tops 0, 46, 92, 138; middles 21, 67, 113, 159.
RowFrameMap fourRows(const Ids& ids) {
    RowFrameMap frames;
    double y = 0;
    for (const auto& id : ids) {
        // The step of 46 is the height 42 plus the gap 4; expected tops and middles in the tests
        // rest on it.
        frames[id] = RowFrame{12, y, 176, 42};
        y += 46;
    }
    return frames;
}

// Holds one machine already given its plugins and row frames, with callbacks that append to
// vectors, so a test can check both what was reported and how often.
class SidebarDragMachineTest : public ::testing::Test {
protected:
    SidebarDragMachineTest()
        : machine(clock, {[this](const Ids& order) { reports.push_back(order); },
                          [this](SidebarHaptic haptic) { haptics.push_back(haptic); }, {}}) {
        // The first list counts as the starting state, not as an install:
        // NewlyInstalledPluginsPopFor350ms later finds only its own additions in justInstalled().
        machine.setPlugins(ids);
        machine.setRowFrames(fourRows(ids));
    }

    // Moves time forward and runs what falls due, as the owner's timer would.
    void wait(std::chrono::milliseconds by) {
        // Stepping the clock alone changes nothing in the machine; the state moves on when
        // advance() is called. A long wait is one jump with one advance(), so wait(1s) after a
        // drop passes both the 220 ms and the 300 ms limits at once.
        clock.step(by);
        machine.advance();
    }
    void press(const std::string& id, double dy = 0, double dx = 0) {
        // Before a lift the press starts at 21, half of a row's 42, whichever row it is. Once a
        // drag exists the start is 0, so for "clean", whose top is 0, dy is directly the copy's
        // new top: press("clean", 70) puts it at 70 with its centre at 91.
        const double startY = machine.drag() ? 0 : 21;
        machine.pressChanged(id, PressEvent{startY + dy, startY, dx, dy});
    }
    // Press-and-hold on a row until it lifts.
    void lift(const std::string& id) {
        press(id);
        wait(300ms);
        // A failed ASSERT here returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_EQ(machine.state(), State::Lifted);
    }

    // Members are built in this order, so the machine stays last: its constructor takes the clock,
    // and its callbacks write to the two vectors, which must outlive it.
    Ids ids{"clean", "analyze", "purge", "duplicates"};
    FakeSidebarClock clock;
    std::vector<Ids> reports;
    std::vector<SidebarHaptic> haptics;
    SidebarDragMachine machine;
};

// The movement sent at 299 ms must neither cancel the lift nor restart its time: one more
// millisecond still completes the original 300.
TEST_F(SidebarDragMachineTest, PressHeldWithoutMovingLiftsAfterThreeTenthsOfASecond) {
    press("analyze");
    EXPECT_EQ(machine.state(), State::WaitingToLift);
    ASSERT_TRUE(machine.nextDeadline());
    EXPECT_EQ(*machine.nextDeadline(), clock.now() + 300ms);
    wait(299ms);
    EXPECT_EQ(machine.state(), State::WaitingToLift);
    press("analyze", 4, 4);  // 5.66 points: still within the tolerance
    wait(1ms);
    ASSERT_EQ(machine.state(), State::Lifted);
    EXPECT_EQ(machine.drag()->id, "analyze");
    EXPECT_EQ(machine.drag()->order, ids);
    EXPECT_EQ(machine.drag()->top, 46);
    EXPECT_TRUE(machine.suppressSelection());
    EXPECT_EQ(haptics, std::vector{SidebarHaptic::Generic});
}

// The wait of a second goes well past the moment the lift was due, which shows that the release
// dropped the deadline rather than leaving it to fire later.
TEST_F(SidebarDragMachineTest, ReleaseBeforeTheLiftStaysAClick) {
    press("analyze");
    wait(200ms);
    machine.pressEnded();
    EXPECT_EQ(machine.state(), State::Idle);
    wait(1s);
    EXPECT_FALSE(machine.drag());
    EXPECT_FALSE(machine.suppressSelection());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(haptics.empty());
    EXPECT_FALSE(machine.nextDeadline());
}

// The state is kept until pressEnded(), so returning to the start point does not bring the lift
// back within the same press.
TEST_F(SidebarDragMachineTest, MovingMoreThanSixPointsBeforeTheLiftPreventsItForTheWholePress) {
    press("analyze");
    press("analyze", 6.5);
    EXPECT_EQ(machine.state(), State::MovedBeforeLift);
    EXPECT_FALSE(machine.nextDeadline());
    press("analyze", 0);  // back where it started, resting
    wait(1s);
    EXPECT_EQ(machine.state(), State::MovedBeforeLift);
    EXPECT_FALSE(machine.suppressSelection());
    machine.pressEnded();
    EXPECT_EQ(machine.state(), State::Idle);
    press("analyze");  // the next press may lift again
    EXPECT_EQ(machine.state(), State::WaitingToLift);
}

// The limit itself still counts as resting; only a distance above 6 turns the press into a move.
TEST_F(SidebarDragMachineTest, ExactlySixPointsIsNotAMove) {
    press("analyze");
    press("analyze", 6);
    EXPECT_EQ(machine.state(), State::WaitingToLift);
}

// The two conditions are tested apart: first one plugin whose frame was supplied, then four
// plugins with no frames. In both cases the deadline passes without a drag, and clicks stay
// enabled.
TEST_F(SidebarDragMachineTest, LiftNeedsTwoPluginsAndAFrame) {
    machine.setPlugins({"clean"});
    press("clean");
    wait(300ms);
    EXPECT_EQ(machine.state(), State::Idle);
    EXPECT_FALSE(machine.suppressSelection());
    EXPECT_TRUE(haptics.empty());

    machine.setPlugins(ids);
    machine.setRowFrames({});
    machine.pressEnded();
    press("analyze");
    wait(300ms);
    EXPECT_FALSE(machine.drag());
    EXPECT_FALSE(machine.suppressSelection());
    // A later event of the same press is back in the idle state and schedules a new lift.
    press("analyze");
    EXPECT_EQ(machine.state(), State::WaitingToLift);
}

// Two limits run from the same release: 219 + 1 ms reaches the report, and 80 ms more reaches 300,
// when selection is freed. The settled top is 46 because one row, 42 high with a gap of 4, now
// stands before "clean".
TEST_F(SidebarDragMachineTest, DropReportsTheOrderAfter220msAndReleasesSelectionAfter300ms) {
    lift("clean");
    press("clean", 70);  // centre 91: past the middles 67 (analyze), before 113 (purge)
    EXPECT_EQ(machine.drag()->order, (Ids{"analyze", "clean", "purge", "duplicates"}));
    EXPECT_EQ(machine.displayedOrder(), machine.drag()->order);
    machine.pressEnded();
    EXPECT_EQ(machine.state(), State::Settling);
    EXPECT_EQ(machine.drag()->top, 46);  // settled into the second slot
    wait(219ms);
    EXPECT_TRUE(reports.empty());
    wait(1ms);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], (Ids{"analyze", "clean", "purge", "duplicates"}));
    EXPECT_FALSE(machine.drag());
    EXPECT_EQ(machine.displayedOrder(), ids);  // the model's order until it publishes the new one
    EXPECT_TRUE(machine.suppressSelection());
    wait(80ms);
    EXPECT_FALSE(machine.suppressSelection());
    EXPECT_EQ(machine.state(), State::Idle);
}

// The owner gets a report for a drop in place too, so it must accept an order equal to its own.
TEST_F(SidebarDragMachineTest, UnchangedDropStillReportsTheOrder) {
    lift("purge");
    machine.pressEnded();
    wait(220ms);
    EXPECT_EQ(reports, std::vector<Ids>{ids});
}

// The outer tops are 0 and 138, hence the limits -6 and 144. At those limits the centre is 15 or
// 165, beyond the outer middles 21 and 159, so the row can still reach the first and last place.
TEST_F(SidebarDragMachineTest, CopyStopsSixPointsBeyondTheOuterRows) {
    struct Case {
        double dy;
        double top;
        Ids order;
    };
    for (const Case& c : {Case{-1000, -6, Ids{"purge", "clean", "analyze", "duplicates"}},
                          Case{+1000, 144, Ids{"clean", "analyze", "duplicates", "purge"}}}) {
        SCOPED_TRACE(c.dy);
        lift("purge");
        press("purge", c.dy);
        EXPECT_EQ(machine.drag()->top, c.top);
        EXPECT_EQ(machine.drag()->order, c.order);
        machine.pressEnded();
        // Lets the drop finish before the next case lifts. The reported order is not fed back
        // through setPlugins, so both cases start from the same order.
        wait(1s);
    }
}

// The comparison is strict: a centre of 67 leaves "clean" before "analyze", and 67.5 moves it
// behind.
TEST_F(SidebarDragMachineTest, CentreExactlyOnAMiddleGoesBeforeThatRow) {
    lift("clean");
    press("clean", 46);  // top 46, centre 67 = analyze's middle
    EXPECT_EQ(machine.drag()->order, ids);
    press("clean", 46.5);
    EXPECT_EQ(machine.drag()->order, (Ids{"analyze", "clean", "purge", "duplicates"}));
}

// The centres are 51, 71, 81 and 31 against the middle 67: the second event changes the order, the
// third does not, and the fourth changes it back. That makes two alignment haptics after the one
// for the lift.
TEST_F(SidebarDragMachineTest, EachChangeOfOrderPlaysOneAlignmentHapticAndMovingBackUndoesIt) {
    lift("clean");
    press("clean", 30);
    press("clean", 50);
    press("clean", 60);
    press("clean", 10);
    EXPECT_EQ(machine.drag()->order, ids);
    EXPECT_EQ(haptics, (std::vector{SidebarHaptic::Generic, SidebarHaptic::Alignment, SidebarHaptic::Alignment}));
}

// Once lifted, the drag keeps its own id; the id that comes with an event no longer chooses the
// row.
TEST_F(SidebarDragMachineTest, EventsFromAnotherRowMoveTheDraggedCopy) {
    lift("clean");
    press("duplicates", 100);
    EXPECT_EQ(machine.drag()->id, "clean");
    EXPECT_EQ(machine.drag()->top, 100);
}

// A changed set of plugins drops the drag without a report, but selection stays suppressed while
// the press is still down, so its release cannot count as a click.
TEST_F(SidebarDragMachineTest, InstallDuringADragCancelsItAndClicksWorkAfterThePressEnds) {
    lift("clean");
    press("clean", 70);
    machine.setPlugins({"clean", "analyze", "purge", "duplicates", "installer"});
    EXPECT_FALSE(machine.drag());
    EXPECT_TRUE(machine.suppressSelection());
    EXPECT_EQ(machine.displayedOrder().size(), 5U);
    machine.pressEnded();
    wait(1s);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(machine.suppressSelection());
}

// The same ids in another order are no install: the drag goes on with the order it had when it
// lifted.
TEST_F(SidebarDragMachineTest, ReorderByTheModelDuringADragKeepsIt) {
    lift("clean");
    machine.setPlugins({"duplicates", "clean", "analyze", "purge"});
    ASSERT_TRUE(machine.drag());
    EXPECT_EQ(machine.drag()->order, ids);
}

// Each release keeps its own deadline and order. The first, at 0 ms, reports at 220; the second,
// at 100 ms, reports at 320, and the later move does not alter the first report.
TEST_F(SidebarDragMachineTest, PressDuringSettlingMovesTheCopyAndSchedulesASecondReport) {
    lift("clean");
    machine.pressEnded();
    wait(100ms);
    press("analyze", 70);  // the settling copy moves; no new lift is scheduled
    EXPECT_EQ(machine.drag()->order, (Ids{"analyze", "clean", "purge", "duplicates"}));
    machine.pressEnded();
    wait(120ms);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], ids);  // the order as it was at the first press end
    wait(100ms);
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[1], (Ids{"analyze", "clean", "purge", "duplicates"}));
}

// Each batch has its own end: the first two names go at 350 ms, while "optimize", added at 200 ms,
// stays until 550.
TEST_F(SidebarDragMachineTest, NewlyInstalledPluginsPopFor350ms) {
    machine.setPlugins({"clean", "analyze", "purge", "duplicates", "installer", "storageHistory"});
    EXPECT_EQ(machine.justInstalled(), (std::set<std::string>{"installer", "storageHistory"}));
    wait(200ms);
    machine.setPlugins({"clean", "analyze", "purge", "duplicates", "installer", "storageHistory", "optimize"});
    wait(150ms);
    EXPECT_EQ(machine.justInstalled(), (std::set<std::string>{"optimize"}));
    wait(200ms);
    EXPECT_TRUE(machine.justInstalled().empty());
    machine.setPlugins({"optimize", "clean", "analyze", "purge", "duplicates", "installer", "storageHistory"});
    EXPECT_TRUE(machine.justInstalled().empty());  // a reorder pops nothing
}

// The sum starts at the first row's top, 10. Row "a" adds 42 + 4, "missing" has no frame and adds
// just the spacing of 4, and "b" adds 60 + 4, which gives 124. With no frames at all the result is
// 0.
TEST(SidebarDragSettledTopTest, AddsEachEarlierRowsHeightAndSpacing) {
    PluginDrag drag{"c", {{"a", {0, 10, 100, 42}}, {"b", {0, 56, 100, 60}}, {"c", {0, 120, 100, 42}}},
                    {"a", "missing", "b", "c"}, 0};
    EXPECT_EQ(SidebarDragMachine::settledTop(drag), 10 + 46 + 4 + 64);
    EXPECT_EQ(SidebarDragMachine::settledTop(PluginDrag{"c", {}, {"a", "c"}, 0}), 0);
}

}  // namespace
}  // namespace sorvi::window
