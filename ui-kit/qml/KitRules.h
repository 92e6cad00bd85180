#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The kit's pure rules for QML: every function depends only on its arguments, so a binding
// that calls one is re-evaluated exactly when the properties it passes change.
class KitRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KitRules(QObject* parent = nullptr);

    Q_INVOKABLE [[nodiscard]] double pageColumnWidth(double containerWidth) const;
    // [{x, width}, …] for `count` equal segments.
    Q_INVOKABLE [[nodiscard]] QVariantList segmentFrames(double totalWidth, int count) const;
    Q_INVOKABLE [[nodiscard]] double settingsChoiceMaxWidth(int optionCount) const;
    // The one type size of all labels of a segmented control (see segmentLabelPixelSize).
    Q_INVOKABLE [[nodiscard]] int segmentLabelPixelSize(double segmentWidth, double widestLabelWidth) const;
    // {rows, height, frames: [{x, y, width}, …]} for tabs of the given content widths (see
    // tabStripLayout); entries that are not numbers count as 0.
    Q_INVOKABLE [[nodiscard]] QVariantMap tabStrip(double totalWidth, const QVariantList& contentWidths, double tabHeight) const;
    // {segmentWidth, cornerRadius, restLeft, slideFromLeft, slideToLeft, cycleMilliseconds};
    // an empty map for a width that is not positive.
    Q_INVOKABLE [[nodiscard]] QVariantMap slidingSegment(double width, double height) const;
    // The clamped fraction, or undefined when no finite fraction was reported.
    Q_INVOKABLE [[nodiscard]] QVariant determinateProgress(const QVariant& progress) const;
    Q_INVOKABLE [[nodiscard]] double gaugeFraction(double value) const;
    // {hitSide, cornerRadius, checkSize}
    Q_INVOKABLE [[nodiscard]] QVariantMap selectionMarkGeometry(double size) const;
    // {filled, fillRole, fillOpacity, outlined, outlineOpacity, showsCheck}
    Q_INVOKABLE [[nodiscard]] QVariantMap selectionMarkLook(bool isOn, bool isEnabled) const;
    // {diameter, x}
    Q_INVOKABLE [[nodiscard]] QVariantMap switchKnob(bool isOn) const;
    // style: "pressable", "destructive", "quiet", "prominent".
    // {scale, opacity, labelOpacity, backgroundOpacity, animates}
    Q_INVOKABLE [[nodiscard]] QVariantMap buttonLook(const QString& style, bool enabled, bool pressed, bool reduceMotion,
                                                     double pressedScale) const;
    // {countText, symbol, countIsAccent, selectsAll, showsDetail, commitEnabled}
    Q_INVOKABLE [[nodiscard]] QVariantMap batchSelection(int selected, int total, bool hasDetail, bool inEnglish) const;
    // "wide" or "narrow".
    Q_INVOKABLE [[nodiscard]] QString batchArrangement(double availableWidth, double wideWidth) const;
    // The glyph of a symbol name in the symbol font, or "" for a name without one.
    Q_INVOKABLE [[nodiscard]] QString symbol(const QString& name) const;
    Q_INVOKABLE [[nodiscard]] QString symbolFamily() const;
    // The index an arrow, Home or End key (a Qt key code, pressed with no modifier but the
    // keypad's) moves the focus to inside a group of `count` items `columns` to a row, or -1
    // when the key passes on (see focusStep).
    Q_INVOKABLE [[nodiscard]] int focusStep(int key, int modifiers, int index, int count, int columns) const;
    // The busy notice's message: `runningTaskTitle` null or undefined for an unknown task.
    Q_INVOKABLE [[nodiscard]] QString busyElsewhereMessage(const QVariant& runningTaskTitle, const QString& blockedAction,
                                                           bool english) const;
    Q_INVOKABLE [[nodiscard]] QString showTitle(bool english) const;
    // The folder row's back-button help: `given` unless it is null or undefined.
    Q_INVOKABLE [[nodiscard]] QString folderBackHelp(const QVariant& given, bool english) const;
    Q_INVOKABLE [[nodiscard]] QString currentPathLabel(bool english) const;
    // A path as it is shown: from the home folder on ("~/Projects") when it lies in `home`, else
    // as given (see ReviewRowRules::abbreviatedPath).
    Q_INVOKABLE [[nodiscard]] QString shownPath(const QString& path, const QString& home) const;
    // A review list's key press (a Qt key code and modifiers) over rows identified by `ids`, top
    // to bottom: {kind: "highlight" | "toggle" | "preview" | "clear" | "ignore", id, consumed}
    // (see reviewKeyAction; a preview handler is present).
    Q_INVOKABLE [[nodiscard]] QVariantMap reviewKey(int key, int modifiers, const QStringList& ids,
                                                    const QString& highlighted) const;
    // The scroll offset that brings a focused item into view (see offsetRevealing).
    Q_INVOKABLE [[nodiscard]] double offsetRevealing(double offset, double viewport, double contentHeight,
                                                     double itemTop, double itemHeight, double margin) const;
};

}  // namespace sorvi::kit
