// The trackbars, as assistive technology sees them: a slider with a value
// that can be set. A value set that way moves the trackbar as the user's drag
// does, so the window acts on it (a seek, a volume change); a position set
// by the program raises nothing, as ever.
#pragma once

#include <QSlider>
#include <functional>

// A slider of its own class, so that its accessible interface is ours rather
// than Qt's (which sets the value as the program would).
class CTrackbar : public QSlider
{
    Q_OBJECT
public:
    explicit CTrackbar(QWidget* parent);

    // The value as words ("0:03 of 0:30"), read whenever assistive
    // technology asks; none: the number alone.
    void SetValueText(std::function<QString()> text) { m_valueText = std::move(text); }
    QString ValueText() const { return m_valueText ? m_valueText() : QString(); }

    // The program moves this trackbar several times a second (the position
    // during playback): only the user's own moves, and Announce(), tell
    // assistive technology that the value changed.
    void SetQuietRefreshes(bool quiet) { m_quiet = quiet; }
    // The value now is news (another item has opened).
    void Announce();
    // Whether the value change being reported may be told.
    bool TakeNews();

private:
    std::function<QString()> m_valueText;
    bool m_quiet = false;
    bool m_news = false; // a user's action or Announce() since the last change told
};
