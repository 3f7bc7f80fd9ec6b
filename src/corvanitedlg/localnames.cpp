/*
 * Takes local file names between Qt's text, the bytes on disk and what the engine opens, so that a
 * name which is not valid UTF-8 still reaches its file. OnDisk searches folders for the bytes
 * behind a text path, while FromFileUrl reads them from an address. EngineText then picks the form
 * by IsText: a plain path, or an escaped address. ItemText passes local addresses through it too,
 * so both directions give one spelling.
 */
#include "localnames.h"

#include "media_source.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <sys/stat.h>
#endif

// Windows names files in UTF-16, which QString holds as it is: only Unix
// names need their bytes looked for.
#if defined(Q_OS_UNIX)
namespace localnames {

namespace {

bool Exists(const QByteArray& bytes)
{
    struct stat info;
    // lstat, so a link whose target is gone still counts as an existing name.
    return ::lstat(bytes.constData(), &info) == 0;
}

// The one entry of folder that Qt would show as name, or empty.
QByteArray MatchInFolder(const QByteArray& folder, const QString& name)
{
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return QByteArray();
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        // Names ending in the bytes FF and FE both decode to U+FFFD; with two matches the count
        // gives an empty result rather than a guess.
        if (QFile::decodeName(raw) == name && ++matches == 1)
            found = raw;
    }
    ::closedir(dir);
    return matches == 1 ? found : QByteArray();
}

} // namespace

QByteArray OnDisk(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (Exists(encoded) || !path.contains(QChar::ReplacementCharacter) ||
        !QDir::isAbsolutePath(path))
        return encoded;
    QByteArray resolved;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QByteArray next = resolved + '/' + QFile::encodeName(part);
        // resolved holds real bytes for the parts already passed, and is empty at the first one,
        // which MatchInFolder reads as the root.
        if (!Exists(next) && part.contains(QChar::ReplacementCharacter)) {
            const QByteArray match = MatchInFolder(resolved, part);
            if (match.isEmpty())
                return encoded;
            next = resolved + '/' + match;
        }
        resolved = next;
    }
    return resolved;
}

bool IsFolder(const QByteArray& bytes)
{
    struct stat info;
    return ::stat(bytes.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace localnames
#else
namespace localnames {

QByteArray OnDisk(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsFolder(const QByteArray& bytes)
{
    return QFileInfo(QFile::decodeName(bytes)).isDir();
}

} // namespace localnames
#endif

namespace localnames {

QByteArray FromFileUrl(const QUrl& url)
{
    // Taken still encoded, since decoding to text would turn %FF into U+FFFD; the encoded path is
    // ASCII, so Latin-1 loses nothing.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

bool IsText(const QByteArray& bytes)
{
    // The byte FF decodes to U+FFFD, which encodes as EF BF BD: the round trip differs, so it is
    // not text.
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QString EngineText(const QByteArray& bytes)
{
    if (IsText(bytes))
        return QFile::decodeName(bytes);
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

QString ItemText(const std::string& address)
{
    const std::string file = corvanite::LocalFileOf(address);
    if (file.empty() || !corvanite::HasUrlScheme(std::u16string(address.begin(), address.end())))
        return QString::fromUtf8(address.data(), qsizetype(address.size()));
    return EngineText(QByteArray(file.data(), qsizetype(file.size())));
}

} // namespace localnames
