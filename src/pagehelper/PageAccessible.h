// The page, as assistive technology sees the helper: the helper's one window
// is the child of a window of another process, so Qt lists no window of its
// own for it, only Qt WebEngine's offscreen one. The application's accessible
// children are the view instead, with the page's headings, text, links and
// buttons below it. UI thread.
#pragma once

class QWidget;

// Before the first accessibility query; view outlives the application's
// accessible interface (both last until the process ends).
void ExposeToAssistiveTechnology(QWidget* view);
