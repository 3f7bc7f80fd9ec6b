#include "NameOnlyIconProvider.h"

#include <QFileInfo>

QMimeType NameOnlyIconProvider::MimeByName(const QFileInfo& info) const
{
    return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // isDir() and isFile() ask the file system for the kind (stat), which
    // answers without opening the file.
    if (info.isDir())
        return QFileIconProvider::icon(Folder);
    const QIcon themed = QIcon::fromTheme(MimeByName(info).iconName());
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QStringLiteral("Folder");
    return MimeByName(info).comment();
}
