#include "dropping.h"

#include "localnames.h"
#include "mpris_rules.h"
#include "text.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QString LocalFile(const QString& path)
{
    // A stat of the one dropped path, to refuse a folder; no content is read.
    return QFileInfo(path).isDir() ? QString() : path;
}

// Only the schemes the player opens, as for the media controls' OpenUri.
bool Opens(const QUrl& url)
{
    return url.isValid() && corvanite::mpris::SupportedScheme(url.scheme().toLower().toStdString());
}

QString FromUrl(const QUrl& url)
{
    if (!Opens(url))
        return QString();
    if (url.isLocalFile()) {
        // A name that is not UTF-8 keeps its bytes, escaped in the address.
        const QByteArray bytes = localnames::FromFileUrl(url);
        if (bytes.contains('\0'))
            return QString();
        if (!localnames::IsText(bytes))
            return localnames::IsFolder(bytes) ? QString() : localnames::EngineText(bytes);
        return LocalFile(url.toLocalFile());
    }
    // As the link was given: toString() would decode "%20" to a space and
    // "%C3%BC" to "ü", and the server would be asked for another name.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

namespace {

QString AnyDroppedMedia(const QMimeData& data)
{
    if (data.hasUrls()) {
        const QList<QUrl> urls = data.urls();
        return urls.isEmpty() ? QString() : FromUrl(urls.constFirst());
    }
    if (!data.hasText())
        return QString();
    const QString text = data.text().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.isEmpty())
        return QString();
    if (corvanite::HasUrlScheme(text.toStdU16String())) {
        const QUrl url(text);
        if (!Opens(url))
            return QString();
        return url.isLocalFile() ? FromUrl(url) : text;
    }
    if (QDir::isAbsolutePath(text))
        return LocalFile(text);
    return QString();
}

} // namespace

QString DroppedMedia(const QMimeData& data)
{
    // A NUL (file:///a%00b, or in the text) would end the name where the
    // engine reads it: another file than the one named would open.
    const QString media = AnyDroppedMedia(data);
    return media.contains(QChar(u'\0')) ? QString() : media;
}
