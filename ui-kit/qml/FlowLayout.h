#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// Places its visible children left to right at their implicit sizes and wraps them onto new
// lines at its width (the flow rule of the kit); `spacing` lies between neighbours and lines.
// Its implicit size is the arrangement's size for its current width. Main thread only.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    [[nodiscard]] double spacing() const noexcept { return m_spacing; }
    void setSpacing(double spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    double m_spacing = 6;
};

}  // namespace sorvi::kit
