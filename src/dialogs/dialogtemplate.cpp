/*
 * Turns a dialog template, a table of control descriptions in dialog units, into live Qt widgets.
 * BuildDialog measures the dialog's font once and uses those units for both the window's size and,
 * through CreateControls, its controls, so the two keep their proportions. CreateOne picks the
 * widget class for each entry. The result vector runs parallel to the template, and ControlById
 * searches it by the identifier stored on each widget.
 */
#include "dialogtemplate.h"

#include "CExplorer1.h"
#include "CVideoView.h"
#include "TrackbarAccessible.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

DialogUnits::DialogUnits(const QFont& font)
{
    // Measuring all 52 letters gives an average letter width: 364 pixels, for example, is 7 a
    // letter.
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_base = corvanite::BaseUnitsFromFont(width52, metrics.height());
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const
{
    // The mapping takes edges, not sizes: x 7 with w 50 goes in as left 7, right 57.
    const corvanite::Rect r = corvanite::MapDialogRect({x, y, x + w, y + h}, m_base);
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QSize DialogUnits::Size(int w, int h) const
{
    return QSize(corvanite::DialogUnitsToPixelsX(w, m_base),
                 corvanite::DialogUnitsToPixelsY(h, m_base));
}

namespace {

QWidget* CreateOne(QWidget* parent, const res::ControlTemplate& t)
{
    const QString text = QString::fromUtf8(t.text);
    switch (t.kind) {
    case res::Kind::Static: {
        auto* label = new QLabel(text, parent);
        // Without this QLabel guesses the format, and text that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case res::Kind::Video: {
        auto* video = new CVideoView(parent);
        video->setFocusPolicy(Qt::NoFocus);
        return video;
    }
    case res::Kind::Icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(
            QIcon(QString::fromLatin1(res::IconPath(res::IDR_MAINFRAME))).pixmap(32, 32));
        return label;
    }
    case res::Kind::Button:
    case res::Kind::DefButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(true);
        button->setDefault(t.kind == res::Kind::DefButton);
        return button;
    }
    case res::Kind::GroupBox:
        return new QGroupBox(text, parent);
    case res::Kind::Slider: {
        auto* slider = new CTrackbar(parent);
        slider->setFocusPolicy(Qt::StrongFocus);
        return slider;
    }
    case res::Kind::Edit:
        return new QLineEdit(text, parent);
    case res::Kind::Browser:
        return new CExplorer1(parent);
    }
    // Reached only by a kind with no case above; CreateControls accepts the null.
    return nullptr;
}

} // namespace

std::vector<QWidget*> CreateControls(QWidget* parent, const DialogUnits& units,
                                     const res::ControlTemplate* first, std::size_t count)
{
    std::vector<QWidget*> widgets;
    widgets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const res::ControlTemplate& t = first[i];
        QWidget* w = CreateOne(parent, t);
        if (w) {
            w->setGeometry(units.Rect(t.x, t.y, t.w, t.h));
            w->setProperty("controlId", t.id);
        }
        // A null is kept too, so that index i here stays entry i of the template.
        widgets.push_back(w);
    }
    return widgets;
}

std::vector<QWidget*> BuildDialog(QDialog* dialog, const res::DialogTemplate& dialogTemplate,
                                  const res::ControlTemplate* first, std::size_t count)
{
    dialog->setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    // The dialog's font must be set before this: a later change alters neither the fixed size nor
    // the controls' places.
    const DialogUnits units(dialog->font());
    dialog->setFixedSize(units.Size(dialogTemplate.w, dialogTemplate.h));
    return CreateControls(dialog, units, first, count);
}

QWidget* ControlById(const std::vector<QWidget*>& controls, int id)
{
    // Null entries are skipped; if two controls share an id, the first in template order is
    // returned.
    for (QWidget* w : controls)
        if (w && w->property("controlId").toInt() == id)
            return w;
    return nullptr;
}
