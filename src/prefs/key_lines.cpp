#include "prefs/key_lines.h"

namespace kestrova {

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kFalseLine = QStringLiteral(" <false/>\r\n");

// "<key>name value</key>", the element every entry form starts with.
QString keyElement(const QString& name, const QString& value)
{
    return QStringLiteral("<key>") + name + QLatin1Char(' ') + value + QStringLiteral("</key>");
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString keyFileHeaderLine()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
        "<plist version=\"1.0\"><dict>");
}

QString keyFileTrailer()
{
    return QStringLiteral(" <false/>\r\n</dict>\r\n</plist>\r\n");
}

bool isKeyNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

QString MakeBooleanKeyLine(bool value, const QString& keyName, const QString& suffix)
{
    return crValueEntry(keyName + suffix, flagText(value));
}

qsizetype findKeyText(QStringView text, QStringView keyText, qsizetype from)
{
    if (keyText.isEmpty())
        return -1;
    const bool checkStart = isKeyNameChar(keyText.front());
    const bool checkEnd = isKeyNameChar(keyText.back());
    qsizetype pos = from < 0 ? 0 : from;
    while (pos <= text.size() - keyText.size()) {
        const qsizetype hit = text.indexOf(keyText, pos, Qt::CaseInsensitive);
        if (hit < 0)
            return -1;
        const qsizetype end = hit + keyText.size();
        const bool startOk = !checkStart || hit == 0 || !isKeyNameChar(text[hit - 1]);
        const bool endOk = !checkEnd || end == text.size() || !isKeyNameChar(text[end]);
        if (startOk && endOk)
            return hit;
        pos = hit + 1;
    }
    return -1;
}

bool TextHasKey(QStringView text, QStringView keyText)
{
    return findKeyText(text, keyText) >= 0;
}

std::optional<QString> findKeyValue(QStringView text, QStringView keyText)
{
    const qsizetype hit = findKeyText(text, keyText);
    if (hit < 0)
        return std::nullopt;
    const qsizetype valueStart = hit + keyText.size();
    const qsizetype close = text.indexOf(u"</", hit);
    if (close < 0)
        return std::nullopt;
    if (close < valueStart)
        return QString();
    return text.mid(valueStart, close - valueStart).toString();
}

QString GetKeyValue(QStringView text, QStringView keyText)
{
    return findKeyValue(text, keyText).value_or(QString());
}

QString twoLineValueEntry(const QString& name, const QString& value)
{
    return keyElement(name, value) + kCRLF + kFalseLine;
}

QString twoLineBooleanEntry(const QString& name, bool value)
{
    return twoLineValueEntry(name, flagText(value));
}

QString oneLineValueEntry(const QString& name, const QString& value)
{
    return keyElement(name, value) + QStringLiteral("<false/>") + kCRLF;
}

QString crValueEntry(const QString& name, const QString& value)
{
    return keyElement(name, value) + QStringLiteral("<false/>") + KeyLineCR;
}

KeyTextReader::KeyTextReader(QString text) : m_text(std::move(text)) {}

std::optional<QString> KeyTextReader::takeValue(QStringView name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString keyText = name.toString() + QLatin1Char(' ');
    const QStringView restView = rest();
    const qsizetype hit = findKeyText(restView, keyText);
    if (hit < 0)
        return std::nullopt;
    m_restStart += hit + keyText.size();
    const QStringView value = rest();
    const qsizetype close = value.indexOf(u"</key", 0, Qt::CaseInsensitive);
    if (close < 0)
        return std::nullopt;
    return value.left(close).toString();
}

bool KeyTextReader::hasKey(QStringView keyText) const
{
    return TextHasKey(rest(), keyText);
}

std::optional<QString> KeyTextReader::findValue(QStringView keyText) const
{
    return findKeyValue(rest(), keyText);
}

} // namespace kestrova
