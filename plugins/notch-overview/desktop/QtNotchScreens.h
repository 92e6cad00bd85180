#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include "plugins/notch-overview/NotchPorts.h"

class QScreen;

namespace sorvi::notch {

// Parses the housing override "<width>x<height>" (positive whole numbers); nothing otherwise.
[[nodiscard]] std::optional<NotchRect> housingOverride(const QByteArray& value);

// The screens Qt knows, in its order, numbered from 1; the primary screen carries the housing
// of the override (see desktopPorts()) as its two top areas and counts as built in.
class QtNotchScreens final : public QObject, public NotchScreens {
    Q_OBJECT

public:
    explicit QtNotchScreens(std::optional<NotchRect> housing, QObject* parent = nullptr);

    [[nodiscard]] std::vector<NotchScreen> screens() const override;
    void setOnChanged(std::function<void()> handler) override;

private:
    void watch(QScreen* screen);
    void changed();

    std::optional<NotchRect> m_housing;
    std::function<void()> m_onChanged;
};

}  // namespace sorvi::notch
