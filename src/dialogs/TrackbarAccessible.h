// The trackbars, as assistive technology sees them: a slider with a value
// that can be set. A value set that way moves the trackbar as the user's drag
// does, so the window acts on it (a seek, a volume change); a position set
// by the program raises nothing, as ever.
#pragma once

#include <QSlider>

// A slider of its own class, so that its accessible interface is ours rather
// than Qt's (which sets the value as the program would).
class CTrackbar : public QSlider
{
    Q_OBJECT
public:
    explicit CTrackbar(QWidget* parent);
};
