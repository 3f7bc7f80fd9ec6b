#include "TrackbarAccessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

class TrackbarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TrackbarAccessible(QAbstractSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Slider()->value(); }
    // As a drag to that value: the trackbar's own action, which the window
    // handles as the user's move.
    void setCurrentValue(const QVariant& value) override
    {
        Slider()->setSliderPosition(value.toInt());
    }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

private:
    QAbstractSlider* Slider() const { return static_cast<QAbstractSlider*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CTrackbar::staticMetaObject.className()))
        if (auto* slider = qobject_cast<CTrackbar*>(object))
            return new TrackbarAccessible(slider);
    return nullptr;
}

} // namespace

CTrackbar::CTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}
