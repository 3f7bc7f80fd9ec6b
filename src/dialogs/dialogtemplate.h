// Building a window's controls from its template, and the one place where
// dialog units become pixels.
#pragma once

#include "templates.h"

#include <QFont>
#include <QRect>
#include <geometry.h>
#include <vector>

class QWidget;

// Dialog units of a font, as Windows derives them for a dialog's font: the
// window's proportions follow the font the window really uses, at any DPI.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int w, int h) const;
    QSize Size(int w, int h) const;

private:
    corvanite::DialogBaseUnits m_base;
};

// Creates the template's controls on parent, in template order (which makes
// it the tab order), placed in pixels. Each control carries its identifier in
// the property "controlId".
std::vector<QWidget*> CreateControls(QWidget* parent, const DialogUnits& units,
                                     const res::ControlTemplate* first, std::size_t count);

template <std::size_t N>
std::vector<QWidget*> CreateControls(QWidget* parent, const DialogUnits& units,
                                     const res::ControlTemplate (&controls)[N])
{
    return CreateControls(parent, units, controls, N);
}

// Makes dialog the template's window: its title, its fixed size in the
// dialog's own font, and its controls (returned in template order).
class QDialog;
std::vector<QWidget*> BuildDialog(QDialog* dialog, const res::DialogTemplate& dialogTemplate,
                                  const res::ControlTemplate* first, std::size_t count);

template <std::size_t N>
std::vector<QWidget*> BuildDialog(QDialog* dialog, const res::DialogTemplate& dialogTemplate,
                                  const res::ControlTemplate (&controls)[N])
{
    return BuildDialog(dialog, dialogTemplate, controls, N);
}

// The widget with that identifier among created controls, or nullptr.
QWidget* ControlById(const std::vector<QWidget*>& controls, int id);

// The control with that identifier, which the template makes of type T. A
// template edit that breaks this ends the program here, loudly, rather than
// let a wrong cast crash it later.
template <typename T> T* ControlAs(const std::vector<QWidget*>& controls, int id)
{
    T* control = qobject_cast<T*>(ControlById(controls, id));
    if (!control)
        qFatal("corvanite: the template has no control %d of type %s", id,
               T::staticMetaObject.className());
    return control;
}
