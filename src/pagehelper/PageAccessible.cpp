/*
 * Replaces the application's accessible object with one whose single child is the exposed view.
 * The view is stored before the factory is installed, and its interface is looked up afresh on
 * each query, so a destroyed view reads as no child.
 */
#include "PageAccessible.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget> g_view;

class PageApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return View() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? View() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == View() ? 0 : -1;
    }

private:
    static QAccessibleInterface* View()
    {
        return g_view ? QAccessible::queryAccessibleInterface(g_view.data()) : nullptr;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Qt tries the factory with class names up the inheritance chain; null passes the query on.
    if (object == qApp && className == QLatin1String(QApplication::staticMetaObject.className()))
        return new PageApplicationAccessible;
    return nullptr;
}

} // namespace

void ExposeToAssistiveTechnology(QWidget* view)
{
    g_view = view;
    QAccessible::installFactory(&Factory);
}
