// What a drop on the player window opens: the path or address it carries, or
// nothing. No widgets: tests hand it mime data directly.
#pragma once

#include <QString>

class QMimeData;

// The first item only. A local file URL becomes its path (as the file dialog
// would give it); another URL goes in as typed text does in the stream dialog;
// plain text counts when it is an address with a scheme or an absolute path.
// Only the schemes the player opens (mpris::kUriSchemes) are taken.
// A folder is refused, as the file dialog never returns one; a missing file
// is not (the file dialog takes any name). A name holding a NUL is refused.
QString DroppedMedia(const QMimeData& data);
