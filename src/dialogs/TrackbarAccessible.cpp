#include "TrackbarAccessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

class TrackbarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TrackbarAccessible(CTrackbar* slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The value in words where the trackbar has them: as the value itself
    // (what Windows' screen readers read), and as the description, which
    // AT-SPI carries where its value is a number only.
    QString text(QAccessible::Text t) const override
    {
        const QString words = Slider()->ValueText();
        if (!words.isEmpty() && (t == QAccessible::Value || t == QAccessible::Description))
            return words;
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Slider()->value(); }
    // As a drag to that value: the trackbar's own action, which the window
    // handles as the user's move. AT-SPI sends a double: past the range it
    // is held at the end the mouse would reach (toInt() wraps 2^31 to a
    // negative); what is not a number moves nothing.
    void setCurrentValue(const QVariant& value) override
    {
        bool isNumber = false;
        const double wanted = value.toDouble(&isNumber);
        if (!isNumber || std::isnan(wanted))
            return;
        const double held =
            std::clamp(wanted, double(Slider()->minimum()), double(Slider()->maximum()));
        Slider()->setSliderPosition(static_cast<int>(std::lround(held)));
    }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

private:
    CTrackbar* Slider() const { return static_cast<CTrackbar*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CTrackbar::staticMetaObject.className()))
        if (auto* slider = qobject_cast<CTrackbar*>(object))
            return new TrackbarAccessible(slider);
    return nullptr;
}

// Every accessibility update passes here first (UI thread). QAbstractSlider
// reports each value it is given, the program's refreshes too; a quiet
// trackbar's are dropped unless they are news.
QAccessible::UpdateHandler g_nextHandler = nullptr;
void FilterUpdate(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged)
        if (auto* trackbar = qobject_cast<CTrackbar*>(event->object()))
            if (!trackbar->TakeNews())
                return;
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // Qt's own delivery runs only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&FilterUpdate);
}

} // namespace

CTrackbar::CTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        g_nextHandler = QAccessible::installUpdateHandler(&FilterUpdate);
        return true;
    }();
    Q_UNUSED(installed);
    // A step, a page, a drag position, a value set through assistive
    // technology: each comes as an action just before the value changes.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { m_news = true; });
}

bool CTrackbar::TakeNews()
{
    if (!m_quiet || isSliderDown())
        return true;
    return std::exchange(m_news, false);
}

void CTrackbar::Announce()
{
    m_news = true;
    QAccessibleValueChangeEvent event(this, value());
    QAccessible::updateAccessibility(&event);
}
