// Icons and type names for the file dialog, from a file's name and kind only.
// Qt's own provider reads a file's first bytes to guess its type when the name
// does not tell, on the UI thread; a read of /proc/kmsg, a FIFO or a dead
// network mount then never returns and freezes the player.
#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType MimeByName(const QFileInfo& info) const;
    QMimeDatabase m_mimes;
};
