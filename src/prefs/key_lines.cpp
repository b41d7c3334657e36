/*
 * Writes and reads property-list text whose entries hold name and value in one element, split at
 * the first blank. Searches in plain text go through findKeyText, which scans, or uses a
 * KeyTextIndex alive on this thread for the same text; both accept the same entry starts.
 * KeyTextReader instead groups the entries by name once and reads forward: takeValue moves its
 * position on, while its other lookups leave it and see only what lies ahead. Names match without
 * regard to case.
 */
#include "prefs/key_lines.h"

#include <algorithm>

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
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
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
    // ASCII only: an accented letter counts as the end of a name.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

QString MakeBooleanKeyLine(bool value, const QString& keyName, const QString& suffix)
{
    // The suffix joins the name, not the value: "Crop" with suffix "2" and true gives the element
    // "<key>Crop2 1</key>".
    return crValueEntry(keyName + suffix, flagText(value));
}

namespace {

constexpr QStringView kEntryOpen = u"<key>";
constexpr QStringView kEntryClose = u"</key";

// True when an entry's content begins at `pos`: "<key>" stands right
// before it, and that "<key>" is the first one after the end of the entry
// before (the last "</key" ahead of it), or the first of the text. Every
// "</key" ends the content of the entry it is in, so this finds the same
// entry starts as walking the entries from the start.
bool isEntryStart(QStringView text, qsizetype pos)
{
    const qsizetype open = pos - kEntryOpen.size();
    if (open < 0 || text.mid(open, kEntryOpen.size()).compare(kEntryOpen, Qt::CaseInsensitive) != 0)
        return false;
    // The guard matters at open 0: a start of -1 would make lastIndexOf search back from the
    // text's end. In "<key>a <key>b</key>" the second "<key>" stands at 7 with no "</key" before
    // it, so the search from 0 finds the one at 0 and the second is refused as part of a's
    // content.
    const qsizetype before = open > 0 ? text.lastIndexOf(kEntryClose, open - 1, Qt::CaseInsensitive) : -1;
    const qsizetype from = before < 0 ? 0 : before + kEntryClose.size();
    return text.indexOf(kEntryOpen, from, Qt::CaseInsensitive) == open;
}

// True when the key text, found at `hit`, ends where a name ends.
bool endsAsWholeName(QStringView text, QStringView keyText, qsizetype hit)
{
    const qsizetype end = hit + keyText.size();
    // "Crop" is refused in "Crop2 1" but accepted in "Crop 1". A key text ending in a blank, such
    // as "Crop ", has already closed the name and passes whatever follows. The key text must not
    // be empty, because of back().
    return !isKeyNameChar(keyText.back()) || end == text.size() || !isKeyNameChar(text[end]);
}

// The value after the key text found at `hit`: up to the next "</".
std::optional<QString> valueAfterKey(QStringView text, qsizetype hit, qsizetype keySize)
{
    const qsizetype valueStart = hit + keySize;
    // The search starts at the hit, not after the key text, so a key text that itself contains
    // "</" gives an empty value rather than text from beyond the element.
    const qsizetype close = text.indexOf(u"</", hit);
    if (close < 0)
        return std::nullopt;
    if (close < valueStart)
        return QString();
    return text.mid(valueStart, close - valueStart).toString();
}

// The name part of a key text: up to its first blank.
QStringView namePart(QStringView keyText)
{
    const qsizetype blank = keyText.indexOf(QLatin1Char(' '));
    return blank < 0 ? keyText : keyText.left(blank);
}

// Head of this thread's chain of living indexes, newest first, linked through m_previous.
thread_local const KeyTextIndex* t_keyTextIndex = nullptr;

} // namespace

KeyTextIndex::KeyTextIndex(QStringView text) : m_text(text), m_previous(t_keyTextIndex)
{
    // Every hit of a lookup is an entry start: the place right after a
    // "<key>" that isEntryStart accepts.
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(kEntryOpen, pos, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype start = open + kEntryOpen.size();
        if (isEntryStart(text, start))
            m_entryStarts.push_back(start);
        // Going on by one character tests each "<key>" in turn, and the starts are stored in
        // ascending order, which the binary search in find() needs.
        pos = open + 1;
    }
    t_keyTextIndex = this;
}

KeyTextIndex::~KeyTextIndex()
{
    // Restores the head saved at construction, so indexes must be destroyed in the reverse order
    // of their making, and on the same thread.
    t_keyTextIndex = m_previous;
}

const KeyTextIndex* KeyTextIndex::of(QStringView text)
{
    for (const KeyTextIndex* index = t_keyTextIndex; index; index = index->m_previous) {
        // Matched by address and length, not by content: an equal copy elsewhere is not found and
        // gets scanned instead. The indexed text must not be altered in place while its index
        // lives, or the stored starts no longer fit it.
        if (index->m_text.data() == text.data() && index->m_text.size() == text.size())
            return index;
    }
    return nullptr;
}

qsizetype KeyTextIndex::find(QStringView keyText, qsizetype from) const
{
    if (keyText.isEmpty())
        return -1;
    auto it = std::lower_bound(m_entryStarts.begin(), m_entryStarts.end(), from < 0 ? 0 : from);
    for (; it != m_entryStarts.end(); ++it) {
        const qsizetype hit = *it;
        // Starts ascend, so once one leaves too little room for the key text, the later ones do
        // too. A key text longer than the whole text stops here at once.
        if (hit > m_text.size() - keyText.size())
            break;
        if (m_text.mid(hit, keyText.size()).compare(keyText, Qt::CaseInsensitive) == 0
            && endsAsWholeName(m_text, keyText, hit))
            return hit;
    }
    return -1;
}

qsizetype findKeyText(QStringView text, QStringView keyText, qsizetype from)
{
    if (keyText.isEmpty())
        return -1;
    if (const KeyTextIndex* index = KeyTextIndex::of(text))
        return index->find(keyText, from);
    qsizetype pos = from < 0 ? 0 : from;
    while (pos <= text.size() - keyText.size()) {
        const qsizetype hit = text.indexOf(keyText, pos, Qt::CaseInsensitive);
        if (hit < 0)
            return -1;
        if (isEntryStart(text, hit) && endsAsWholeName(text, keyText, hit))
            return hit;
        // A refused hit may lie inside a value or a longer name, so the scan resumes one character
        // on.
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
    // The value begins right after the key text: for "<key>Crop 12</key>", "Crop " gives "12"
    // while "Crop" gives " 12" with its blank.
    return valueAfterKey(text, hit, keyText.size());
}

QString GetKeyValue(QStringView text, QStringView keyText)
{
    // A missing key and an empty value look the same here; findKeyValue tells them apart.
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

std::vector<KeyEntry> keyEntries(QStringView all)
{
    std::vector<KeyEntry> entries;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = all.indexOf(kEntryOpen, pos, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype nameStart = open + kEntryOpen.size();
        const qsizetype close = all.indexOf(kEntryClose, nameStart, Qt::CaseInsensitive);
        // An entry that is never closed takes the rest of the text as its content, keeps close at
        // -1 and ends the walk.
        const qsizetype contentEnd = close < 0 ? all.size() : close;
        const QStringView content = all.mid(nameStart, contentEnd - nameStart);
        const qsizetype blank = content.indexOf(QLatin1Char(' '));
        KeyEntry entry;
        entry.open = open;
        entry.close = close;
        // Only the first blank splits: "Name a b" gives the name "Name" and the value "a b". The
        // name is a view into the given text, which must outlive the entries.
        entry.name = blank < 0 ? content : content.left(blank);
        entry.value = blank < 0 ? QStringView() : content.mid(blank + 1);
        entry.hasBlank = blank >= 0;
        entries.push_back(entry);
        if (close < 0)
            break;
        pos = close + kEntryClose.size();
    }
    return entries;
}

KeyTextReader::KeyTextReader(QString text) : m_text(std::move(text))
{
    const QStringView all(m_text);
    for (const KeyEntry& found : keyEntries(all)) {
        const qsizetype nameStart = found.open + kEntryOpen.size();
        // Entry numbers are added in text order, so each name's list is ascending and repeated
        // names stay in sequence.
        m_byName[found.name.toString().toCaseFolded()].push_back(qsizetype(m_entries.size()));
        m_entries.push_back({nameStart, nameStart + found.name.size(), found.close});
    }
}

// Finds the largest number below `limit` that directly follows the name in an unread entry, or -1.
// With Job1, Job2 and Job10 unread and a limit of 10, "Job" gives 2; "Job02" and "JobName" are
// passed over.
qsizetype KeyTextReader::highestIndex(QStringView name, qsizetype limit) const
{
    const QString folded = name.toString().toCaseFolded();
    qsizetype highest = -1;
    for (auto it = m_byName.constBegin(); it != m_byName.constEnd(); ++it) {
        const QString& entryName = it.key();
        if (entryName.size() <= folded.size() || !entryName.startsWith(folded))
            continue;
        // Plain decimal digits, as the writer writes an index.
        const QStringView digits = QStringView(entryName).mid(folded.size());
        if (digits.size() > 9 || (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            continue;
        const qsizetype index = digits.toLongLong();
        if (index >= limit || index <= highest)
            continue;
        // Only an entry the unread rest still holds.
        if (!it->empty() && it->back() >= m_nextEntry)
            highest = index;
    }
    return highest;
}

qsizetype KeyTextReader::findEntry(QStringView keyText) const
{
    if (keyText.isEmpty())
        return -1;
    const auto found = m_byName.constFind(namePart(keyText).toString().toCaseFolded());
    if (found == m_byName.constEnd())
        return -1;
    const std::vector<qsizetype>& numbers = *found;
    const QStringView all(m_text);
    // The map settles only the name; the comparison below covers the whole key text, which may
    // include the start of a value.
    for (auto it = std::lower_bound(numbers.begin(), numbers.end(), m_nextEntry); it != numbers.end(); ++it) {
        const Entry& entry = m_entries[size_t(*it)];
        if (all.mid(entry.nameStart, keyText.size()).compare(keyText, Qt::CaseInsensitive) == 0
            && endsAsWholeName(all, keyText, entry.nameStart))
            return *it;
    }
    return -1;
}

std::optional<QString> KeyTextReader::takeValue(QStringView name)
{
    if (name.isEmpty())
        return std::nullopt;
    // The added blank means an entry holding a bare name, with no value part, is not taken.
    const QString keyText = name.toString() + QLatin1Char(' ');
    const qsizetype number = findEntry(keyText);
    if (number < 0)
        return std::nullopt;
    const Entry& entry = m_entries[size_t(number)];
    // Entries passed over on the way are left behind too: with A, B and C in order, taking C makes
    // A and B unreachable. A name that is not found leaves the position unchanged, but an unclosed
    // entry moves it and still gives no value.
    m_nextEntry = number + 1;
    m_restStart = entry.nameStart + keyText.size();
    if (entry.close < 0)
        return std::nullopt;
    // Ends at the entry's "</key", whereas findValue ends at the first "</" of any kind.
    return m_text.mid(m_restStart, entry.close - m_restStart);
}

bool KeyTextReader::hasKey(QStringView keyText) const
{
    return findEntry(keyText) >= 0;
}

std::optional<QString> KeyTextReader::findValue(QStringView keyText) const
{
    const qsizetype number = findEntry(keyText);
    if (number < 0)
        return std::nullopt;
    return valueAfterKey(m_text, m_entries[size_t(number)].nameStart, keyText.size());
}

} // namespace kestrova
