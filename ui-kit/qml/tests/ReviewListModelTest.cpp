/*
 * Drives the review list model from outside: a presentation of three fixed items goes in through
 * setPresentation, then keys, clicks and selection calls act on it, and roles, signals and
 * committedPaths are read back. The middle item is blocked, which gives the tests a row that must
 * refuse selection. Signal spies are attached after the first fill, so their counts cover only the
 * step under test.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <set>
#include <string>
#include <vector>

#include "core/previews/ReviewPresentationModel.h"
#include "ui-kit/qml/ReviewListModel.h"

namespace sorvi::kit {
namespace {

using scan::ByteMeasurement;
using scan::DeletionDisposition;

// The id is built from the path, so two items with one path also share an id. The disk usage is
// left unavailable so that size texts must come from the file size of 2,000,000 bytes.
scan::ScanItem listItem(const std::string& path, bool allowed) {
    return scan::ScanItem({.id = scan::ScanItemID("id:" + path),
                           .path = path,
                           .logicalBytes = ByteMeasurement::exact(2'000'000),
                           .allocatedBytes = ByteMeasurement::unavailable(),
                           .deletionDisposition = allowed ? DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                                         scan::DeletionRationale::UserSelected)
                                                          : DeletionDisposition::blocked(scan::NonDeletableRationale::Other),
                           .risk = scan::DeletionRisk::Safe,
                           .kind = scan::ScanItemKind::File});
}

// Rows come out as /h/a, /h/b, /h/c at indexes 0, 1, 2, and only /h/b is blocked. `selected` holds
// paths, not ids.
previews::ReviewPresentationModel listModel(const std::set<std::string>& selected) {
    return previews::ReviewPresentationModel::fromItems(
        {listItem("/h/a", true), listItem("/h/b", false), listItem("/h/c", true)}, selected);
}

int listRole(ReviewListModel::Role role) { return static_cast<int>(role); }

TEST(ReviewListModelTest, SelectionChangeUpdatesRowsWithoutReset) {
    ReviewListModel model;
    // Attached while the model is still empty, so it also checks the signals of the first fill. In
    // Fatal mode a breach of the item model contract ends the test run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setPresentation(listModel({}));
    ASSERT_EQ(model.rowCount(), 3);

    // Created after the first fill, whose own reset would otherwise be counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The same three rows with another selection: the model has to compare them with what it holds
    // and report the difference as changed data, which keeps a view's scroll position and
    // delegates.
    model.setPresentation(listModel({"/h/c"}));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);  // only row 2 changed
    // The first argument of dataChanged is the top left index of the changed range.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 2);
    EXPECT_TRUE(model.data(model.index(2), listRole(ReviewListModel::Role::Selected)).toBool());
    EXPECT_EQ(model.committedPaths(), QStringList{QStringLiteral("/h/c")});

    // New rows reset the list once.
    auto other = listModel({});
    // A fourth row makes the row set itself differ, so changed data is no longer enough.
    other.items.push_back(listItem("/h/d", true));
    model.setPresentation(std::move(other));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
}

TEST(ReviewListModelTest, RowTextsFollowTheLanguageAndHome) {
    ReviewListModel model;
    model.setHomePath(QStringLiteral("/h"));
    model.setPresentation(listModel({}));
    // A plain QModelIndex goes stale once rows are reset or moved. It is read again after the
    // language switch, so the test relies on that switch leaving the rows in place.
    const QModelIndex blocked = model.index(1);
    // The home folder /h is shortened to ~ in the visible path only; the accessible label further
    // down keeps /h/b in full.
    EXPECT_EQ(model.data(blocked, listRole(ReviewListModel::Role::PathText)).toString(), QStringLiteral("~/b"));
    EXPECT_EQ(model.data(blocked, listRole(ReviewListModel::Role::ReasonText)).toString(),
              QStringLiteral("Protected — cannot clean"));
    EXPECT_FALSE(model.data(blocked, listRole(ReviewListModel::Role::Selectable)).toBool());
    EXPECT_FALSE(model.data(blocked, listRole(ReviewListModel::Role::CanPreview)).toBool());
    // Disk usage unknown: the file size is shown.
    const QString size = model.data(blocked, listRole(ReviewListModel::Role::SizeText)).toString();
    // The exact wording of the size is not pinned here; the text is kept and reused to build the
    // expected accessible label.
    EXPECT_FALSE(size.isEmpty());

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setEnglish(false);
    // One signal is expected for the whole list, not one for each of the three rows.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model.data(blocked, listRole(ReviewListModel::Role::ReasonText)).toString(),
              QStringLiteral("受保护，不可清理"));
    EXPECT_EQ(model.data(blocked, listRole(ReviewListModel::Role::AccessibleValue)).toString(),
              QStringLiteral("未选择清理"));
    // The label joins full path, size and reason with ". ". The size was read while the model was
    // in English, so it must read the same in both languages.
    EXPECT_EQ(model.data(blocked, listRole(ReviewListModel::Role::AccessibleLabel)).toString(),
              QStringLiteral("/h/b. ") + size + QStringLiteral(". 受保护，不可清理"));
}

TEST(ReviewListModelTest, KeysActOnTheFirstRowOfAPathAndClicksOnlyOnSelectableRows) {
    ReviewListModel model;
    auto presentation = listModel({});
    // It lands at index 3 and is blocked, while the first /h/a at index 0 may be selected.
    presentation.items.push_back(listItem("/h/a", false));  // a second row with the same path
    model.setPresentation(std::move(presentation));
    QSignalSpy toggles(&model, &ReviewListModel::toggleRequested);
    QSignalSpy previews(&model, &ReviewListModel::previewRequested);

    // The highlight is held as a path, which here matches rows 0 and 3. Space has to pick row 0;
    // acting on the blocked row 3 would request nothing.
    model.setHighlightedPath(QStringLiteral("/h/a"));
    EXPECT_TRUE(model.handleKey(Qt::Key_Space, Qt::NoModifier));
    ASSERT_EQ(toggles.count(), 1);
    // Both /h/a rows carry this id, so it is the single toggle above that shows the selectable row
    // was used.
    EXPECT_EQ(toggles.at(0).at(1).toString(), QStringLiteral("id:/h/a"));
    EXPECT_TRUE(model.handleKey(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(previews.count(), 1);
    // Keypad arrows count as arrows; Escape clears and passes on.
    EXPECT_TRUE(model.handleKey(Qt::Key_Down, Qt::KeypadModifier));
    // One step down from row 0 reaches the blocked row, so rows that can't be selected can still
    // be highlighted.
    EXPECT_EQ(model.highlightedPath(), QStringLiteral("/h/b"));
    EXPECT_FALSE(model.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(model.highlightedPath().isEmpty());

    // The toggle count stays at the 1 left by Space: clicks on blocked rows and on an index past
    // the four rows are ignored.
    model.activate(1);  // blocked
    model.activate(3);  // blocked duplicate path
    model.activate(7);  // no such row
    EXPECT_EQ(toggles.count(), 1);
}

// A list that owns its selection changes it on a click, Space, select all and clear, and only
// on rows that may be selected; a list that does not only asks.
TEST(ReviewListModelTest, AListThatOwnsTheSelectionChangesItItself) {
    for (const bool owns : {false, true}) {
        SCOPED_TRACE(owns ? "owns" : "asks");
        ReviewListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setOwnsSelection(owns);
        model.setPresentation(listModel({"/h/a"}));
        QSignalSpy toggles(&model, &ReviewListModel::toggleRequested);
        model.activate(2);
        EXPECT_EQ(toggles.count(), 1) << "the owner is told either way";
        // Starting from /h/a, a click on row 2 adds /h/c when the list owns its selection.
        // Otherwise the committed paths stay as the last presentation gave them.
        EXPECT_EQ(model.committedPaths(), owns ? (QStringList{"/h/a", "/h/c"}) : QStringList{"/h/a"});
        model.setHighlightedPath(QStringLiteral("/h/a"));
        model.handleKey(Qt::Key_Space, Qt::NoModifier);
        // Space on the already selected /h/a takes it out again, leaving only /h/c in the owning
        // list.
        EXPECT_EQ(model.committedPaths(), owns ? QStringList{"/h/c"} : QStringList{"/h/a"});
    }

    ReviewListModel model;
    model.setOwnsSelection(true);
    model.setPresentation(listModel({}));
    QSignalSpy selection(&model, &ReviewListModel::selectionChanged);
    model.selectAll();
    EXPECT_EQ(model.committedPaths(), (QStringList{"/h/a", "/h/c"}));
    EXPECT_EQ(model.selectedPaths(), (QStringList{"/h/a", "/h/c"})) << "the blocked row stays unselected";
    EXPECT_TRUE(model.allSelected());
    // Selecting two rows is announced once, not once for each row.
    EXPECT_EQ(selection.count(), 1);
    // toggle takes a path, so besides a blocked row it must also cope with a path the list doesn't
    // have; neither may emit selectionChanged.
    model.toggle(QStringLiteral("/h/b"));  // blocked: nothing
    model.toggle(QStringLiteral("/nowhere"));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(model.selectionDetail().startsWith(QStringLiteral("Disk usage "))) << model.selectionDetail().toStdString();
    model.clearSelection();
    EXPECT_TRUE(model.committedPaths().isEmpty());
    // With nothing selected the detail is empty rather than a text about zero bytes.
    EXPECT_TRUE(model.selectionDetail().isEmpty());
}

}  // namespace
}  // namespace sorvi::kit
