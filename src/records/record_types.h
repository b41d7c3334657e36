#pragma once

// The value types every record field is made of.

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrova {

// Arithmetic on whole numbers that came from outside (presets, settings,
// reports of other programs): a result beyond the range of qint64 is held
// at its nearest end instead of overflowing.
inline qint64 clampedAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

inline qint64 clampedSub(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

inline qint64 clampedMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

// A double cut toward zero to a whole number; 0 for a value that is not a
// number, held at the limits of qint64.
inline qint64 clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double maxValue = 9.2233720368547748e18; // just below 2^63
    if (value >= maxValue)
        return std::numeric_limits<qint64>::max();
    if (value <= -maxValue)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

// An RGB colour held as the number 0xRRGGBB, without alpha, so that white is
// 16777215 and black (0) can keep meaning "not set" where a rule says so.
class Color {
public:
    constexpr Color() = default;
    constexpr Color(quint32 rgb) : m_rgb(rgb & 0xFFFFFFu) {} // NOLINT: implicit on purpose
    constexpr quint32 rgb() const { return m_rgb; }
    constexpr int red() const { return int((m_rgb >> 16) & 0xFF); }
    constexpr int green() const { return int((m_rgb >> 8) & 0xFF); }
    constexpr int blue() const { return int(m_rgb & 0xFF); }
    static constexpr Color fromRgb(int r, int g, int b)
    {
        return Color((quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) | quint32(b & 0xFF));
    }
    friend constexpr bool operator==(Color a, Color b) { return a.m_rgb == b.m_rgb; }

private:
    quint32 m_rgb = 0;
};

// A reference to a file or folder of the file system, which need not exist.
// Immutable: a record copy shares the same object.
class FileItem {
public:
    explicit FileItem(const QString& path);

    QString path() const { return m_path; } // absolute, "/" separators
    QString nativePath() const;
    QString name() const;                           // last path element
    QString nameWithoutExtension() const;           // only the last dot removed
    QString extension() const;                      // after the last dot, without it
    std::shared_ptr<const FileItem> parent() const; // null for the root
    std::shared_ptr<const FileItem> child(const QString& name) const;
    bool exists() const; // also true for a dangling link
    bool isFolder() const;
    bool isSymLink() const;

private:
    QString m_path;
};

using File = std::shared_ptr<const FileItem>;
File makeFile(const QString& path); // null for an empty path

using Picture = QImage; // a null QImage is "none"

template <class T>
using RecordArray = std::vector<std::shared_ptr<T>>;

// Raised when a null record or file is used where one is required.
class NilObjectException : public std::logic_error {
public:
    explicit NilObjectException(const char* what) : std::logic_error(what) {}
};

// Raised when an array is indexed outside its bounds.
class OutOfBoundsException : public std::out_of_range {
public:
    explicit OutOfBoundsException(const char* what) : std::out_of_range(what) {}
};

template <class T>
T& requireObject(const std::shared_ptr<T>& p, const char* what)
{
    if (!p)
        throw NilObjectException(what);
    return *p;
}

template <class T>
const std::shared_ptr<T>& elementAt(const RecordArray<T>& array, qint64 index, const char* what)
{
    if (index < 0 || index >= qint64(array.size()))
        throw OutOfBoundsException(what);
    return array[size_t(index)];
}

} // namespace kestrova
