/*
 * Lets QML call the kit's plain C++ rules for layout, looks, keys and texts. The methods turn Qt
 * arguments into standard types, call a rule, and pack the answer as a number, a string or a map.
 * QML reads the map entries by key, so renaming a key here breaks its readers without a compile
 * error. The methods touch no member data, so calls need no order. A missing answer leaves as an
 * empty map, an invalid QVariant, an empty string or -1, depending on the method.
 */
#include "ui-kit/qml/KitRules.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <Qt>

#include "ui-kit/qml/QtReviewKeys.h"
#include "ui-kit/rules/BatchSelection.h"
#include "ui-kit/rules/ButtonLook.h"
#include "ui-kit/rules/FeatureNotices.h"
#include "ui-kit/rules/FocusNavigation.h"
#include "ui-kit/rules/KitLayout.h"
#include "ui-kit/rules/ReviewRowRules.h"
#include "ui-kit/rules/SlidingSegmentBar.h"
#include "ui-kit/rules/SymbolCatalogue.h"

namespace sorvi::kit {

KitRules::KitRules(QObject* parent) : QObject(parent) {}

// The `kit::` prefix is required here and in the other methods that share a rule's name: without
// it the name would find the member itself, and the call would recurse.
double KitRules::pageColumnWidth(double containerWidth) const { return kit::pageColumnWidth(containerWidth); }

QVariantList KitRules::segmentFrames(double totalWidth, int count) const {
    QVariantList list;
    // A negative count must become 0 before the cast, since -1 as std::size_t would ask for the
    // largest possible number of segments.
    for (const SegmentFrame& f : kit::segmentFrames(totalWidth, count > 0 ? static_cast<std::size_t>(count) : 0)) {
        list.append(QVariantMap{{QStringLiteral("x"), f.x}, {QStringLiteral("width"), f.width}});
    }
    return list;
}

double KitRules::settingsChoiceMaxWidth(int optionCount) const {
    // Zero and negative counts both reach the rule as 0, for the same reason as in segmentFrames.
    return kit::settingsChoiceMaxWidth(optionCount > 0 ? static_cast<std::size_t>(optionCount) : 0);
}

int KitRules::segmentLabelPixelSize(double segmentWidth, double widestLabelWidth) const {
    return kit::segmentLabelPixelSize(segmentWidth, widestLabelWidth);
}

QVariantMap KitRules::tabStrip(double totalWidth, const QVariantList& contentWidths, double tabHeight) const {
    std::vector<double> widths;
    widths.reserve(static_cast<std::size_t>(contentWidths.size()));
    for (const QVariant& w : contentWidths) {
        bool ok = false;
        const double value = w.toDouble(&ok);
        // An entry that is no number is kept as 0 rather than dropped, so later widths stay at
        // their tab's index: 80, "abc", 60 becomes 80, 0, 60.
        widths.push_back(ok ? value : 0.0);
    }
    const TabStripLayout layout = kit::tabStripLayout(totalWidth, widths, tabHeight);
    QVariantList frames;
    for (const TabFrame& f : layout.frames) {
        frames.append(QVariantMap{{QStringLiteral("x"), f.x}, {QStringLiteral("y"), f.y}, {QStringLiteral("width"), f.width}});
    }
    return {{QStringLiteral("rows"), static_cast<int>(layout.rows)},
            {QStringLiteral("height"), layout.height},
            {QStringLiteral("frames"), frames}};
}

QVariantMap KitRules::slidingSegment(double width, double height) const {
    const auto g = slidingSegmentGeometry(width, height);
    // When the rule gives no geometry for this size the map is empty, and QML reads its entries as
    // undefined; callers must check before using them in arithmetic.
    if (!g) {
        return {};
    }
    return {{QStringLiteral("segmentWidth"), g->segmentWidth}, {QStringLiteral("cornerRadius"), g->cornerRadius},
            {QStringLiteral("restLeft"), g->restLeft},         {QStringLiteral("slideFromLeft"), g->slideFromLeft},
            {QStringLiteral("slideToLeft"), g->slideToLeft},   {QStringLiteral("cycleMilliseconds"), g->cycleMilliseconds}};
}

QVariant KitRules::determinateProgress(const QVariant& progress) const {
    // Undefined or null from QML means no progress value was given, and it goes back as undefined
    // without asking the rule.
    if (!progress.isValid() || progress.isNull()) {
        return {};
    }
    bool ok = false;
    const double value = progress.toDouble(&ok);
    const auto fraction = kit::determinateProgress(ok ? std::optional<double>(value) : std::nullopt);
    return fraction ? QVariant(*fraction) : QVariant();
}

double KitRules::gaugeFraction(double value) const { return kit::gaugeFraction(value); }

QVariantMap KitRules::selectionMarkGeometry(double size) const {
    const auto g = kit::selectionMarkGeometry(size);
    return {{QStringLiteral("hitSide"), g.hitSide},
            {QStringLiteral("cornerRadius"), g.cornerRadius},
            {QStringLiteral("checkSize"), g.checkSize}};
}

QVariantMap KitRules::selectionMarkLook(bool isOn, bool isEnabled) const {
    const auto look = kit::selectionMarkLook(isOn, isEnabled);
    return {{QStringLiteral("filled"), look.filled},
            {QStringLiteral("fillRole"), look.fillIsAccent ? QStringLiteral("accent") : QStringLiteral("quiet")},
            {QStringLiteral("fillOpacity"), look.fillOpacity},
            {QStringLiteral("outlined"), look.outlined},
            {QStringLiteral("outlineOpacity"), look.outlineOpacity},
            {QStringLiteral("showsCheck"), look.showsCheck}};
}

QVariantMap KitRules::switchKnob(bool isOn) const {
    const auto knob = kit::switchKnob(isOn);
    return {{QStringLiteral("diameter"), knob.diameter}, {QStringLiteral("x"), knob.x}};
}

QVariantMap KitRules::buttonLook(const QString& style, bool enabled, bool pressed, bool reduceMotion,
                                 double pressedScale) const {
    // The names match exactly, case included; an unknown one, such as "Quiet" with a capital,
    // keeps the Pressable look.
    ButtonStyle s = ButtonStyle::Pressable;
    if (style == QLatin1String("destructive")) s = ButtonStyle::Destructive;
    else if (style == QLatin1String("quiet")) s = ButtonStyle::Quiet;
    else if (style == QLatin1String("prominent")) s = ButtonStyle::Prominent;
    const ButtonLook look = kit::buttonLook(s, {enabled, pressed, reduceMotion}, pressedScale);
    return {{QStringLiteral("scale"), look.scale},
            {QStringLiteral("opacity"), look.opacity},
            {QStringLiteral("labelOpacity"), look.labelOpacity},
            {QStringLiteral("backgroundOpacity"), look.backgroundOpacity},
            {QStringLiteral("animates"), look.animates}};
}

QVariantMap KitRules::batchSelection(int selected, int total, bool hasDetail, bool inEnglish) const {
    const auto language = inEnglish ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const BatchSelectionContent c = batchSelectionContent(selected, total, hasDetail, language);
    return {{QStringLiteral("countText"), QString::fromStdString(c.countText)},
            {QStringLiteral("symbol"), QString::fromLatin1(c.symbol.data(), static_cast<qsizetype>(c.symbol.size()))},
            {QStringLiteral("countIsAccent"), c.countIsAccent},
            {QStringLiteral("selectsAll"), c.selectButton == KitText::SelectAll},
            {QStringLiteral("selectText"), QString::fromStdString(kitText(c.selectButton, language))},
            {QStringLiteral("selectEnabled"), c.selectEnabled},
            {QStringLiteral("showsDetail"), c.showsDetail},
            {QStringLiteral("commitEnabled"), c.commitEnabled}};
}

QString KitRules::batchArrangement(double availableWidth, double wideWidth) const {
    // These two words are what QML compares against; a result other than Wide is reported as
    // "narrow".
    return kit::batchArrangement(availableWidth, wideWidth) == BatchArrangement::Wide ? QStringLiteral("wide")
                                                                                      : QStringLiteral("narrow");
}

QString KitRules::symbol(const QString& name) const {
    const auto codepoint = symbolCodepoint(name.toStdString());
    // An unknown name gives an empty string, so nothing is drawn for it.
    if (!codepoint) {
        return {};
    }
    const char32_t cp = *codepoint;
    // Converted from UCS-4 because a code point above U+FFFF takes two QChars: U+1F600 becomes a
    // surrogate pair, which a single QChar could not hold.
    return QString::fromUcs4(&cp, 1);
}

QString KitRules::symbolFamily() const {
    return QString::fromLatin1(symbolFontFamily.data(), static_cast<qsizetype>(symbolFontFamily.size()));
}

int KitRules::focusStep(int key, int modifiers, int index, int count, int columns) const {
    // Arrows on the number pad carry KeypadModifier, so that bit is masked out. Keypad with Left
    // goes on, while Keypad with Shift and Left leaves Shift set and returns -1, as other modified
    // keys do.
    if ((modifiers & ~static_cast<int>(Qt::KeypadModifier)) != 0) {
        return -1;
    }
    FocusKey focusKey = FocusKey::Other;
    switch (key) {
    case Qt::Key_Left: focusKey = FocusKey::Left; break;
    case Qt::Key_Right: focusKey = FocusKey::Right; break;
    case Qt::Key_Up: focusKey = FocusKey::Up; break;
    case Qt::Key_Down: focusKey = FocusKey::Down; break;
    case Qt::Key_Home: focusKey = FocusKey::Home; break;
    case Qt::Key_End: focusKey = FocusKey::End; break;
    default: break;
    }
    // -1 also stands for the rule's own answer of no step, so QML has one value to test before it
    // moves the focus. Keys outside the six above reach the rule as Other.
    return kit::focusStep(focusKey, index, count, columns).value_or(-1);
}

QVariantMap KitRules::reviewKey(int key, int modifiers, const QStringList& ids, const QString& highlighted) const {
    std::vector<std::string> owned;
    owned.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) owned.push_back(id.toStdString());
    // The views point into the strings of `owned`, so they are made after the last push_back and
    // `owned` must stay unchanged until the rule has returned.
    const std::vector<std::string_view> views(owned.begin(), owned.end());
    const std::optional<std::string> current =
        highlighted.isEmpty() ? std::nullopt : std::optional(highlighted.toStdString());
    const ReviewKeyAction action = reviewKeyAction(reviewKeyOf(key), reviewModifiersOf(modifiers), views, current);
    // A kind added to the enum needs a case here as well, or QML would get an empty string for it.
    QString kind;
    switch (action.kind) {
    case ReviewKeyAction::Kind::Highlight: kind = QStringLiteral("highlight"); break;
    case ReviewKeyAction::Kind::Toggle: kind = QStringLiteral("toggle"); break;
    case ReviewKeyAction::Kind::Preview: kind = QStringLiteral("preview"); break;
    case ReviewKeyAction::Kind::ClearHighlight: kind = QStringLiteral("clear"); break;
    case ReviewKeyAction::Kind::Ignore: kind = QStringLiteral("ignore"); break;
    }
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("id"), QString::fromStdString(action.id)},
            {QStringLiteral("consumed"), reviewKeyConsumed(action, PreviewHandler::Present)}};
}

double KitRules::offsetRevealing(double offset, double viewport, double contentHeight, double itemTop,
                                 double itemHeight, double margin) const {
    return kit::offsetRevealing(offset, viewport, contentHeight, itemTop, itemHeight, margin);
}

namespace {

scan::AppResolvedLanguage kitLanguage(bool english) {
    return english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Separates text that was not given from text that is empty: undefined and null become nullopt,
// while "" stays a given, empty string for the rule to judge.
std::optional<std::string> givenText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

}  // namespace

QString KitRules::busyElsewhereMessage(const QVariant& runningTaskTitle, const QString& blockedAction,
                                       bool english) const {
    // The title may be null when the running task has none to show; the rule then words the
    // message without it being given.
    return QString::fromStdString(FeatureNotices::busyElsewhereMessage(givenText(runningTaskTitle),
                                                                       blockedAction.toStdString(), kitLanguage(english)));
}

QString KitRules::showTitle(bool english) const {
    return QString::fromStdString(FeatureNotices::showTitle(kitLanguage(english)));
}

QString KitRules::folderBackHelp(const QVariant& given, bool english) const {
    return QString::fromStdString(FeatureNotices::backHelp(givenText(given), kitLanguage(english)));
}

QString KitRules::currentPathLabel(bool english) const {
    return QString::fromStdString(FeatureNotices::currentPathLabel(kitLanguage(english)));
}

QString KitRules::shownPath(const QString& path, const QString& home) const {
    // Both conversions use UTF-8, so letters outside ASCII in a folder name come through
    // unchanged.
    return QString::fromStdString(ReviewRowRules::abbreviatedPath(path.toStdString(), home.toStdString()));
}

}  // namespace sorvi::kit
