/*
 * Pins the text of settings entries and the rules for finding them again. The writer functions are
 * checked against literal strings, line ends included, since the state or value stands inside the
 * key element and <false/> is the same in each entry. The lookups then run over texts built with
 * those writers: first the free functions, which search a whole text with or without a
 * KeyTextIndex, then KeyTextReader, which walks forward and drops what it has passed. Its values
 * must therefore be taken in the order in which they were written.
 */
#include "prefs/key_lines.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Builds the two-line form from UTF-8 literals: entry("A", "b") gives "<key>A b</key>", CR LF, "
// <false/>", CR LF.
QString entry(const char* name, const char* value)
{
    return twoLineValueEntry(QString::fromUtf8(name), QString::fromUtf8(value));
}

} // namespace

TEST(KeyLines, BooleanKeyLineEndsWithLoneCR)
{
    EXPECT_EQ(MakeBooleanKeyLine(true, QStringLiteral("PrefPrefix")),
              QStringLiteral("<key>PrefPrefix 1</key><false/>\r"));
    // The third argument goes between the name and the blank, so the index 3 gives
    // "FFmpegBinaryDefault3 0". The boolean is the digit after the blank, not the <false/>
    // element.
    EXPECT_EQ(MakeBooleanKeyLine(false, QStringLiteral("FFmpegBinaryDefault"), QStringLiteral("3")),
              QStringLiteral("<key>FFmpegBinaryDefault3 0</key><false/>\r"));
    EXPECT_FALSE(MakeBooleanKeyLine(true, QStringLiteral("X")).contains(QLatin1Char('\n')));
}

TEST(KeyLines, EntryFormsAreExact)
{
    EXPECT_EQ(twoLineValueEntry(QStringLiteral("Window_Height"), QStringLiteral("580")),
              QStringLiteral("<key>Window_Height 580</key>\r\n <false/>\r\n"));
    EXPECT_EQ(twoLineBooleanEntry(QStringLiteral("PrefKeepDate"), false),
              QStringLiteral("<key>PrefKeepDate 0</key>\r\n <false/>\r\n"));
    EXPECT_EQ(oneLineValueEntry(QStringLiteral("PrefProbeSize"), QStringLiteral("50")),
              QStringLiteral("<key>PrefProbeSize 50</key><false/>\r\n"));
    EXPECT_EQ(crValueEntry(QStringLiteral("PrefPrefixText"), QStringLiteral("<video codec>")),
              QStringLiteral("<key>PrefPrefixText <video codec></key><false/>\r"));
    EXPECT_TRUE(
        keyFileHeaderLine().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist")));
    EXPECT_TRUE(keyFileHeaderLine().endsWith(QStringLiteral("<plist version=\"1.0\"><dict>")));
    EXPECT_EQ(keyFileTrailer(), QStringLiteral(" <false/>\r\n</dict>\r\n</plist>\r\n"));
}

// Lookups of TextHasKey / GetKeyValue: one row per rule.
TEST(KeyLines, LookupTable)
{
    // A flag is looked up together with its digit, "PrefPrefix 1", and has an empty value. Other
    // entries are looked up by name and a closing blank, which keeps "FFmpegBinaryName1 " from
    // matching "FFmpegBinaryName10 ten".
    const QString prefixEntry = MakeBooleanKeyLine(true, QStringLiteral("PrefPrefix"));
    struct Row {
        const char* what;
        QString text;
        const char* key;
        bool has;
        // Empty optional and empty text differ: nullopt means no key, or a key with no "</" after
        // it, while an empty QString is a value that was read as empty.
        std::optional<QString> value;
    };
    // Values are written unescaped, so the first "</" ends one: "a</b" reads as "a". For the same
    // reason a prefix text "a</key>b <key>PrefKeepDate 1" closes its entry after "a", and the rest
    // reads as an entry of its own. A key text inside a value that has not been closed is no
    // match.
    const std::vector<Row> rows = {
        {"empty text", QString(), "PrefPrefix 1", false, std::nullopt},
        {"boolean found", prefixEntry, "PrefPrefix 1", true, QString()},
        {"other state not found", prefixEntry, "PrefPrefix 0", false, std::nullopt},
        {"case ignored", entry("Settings_Pos_Top", "12"), "settings_pos_top ", true, QStringLiteral("12")},
        {"empty value", oneLineValueEntry(QStringLiteral("PrefSubFolderName"), QString()), "PrefSubFolderName ", true,
         QString()},
        {"blanks kept", oneLineValueEntry(QStringLiteral("PrefSubFolderName"), QStringLiteral("  a b  ")),
         "PrefSubFolderName ", true, QStringLiteral("  a b  ")},
        {"value cut before </", crValueEntry(QStringLiteral("PrefPrefixText"), QStringLiteral("a</b")),
         "PrefPrefixText ", true, QStringLiteral("a")},
        // whole names only: an index never matches inside a longer index
        {"index 1 not inside 10", entry("FFmpegBinaryName10", "ten"), "FFmpegBinaryName1 ", false, std::nullopt},
        {"index 10 found", entry("FFmpegBinaryName1", "one") + entry("FFmpegBinaryName10", "ten"),
         "FFmpegBinaryName10 ", true, QStringLiteral("ten")},
        {"flag 1 not inside 10", entry("PrefMaxBatchThreads", "10"), "PrefMaxBatchThreads 1", false, std::nullopt},
        {"name not inside a longer name", entry("XPrefPrefixText", "x"), "PrefPrefixText ", false, std::nullopt},
        {"cut file: no </ after the key", QStringLiteral("<key>PrefPrefixText abc"), "PrefPrefixText ", true,
         std::nullopt},
        // a key only where an entry begins, never inside a value
        {"key text inside a value", entry("PrefPrefixText", "PrefSuffixText x"), "PrefSuffixText ", false,
         std::nullopt},
        {"<key> inside a value", entry("PrefPrefixText", "a <key>PrefSuffixText x"), "PrefSuffixText ", false,
         std::nullopt},
        {"flag text inside a value",
         crValueEntry(QStringLiteral("MetadataTitle"), QStringLiteral("AudioSplitChannels 1")), "AudioSplitChannels 1",
         false, std::nullopt},
        {"entry after a value that closes early",
         entry("PrefPrefixText", "a</key>b <key>PrefKeepDate 1") + entry("PrefSuffixText", "s"), "PrefSuffixText ",
         true, QStringLiteral("s")},
        {"a value holding </key ends its entry there", entry("PrefPrefixText", "a</key>b <key>PrefKeepDate 1"),
         "PrefKeepDate 1", true, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString key = QString::fromUtf8(row.key);
        EXPECT_EQ(TextHasKey(row.text, key), row.has);
        EXPECT_EQ(findKeyValue(row.text, key), row.value);
        // GetKeyValue() folds both nullopt cases into an empty text, so a caller that has to tell
        // them from an empty value needs findKeyValue().
        EXPECT_EQ(GetKeyValue(row.text, key), row.value.value_or(QString()));
        // The same answers through an index of the text, from every place.
        std::vector<qsizetype> searched;
        // These answers are collected before the index exists. The bound is inclusive, so a search
        // from the very end of the text is compared too.
        for (qsizetype from = 0; from <= row.text.size(); ++from)
            searched.push_back(findKeyText(row.text, key, from));
        // The lookups below are not handed the index: it works for row.text while this object
        // lives. A deep copy with equal characters has no index, as the check on `copy` shows.
        const KeyTextIndex index(row.text);
        EXPECT_EQ(TextHasKey(row.text, key), row.has);
        EXPECT_EQ(findKeyValue(row.text, key), row.value);
        for (qsizetype from = 0; from <= row.text.size(); ++from)
            EXPECT_EQ(findKeyText(row.text, key, from), searched[size_t(from)]) << from;
        // Another text of the same characters elsewhere is searched as before.
        const QString copy = QString(row.text.data(), row.text.size());
        if (!row.text.isEmpty()) {
            EXPECT_EQ(KeyTextIndex::of(copy), nullptr);
        }
    }
}

TEST(KeyLines, TwiceWrittenEntryReadsFirstAndAnyFlag)
{
    const QString text = entry("PrefProbeSize", "10") + entry("PrefProbeSize", "20")
        + twoLineBooleanEntry(QStringLiteral("PrefKeepDate"), false)
        + twoLineBooleanEntry(QStringLiteral("PrefKeepDate"), true);
    // Of two entries with one name the first gives the value, here 10. A flag written with both
    // digits is found under both.
    EXPECT_EQ(GetKeyValue(text, u"PrefProbeSize "), QStringLiteral("10"));
    EXPECT_TRUE(TextHasKey(text, u"PrefKeepDate 1"));
    EXPECT_TRUE(TextHasKey(text, u"PrefKeepDate 0"));
}

TEST(KeyTextReaderTest, ValueLookupsCutTheUnreadRest)
{
    // "currentEncodepreset" is the beginning of "currentEncodepresetName", and the two stand side
    // by side in the file, so these lookups show that the shorter name stops at its own entry.
    const QString text = entry("currentEncodepreset", "MP4 [.mp4]") + entry("currentEncodepresetName", "My")
        + entry("FFmpegBinaryCount", "2 ") + twoLineBooleanEntry(QStringLiteral("PrefKeepDate"), true);
    KeyTextReader reader(text);
    EXPECT_EQ(reader.takeValue(u"currentEncodepreset"), QStringLiteral("MP4 [.mp4]"));
    EXPECT_EQ(reader.takeValue(u"currentEncodepresetName"), QStringLiteral("My"));
    // the count keeps the blank written before "</key>"
    EXPECT_EQ(reader.takeValue(u"FFmpegBinaryCount"), QStringLiteral("2 "));
    // an entry that stands before the last value found is not seen any more
    EXPECT_FALSE(reader.takeValue(u"currentEncodepreset").has_value());
    EXPECT_FALSE(reader.hasKey(u"currentEncodepresetName "));
    // boolean tests do not cut the rest
    EXPECT_TRUE(reader.hasKey(u"PrefKeepDate 1"));
    EXPECT_TRUE(reader.hasKey(u"PrefKeepDate 1"));
}

TEST(KeyTextReaderTest, BareNameNeverLandsInLongerName)
{
    // Only "currentEncodepresetName" is there: the lookup of the shorter name
    // must not read part of it, and the longer one is still found afterwards.
    KeyTextReader reader(entry("currentEncodepresetName", "Mine"));
    // A lookup that finds nothing must leave the rest uncut, or the next line could not find its
    // entry.
    EXPECT_FALSE(reader.takeValue(u"currentEncodepreset").has_value());
    EXPECT_EQ(reader.takeValue(u"currentEncodepresetName"), QStringLiteral("Mine"));
}

TEST(KeyTextReaderTest, TwelveIndexedEntriesKeepTheirOwnValues)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryName") + QString::number(i),
                                  QStringLiteral("name ") + QString::number(i));
    KeyTextReader reader(text);
    // Taking 0 to 11 in the written order fits the forward cut. Index 1 is also the beginning of
    // 10 and 11, whose values must stay their own.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(reader.takeValue(QString(QStringLiteral("FFmpegBinaryName") + QString::number(i))),
                  QStringLiteral("name ") + QString::number(i));
}

TEST(KeyTextReaderTest, LineEndsDoNotMatter)
{
    const QString crlf = entry("Window_Width", "800") + entry("Window_Pos_Top", "40");
    for (const QString& lineEnd : {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        QString text = crlf;
        // Replaces the break inside an entry as well as the one after it. With "\r\n" the text
        // stays as it was, which serves as the control.
        text.replace(QStringLiteral("\r\n"), lineEnd);
        KeyTextReader reader(text);
        EXPECT_EQ(reader.takeValue(u"Window_Width"), QStringLiteral("800"));
        EXPECT_EQ(reader.takeValue(u"Window_Pos_Top"), QStringLiteral("40"));
    }
}

TEST(KeyTextReaderTest, CutValueIsNotTakenButCutsTheRest)
{
    KeyTextReader reader(QStringLiteral("<key>Window_Width 8"));
    EXPECT_FALSE(reader.takeValue(u"Window_Width").has_value());
    // The key text and its blank are passed although no "</" follows, so the rest is the
    // unfinished value. A later lookup starts from there.
    EXPECT_EQ(reader.rest(), QStringLiteral("8"));
}
