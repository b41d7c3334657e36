#pragma once

// The key-line text form shared by the settings file "kestrova5.ini" and the
// preset files (".prf").
//
// Such a file wears the envelope of an XML property list but is not one:
// every setting is one "<key>" element whose content is the setting's name,
// one blank and the value, followed by an empty "<false/>" element. Files are
// built by joining texts (no escaping) and read by searching the text for key
// texts; nothing parses them as XML.
//
// Entries. The text is a run of entries: an entry opens with "<key>" and
// its content (the name, one blank, the value) runs up to the first "</key"
// after it; the next entry opens with the first "<key>" after that. What
// stands between entries (the "<false/>" elements, line ends, the header)
// is not looked at. So a value can never open an entry of its own: a title
// "x <key>AudioSplitChannels 1" or a prefix text "PrefSuffixText y" stays
// inside the entry it belongs to.
//
// Key matching. A key text (a name, for example "PrefPrefix 1" or
// "PrefPrefixText ") matches only where an entry's content begins, without
// regard to letter case, and only as a whole name: where the key text ends
// with a name character (ASCII letter, digit or underscore) the character
// after it must not be one. So "FFmpegBinaryName1 " never matches inside
// "FFmpegBinaryName10 ", "PrefPrefix 1" never matches "PrefPrefix 10", and a
// bare name never lands inside a longer name that begins with it.
//
// All functions here keep no state and may be called from any thread.

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kestrova {

// The lone line end of the boolean key lines.
inline constexpr QChar KeyLineCR = QChar(13);

// The first line of a freshly written file (XML declaration, document type,
// plist and dict start tags on one line), without its line end.
QString keyFileHeaderLine();
// The closing lines: " <false/>", "</dict>", "</plist>", each ended by CR LF.
QString keyFileTrailer();

// True for the characters key names are made of: ASCII letters, digits, "_".
bool isKeyNameChar(QChar c);

// The boolean entry line "<key>" + name + suffix + " 1</key><false/>" (or
// " 0</key><false/>") followed by one CR and no LF. The suffix (a record
// index, or empty) stands directly after the name.
QString MakeBooleanKeyLine(bool value, const QString& keyName, const QString& suffix = QString());

// True when the key text (for example "PrefPrefix 1") occurs in the text as
// a whole-name match, letter case ignored.
bool TextHasKey(QStringView text, QStringView keyText);

// The value after the first whole-name occurrence of the key text (for
// example "PrefPrefixText "): the characters from the end of the key text up
// to the next "</". Nothing is trimmed. The empty text when the key text
// does not occur, or when no "</" follows it (a cut file).
QString GetKeyValue(QStringView text, QStringView keyText);

// As GetKeyValue, but tells a missing or unterminated value (nullopt) apart
// from an empty one.
std::optional<QString> findKeyValue(QStringView text, QStringView keyText);

// Position of the first whole-name occurrence of keyText in text at or after
// `from` (letter case ignored), -1 when there is none.
qsizetype findKeyText(QStringView text, QStringView keyText, qsizetype from = 0);

// While it lives, the lookups above in exactly `text` (the same characters
// at the same place) on this thread look only at its entry starts, found
// once, instead of searching the whole text for every key: for a reader
// that asks a long text for hundreds of keys. The text must not change
// meanwhile. The answers are the same.
class KeyTextIndex {
public:
    explicit KeyTextIndex(QStringView text);
    ~KeyTextIndex();
    KeyTextIndex(const KeyTextIndex&) = delete;
    KeyTextIndex& operator=(const KeyTextIndex&) = delete;

    // The index for `text` on this thread, or null.
    static const KeyTextIndex* of(QStringView text);
    // The first entry start at or after `from` where keyText stands as a
    // whole name, -1 when there is none.
    qsizetype find(QStringView keyText, qsizetype from) const;

private:
    QStringView m_text;
    std::vector<qsizetype> m_entryStarts;
    const KeyTextIndex* m_previous;
};

// Entry lines, exactly as the files hold them (no escaping, no trimming).
// "<key>name value</key>" CR LF, " <false/>" CR LF
QString twoLineValueEntry(const QString& name, const QString& value);
// "<key>name 1</key>" (or " 0") CR LF, " <false/>" CR LF
QString twoLineBooleanEntry(const QString& name, bool value);
// "<key>name value</key><false/>" CR LF
QString oneLineValueEntry(const QString& name, const QString& value);
// "<key>name value</key><false/>" CR
QString crValueEntry(const QString& name, const QString& value);

// One entry of a key-line text, as the readers cut it: "<key>", the
// content up to the first "</key" after it (letter case ignored), and the
// next entry opens with the first "<key>" after that.
struct KeyEntry {
    qsizetype open = 0;  // the "<key>"
    qsizetype close = 0; // the "</key" that ends the content; -1 in a cut text
    QStringView name;    // the content up to its first blank
    QStringView value;   // the content after that blank (empty without one)
    bool hasBlank = false;
};
// The entries of a text, in text order.
std::vector<KeyEntry> keyEntries(QStringView text);

// Sequential reading of a settings text. The reader keeps an unread rest,
// at first the whole text; value lookups cut it, so every later lookup sees
// only the entries after the last value found. Entries therefore have to
// stand in the order in which they are asked for.
//
// The text is cut into its entries once, when the reader is made, and
// every lookup goes straight to the entries of its name: reading a file is
// linear in its size, however many lookups miss.
class KeyTextReader {
public:
    explicit KeyTextReader(QString text);

    // Value lookup: finds the first entry of the unread rest whose content
    // is the name (with its index digits, if any) followed by one blank.
    // When found, the unread rest is cut to begin after that blank (the
    // later lookups see only the entries after this one), and the value is
    // the content after the blank, up to (not including) its "</key".
    // Returns nullopt when the name is not found (the rest stays as it was)
    // and when no "</key" follows it (a cut file; the rest is cut all the
    // same).
    std::optional<QString> takeValue(QStringView name);

    // bool test on the unread rest (TextHasKey); the rest does not change.
    bool hasKey(QStringView keyText) const;
    // findKeyValue on the unread rest; the rest does not change.
    std::optional<QString> findValue(QStringView keyText) const;

    QStringView rest() const { return QStringView(m_text).mid(m_restStart); }

    // The highest index n for which an entry named `name` followed by the
    // digits of n stands in the unread rest ("FFmpegBinaryPath" finds
    // "FFmpegBinaryPath2"); -1 when there is none, or none below `limit`.
    qsizetype highestIndex(QStringView name, qsizetype limit) const;

private:
    struct Entry {
        qsizetype nameStart; // just after "<key>"
        qsizetype nameEnd;   // the blank after the name, or the content's end
        qsizetype close;     // the "</key" that ends the content; -1 in a cut text
    };
    // The first entry at or after m_nextEntry where keyText matches, -1 when none.
    qsizetype findEntry(QStringView keyText) const;

    QString m_text;
    std::vector<Entry> m_entries;
    // Entry numbers by name (case-folded), ascending.
    QHash<QString, std::vector<qsizetype>> m_byName;
    qsizetype m_nextEntry = 0;
    qsizetype m_restStart = 0;
};

} // namespace kestrova
