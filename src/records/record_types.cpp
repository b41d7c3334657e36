/*
 * Fixes a path as absolute, cleaned and "/"-separated once, at construction; names, parent and
 * child are then cut or joined from that text, while the exists, folder and link checks ask the
 * file system at each call.
 */
#include "records/record_types.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

FileItem::FileItem(const QString& path)
    : m_path(QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath())))
{}

QString FileItem::nativePath() const
{
    return QDir::toNativeSeparators(m_path);
}

QString FileItem::name() const
{
    if (m_path == QLatin1String("/"))
        return QString();
    return m_path.section(QLatin1Char('/'), -1);
}

QString FileItem::nameWithoutExtension() const
{
    const QString n = name();
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? n : n.left(dot);
}

QString FileItem::extension() const
{
    const QString n = name();
    // A leading dot counts too: ".profile" gives the extension "profile" and an empty name without
    // extension.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : n.mid(dot + 1);
}

std::shared_ptr<const FileItem> FileItem::parent() const
{
    if (m_path == QLatin1String("/"))
        return nullptr;
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    // For "/a" the slash is at 0, so the parent is "/" rather than an empty path.
    return std::make_shared<const FileItem>(slash <= 0 ? QStringLiteral("/") : m_path.left(slash));
}

std::shared_ptr<const FileItem> FileItem::child(const QString& childName) const
{
    // Under the root this joins to "//x", which the constructor cleans to "/x".
    return std::make_shared<const FileItem>(m_path + QLatin1Char('/') + childName);
}

bool FileItem::exists() const
{
    const QFileInfo info(m_path);
    // exists() follows links, so a dangling one needs the second test.
    return info.exists() || info.isSymLink();
}

bool FileItem::isFolder() const
{
    return QFileInfo(m_path).isDir();
}

bool FileItem::isSymLink() const
{
    return QFileInfo(m_path).isSymLink();
}

File makeFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return std::make_shared<const FileItem>(path);
}

} // namespace kestrova
