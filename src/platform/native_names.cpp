#include "platform/native_names.h"

#include "platform/native_name_engine.h"

#include <QDir>
#include <QReadWriteLock>
#include <QSet>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kestrova::platform {

namespace {

// A raw byte b is held as U+EF00 + b, a private use character: unlike a lone
// surrogate it is valid UTF-16, which QRegularExpression and Qt's text
// classes take. A name that truly holds one of these characters (its UTF-8
// bytes EE BE 80 to EE BF BF) has those three bytes kept as raw bytes too,
// so that every byte string still comes back as it was.
constexpr char16_t RawByteBase = 0xEF00;
constexpr char16_t FirstRawByte = 0xEF80;
constexpr char16_t LastRawByte = 0xEFFF;

bool isRawByte(char16_t unit)
{
    return unit >= FirstRawByte && unit <= LastRawByte;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when its first byte
// does not start one (overlong forms, surrogates and code points past
// U+10FFFF are not valid).
// The length of the UTF-8 sequence a byte leads: 1 for ASCII, 0 for a byte
// that leads none (a continuation byte, C0, C1, F5 and up).
int leadLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

int validSequenceAt(const unsigned char* bytes, qsizetype size, qsizetype at, char32_t* point)
{
    const unsigned char lead = bytes[at];
    const int length = leadLength(lead);
    if (length <= 1) {
        *point = lead;
        return length;
    }
    static constexpr unsigned char LeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t value = lead & LeadBits[length];
    const char32_t least = Least[length];
    if (at + length > size)
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = bytes[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *point = value;
    return length;
}

// Where the last name of a path starts and ends, slashes at its end left
// out ("/a/b/" gives "b").
struct LastName {
    qsizetype start = 0;
    qsizetype end = 0;
};

LastName lastNameOf(QStringView path)
{
    const char16_t* const at = path.utf16();
    LastName last;
    last.end = path.size();
    while (last.end > 1 && at[last.end - 1] == u'/')
        --last.end;
    last.start = last.end;
    while (last.start > 0 && at[last.start - 1] != u'/')
        --last.start;
    return last;
}

// The folders known to hold names of raw bytes: Qt's listing of them goes
// through the engine too, so that it leaves none of their names out. Every
// path the program names is asked about once the engine is installed; the
// lengths of the known folders' last names answer most of them without the
// lock (a path cleaned keeps its last name, unless that is "." or "..").
struct RawFolders {
    static constexpr qsizetype LengthsMarked = 1024;
    QReadWriteLock lock;
    QSet<QString> folders;
    std::array<std::atomic<quint64>, LengthsMarked / 64> lengths{};

    void markLength(qsizetype length)
    {
        if (length < LengthsMarked)
            lengths[size_t(length / 64)].fetch_or(quint64(1) << (length % 64), std::memory_order_relaxed);
    }
    bool mayHoldLength(qsizetype length) const
    {
        return length >= LengthsMarked
            || (lengths[size_t(length / 64)].load(std::memory_order_relaxed) & (quint64(1) << (length % 64))) != 0;
    }
};

std::atomic<bool> anyRawFolder{false};

RawFolders& rawFolders()
{
    static RawFolders* const folders = new RawFolders;
    return *folders;
}

void noteRawFolder(const QString& folder)
{
    if (folder.isEmpty() || holdsRawBytes(folder) || !folder.startsWith(QLatin1Char('/')))
        return;
    const QString clean = QDir::cleanPath(folder);
    RawFolders& known = rawFolders();
    {
        QReadLocker reading(&known.lock);
        if (known.folders.contains(clean))
            return;
    }
    installNativeNameEngine();
    QWriteLocker writing(&known.lock);
    known.folders.insert(clean);
    const LastName last = lastNameOf(clean);
    known.markLength(last.end - last.start);
    anyRawFolder = true;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

QByteArray nativeName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name[i].unicode();
        char32_t point = unit;
        if (isRawByte(unit)) {
            bytes.append(char(unit - RawByteBase));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name[i + 1].unicode())) {
            point = QChar::surrogateToUcs4(unit, name[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            point = 0xFFFD; // as Qt writes any other lone surrogate
        }
        if (point < 0x80) {
            bytes.append(char(point));
        } else if (point < 0x800) {
            bytes.append(char(0xC0 | (point >> 6)));
            bytes.append(char(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            bytes.append(char(0xE0 | (point >> 12)));
            bytes.append(char(0x80 | ((point >> 6) & 0x3F)));
            bytes.append(char(0x80 | (point & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (point >> 18)));
            bytes.append(char(0x80 | ((point >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((point >> 6) & 0x3F)));
            bytes.append(char(0x80 | (point & 0x3F)));
        }
    }
    return bytes;
}

void noteNameInUse(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        noteRawFolder(path.left(slash));
}

QString nameOfNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString name;
    name.reserve(size);
    bool raw = false;
    for (qsizetype at = 0; at < size;) {
        char32_t point = 0;
        const int length = validSequenceAt(data, size, at, &point);
        if (length == 0 || (point >= FirstRawByte && point <= LastRawByte)) {
            // Byte by byte: the bytes of a character of the escapes' own
            // range too.
            for (int i = 0; i < std::max(length, 1); ++i)
                name.append(QChar(char16_t(RawByteBase + data[at + i])));
            raw = true;
            at += std::max(length, 1);
            continue;
        }
        if (point >= 0x10000) {
            name.append(QChar(QChar::highSurrogate(point)));
            name.append(QChar(QChar::lowSurrogate(point)));
        } else {
            name.append(QChar(char16_t(point)));
        }
        at += length;
    }
    if (raw) {
        installNativeNameEngine();
        // A path's folder holds such a name (a text of other lines, a
        // child's output, is no path).
        if (name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1Char('\n')))
            noteNameInUse(name);
    }
    return name;
}

qsizetype unfinishedTail(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        return leadLength(byte) > back ? back : 0;
    }
    return 0;
}

bool holdsRawBytes(QStringView name)
{
    // Asked of every path Qt's file classes are given once the engine is
    // installed: four characters at a time, a lane of U+EF80 to U+EFFF
    // being one that is zero once masked and compared (a lane above such
    // a zero one may be marked too, never one of four without it).
    constexpr quint64 Mask = 0xFF80FF80FF80FF80ULL;
    constexpr quint64 Raw = 0xEF80EF80EF80EF80ULL;
    constexpr quint64 Ones = 0x0001000100010001ULL;
    constexpr quint64 Highs = 0x8000800080008000ULL;
    const char16_t* const units = name.utf16();
    const qsizetype size = name.size();
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 four = 0;
        std::memcpy(&four, units + i, sizeof four);
        const quint64 lanes = (four & Mask) ^ Raw;
        if (((lanes - Ones) & ~lanes & Highs) != 0)
            return true;
    }
    for (; i < size; ++i) {
        if (isRawByte(units[i]))
            return true;
    }
    return false;
}

QString shownName(const QString& name)
{
    if (!holdsRawBytes(name))
        return name;
    QString shown = name;
    for (QChar& c : shown) {
        if (isRawByte(c.unicode()))
            c = QChar(char16_t(c.unicode() - RawByteBase));
    }
    return shown;
}

QByteArray fileUriOf(const QString& path)
{
    // The characters a path may hold as they are (RFC 3986's sub-delimiters,
    // ":" and "@"), as Qt and GLib leave them: the thumbnail cache names its
    // files by this text.
    return QByteArrayLiteral("file://") + nativeName(path).toPercentEncoding("/!$&'()*+,;=:@[]");
}

QUrl fileUrlOf(const QString& path)
{
    return QUrl::fromEncoded(fileUriOf(path), QUrl::StrictMode);
}

QString localFileOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    // The path as encoded, its escapes decoded to the bytes they stand for
    // (QUrl itself takes them as UTF-8, losing any other byte).
    const QByteArray encodedPath = url.path(QUrl::FullyEncoded).toLatin1();
    return nameOfNative(QByteArray::fromPercentEncoding(encodedPath));
}

bool isKnownRawFolder(const QString& path)
{
    if (!anyRawFolder || !path.startsWith(QLatin1Char('/')))
        return false;
    RawFolders& known = rawFolders();
    const LastName last = lastNameOf(path);
    const qsizetype length = last.end - last.start;
    const bool dots = (length == 1 || length == 2) && path[last.start] == u'.' && path[last.end - 1] == u'.';
    if (!dots && !known.mayHoldLength(length))
        return false;
    const QString clean = QDir::cleanPath(path);
    QReadLocker reading(&known.lock);
    return known.folders.contains(clean);
}

bool takenByBytes(const QString& path)
{
    if (holdsRawBytes(path)) {
        noteNameInUse(path);
        return true;
    }
    return isKnownRawFolder(path);
}

std::optional<std::vector<FolderEntry>> readFolder(const QString& folder, int* error)
{
    std::vector<FolderEntry> entries;
    const QByteArray encoded = nativeName(folder);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(encoded.constData()));
    if (!dir) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FolderEntry found;
        found.isFolder = entry->d_type == DT_DIR;
        found.isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems (network shares among them) leave the type
            // to a look at the entry itself; a link is not followed.
            struct stat info {};
            const QByteArray path = encoded + '/' + name;
            if (::lstat(path.constData(), &info) == 0) {
                found.isFolder = S_ISDIR(info.st_mode);
                found.isLink = S_ISLNK(info.st_mode);
            }
        }
        found.name = nameOfNative(QByteArrayView(name, qsizetype(std::strlen(name))));
        if (holdsRawBytes(found.name))
            noteRawFolder(folder);
        entries.push_back(std::move(found));
    }
    return entries;
}

std::vector<FolderEntry> folderEntries(const QString& folder)
{
    return readFolder(folder).value_or(std::vector<FolderEntry>());
}

} // namespace kestrova::platform
