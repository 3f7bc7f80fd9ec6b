// Local file names as the file system has them: bytes, which on Linux need
// not be UTF-8. Qt names files with text and shows a byte that is not UTF-8
// as U+FFFD, from which the name cannot be made again; these find the bytes
// and carry them to libvlc. No widgets.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

class QUrl;

namespace localnames {

// The bytes of the file path names: its own encoding when that exists on
// disk; otherwise each part that does not exist and holds U+FFFD is matched
// against its folder's entries as Qt shows them, and taken when exactly one
// matches. A name that matches nothing stays as encoded (a new name).
QByteArray OnDisk(const QString& path);

// Whether the bytes name a folder (or a link to one).
bool IsFolder(const QByteArray& bytes);

// The bytes of a file URL's path, as its percent escapes give them.
QByteArray FromFileUrl(const QUrl& url);

// Whether the bytes are text Qt keeps as it is: valid UTF-8.
bool IsText(const QByteArray& bytes);

// What the engine is handed for a local file: its path, or, when the bytes
// are not text, a file address whose escapes carry them (libvlc opens it
// byte for byte).
QString EngineText(const QByteArray& bytes);

// A playlist item's address, as libvlc gives it, as the window names it: a
// local file as its path (EngineText), any other address as it is.
QString ItemText(const std::string& address);

} // namespace localnames
