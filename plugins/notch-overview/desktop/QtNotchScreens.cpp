/*
 * Lists Qt's screens as plain NotchScreen values and reports changes to a single handler. The list
 * is read from Qt afresh on each call, so the handler gets no data and its owner asks screens()
 * again. The housing is fixed at construction and applied to whichever screen is primary at the
 * time of the call.
 */
#include "plugins/notch-overview/desktop/QtNotchScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace sorvi::notch {

std::optional<NotchRect> housingOverride(const QByteArray& value) {
    const QList<QByteArray> parts = value.trimmed().split('x');
    // "185x37" splits into two parts and gives 185 by 37; "185", "185x37x2" and "0x37" give
    // nothing. An unset variable arrives as an empty value and fails here too.
    if (parts.size() != 2) return std::nullopt;
    bool okWidth = false;
    bool okHeight = false;
    const int width = parts[0].toInt(&okWidth);
    const int height = parts[1].toInt(&okHeight);
    if (!okWidth || !okHeight || width <= 0 || height <= 0 || width > 10000 || height > 10000) return std::nullopt;
    // The origin is a placeholder: screens() takes just the size and centres the housing itself.
    return NotchRect{0, 0, static_cast<double>(width), static_cast<double>(height)};
}

QtNotchScreens::QtNotchScreens(std::optional<NotchRect> housing, QObject* parent)
    : QObject(parent), m_housing(housing) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a gui application there are no screen signals to follow, and screens() returns an
    // empty list.
    if (!app) return;
    // A screen added later needs its own geometry connection. A removed one needs no counterpart,
    // since Qt drops the connections of a destroyed object.
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &QtNotchScreens::changed);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QtNotchScreens::changed);
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
}

void QtNotchScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &QtNotchScreens::changed);
}

void QtNotchScreens::changed() {
    if (m_onChanged) m_onChanged();
}

void QtNotchScreens::setOnChanged(std::function<void()> handler) { m_onChanged = std::move(handler); }

std::vector<NotchScreen> QtNotchScreens::screens() const {
    std::vector<NotchScreen> list;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    int number = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        NotchScreen entry;
        entry.number = ++number;
        entry.frame = {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                       static_cast<double>(g.height())};
        // The housing must be narrower than the screen, so that both side areas have a positive
        // width. On a 1920 wide screen at x 0, a 185 wide housing leaves (1920 - 185) / 2 = 867.5
        // on each side, and the right area starts at 1052.5.
        if (screen == primary && m_housing && m_housing->width < g.width()) {
            entry.builtIn = true;
            const double side = (g.width() - m_housing->width) / 2;
            entry.topLeftArea = NotchRect{entry.frame.x, entry.frame.y, side, m_housing->height};
            entry.topRightArea = NotchRect{entry.frame.x + side + m_housing->width, entry.frame.y, side, m_housing->height};
        }
        list.push_back(entry);
    }
    return list;
}

}  // namespace sorvi::notch
