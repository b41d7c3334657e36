// Loading and saving preset files: where they are found, that a load leaves
// the choice for new items, the save guard and its messages, and damaged
// files.

#include "preset_test_support.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "platform/checked_save.h"
#include "prefs/output_choice.h"
#include "prefs/settings_file.h"
#include "presets/builtin_presets.h"
#include "presets/preset_format.h"
#include "presets/preset_row_io.h"
#include "records/filter_record.h"

#include <QRandomGenerator>

#include <functional>

namespace kestrova::test {
namespace {

using LoadSaveTest = PresetTest;

// Puts known values into the four shared fields that a load must not touch, so that a later
// currentChoice() can show whether a load changed one of them. The fields are not put back
// afterwards, so a test that compares them sets them first.
void setCurrentChoice(const char* container, const char* preset, const char* name, qint64 method)
{
    outputChoices().CurrentEncodeContainer = QString::fromLatin1(container);
    outputChoices().CurrentEncodePreset = QString::fromLatin1(preset);
    outputChoices().CurrentEncodePresetName = QString::fromLatin1(name);
    outputChoices().CurrentEncodeLoadMethode = method;
}

// Flattens the four fields into strings in the order setCurrentChoice takes them, the load method
// as decimal text, so that one comparison covers them together: setCurrentChoice("MOV", "x", "y",
// 1) reads back as {"MOV", "x", "y", "1"}.
QStringList currentChoice()
{
    return {outputChoices().CurrentEncodeContainer, outputChoices().CurrentEncodePreset,
            outputChoices().CurrentEncodePresetName, QString::number(outputChoices().CurrentEncodeLoadMethode)};
}

// A load fills the item only: the choice for new items is the user's pick in
// the presets menu, never what the program loads for its own ends.
TEST_F(LoadSaveTest, SavedUserPresetLandsInThePerUserFolderAndALoadLeavesTheChoiceForNewItems)
{
    auto item = importedItem();
    item->EncodePreset = QStringLiteral("Shown text");
    item->EncodeContainer = QStringLiteral("MKV");
    const QString name = presetName(QStringLiteral("user"));
    // Differs from the file name given to SavePreset, so the check after the load can tell that
    // the item's name comes from the file's content and not from the name it was looked up by.
    item->EncodePresetName = QStringLiteral("Name inside the file");
    BatchItems.append(item);
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    // The preset manager and the presets menu list the ".prf" files of the
    // per-user folder.
    EXPECT_TRUE(
        QDir(platform::userDataFolder()).entryList({QStringLiteral("*.prf")}).contains(name + QStringLiteral(".prf")));
    // The built text ends in "</plist>" and a carriage return; the save adds one line feed after
    // it, which gives the file this "\r\n" ending.
    EXPECT_TRUE(readBytes(userPresetPath(name)).endsWith("</dict>\r</plist>\r\n"));

    // Differs from what is loaded in each field: the file holds MKV and is loaded from source 0,
    // so a load that wrote its container or its source here would turn "MOV" or "1" into something
    // else.
    setCurrentChoice("MOV", "x", "y", 1);
    // A second item takes the load. Loading into the saved item would prove nothing, as it already
    // holds the expected values.
    auto target = importedItem();
    select(target);
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(currentChoice(),
              (QStringList{QStringLiteral("MOV"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("1")}));
    EXPECT_EQ(target->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(target->EncodePreset, QStringLiteral("Shown text"));
    EXPECT_EQ(target->EncodePresetName, QStringLiteral("Name inside the file"));
    // Saving again under the same name replaces the file.
    item->EncodeContainer = QStringLiteral("WEBM");
    // The new container is set on the saved item alone, so WEBM can reach the target only through
    // the replaced file.
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(target->EncodeContainer, QStringLiteral("WEBM"));
    EXPECT_TRUE(messages.isEmpty());
}

// The third argument of LoadPreset picks the source: 0 is the per-user folder, 1 the program's own
// presets, and another number such as 2 names no source. A failed load returns false and has to
// leave the item and the choice alone for each of them.
TEST_F(LoadSaveTest, AFileThatCannotBeReadChangesNothingAndIsNamed)
{
    auto item = importedItem();
    item->EncodeContainer = QStringLiteral("AVI");
    select(item);

    setCurrentChoice("MKV", "a", "b", 0);
    EXPECT_FALSE(LoadPreset(*selectedItem(), presetName(QStringLiteral("missing")), 0));
    EXPECT_EQ(currentChoice(),
              (QStringList{QStringLiteral("MKV"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("0")}));
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));

    // A missing built-in preset changes neither the current choice nor the
    // item, and is named.
    const QString missing = presetName(QStringLiteral("missing built-in"));
    // Drops what the failed load above may have told, so that the count of one below belongs to
    // the built-in preset alone.
    messages.clear();
    EXPECT_FALSE(LoadPreset(*selectedItem(), missing, 1));
    EXPECT_EQ(currentChoice(),
              (QStringList{QStringLiteral("MKV"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("0")}));
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], missingPresetMessage(missing, 1));
    EXPECT_TRUE(messages[0].contains(QLatin1Char('"') + missing + QLatin1Char('"'))) << messages[0].toStdString();
    // Unless the caller tells it its own way.
    EXPECT_FALSE(LoadPreset(*selectedItem(), missing, 1, false));
    // The list was not cleared before this load, so the size of 1 is the earlier message: with
    // false as the fourth argument the failure adds none, and the return value is the caller's
    // only sign of it.
    EXPECT_EQ(messages.size(), 1);

    // Another source, and names that are no plain file names, read nothing.
    setCurrentChoice("MKV", "a", "b", 0);
    EXPECT_FALSE(LoadPreset(*selectedItem(), QStringLiteral("x"), 2));
    // A name with a slash is refused as a name before it can become a path, so the load does not
    // step out of the per-user folder. The save takes another way and strips such characters.
    EXPECT_FALSE(LoadPreset(*selectedItem(), QStringLiteral("../") + presetName(), 0));
    EXPECT_FALSE(LoadPreset(*selectedItem(), QStringLiteral(".."), 0));
    EXPECT_EQ(currentChoice()[0], QStringLiteral("MKV"));
}

TEST_F(LoadSaveTest, TheNameIsUsedVerbatimAndAFileThatIsNoWholePresetIsRefused)
{
    // The name itself ends in ".prf", so the file on disk ends in ".prf.prf". A loader that took
    // the suffix as already given would look for a file that was never written.
    const QString name = presetName(QStringLiteral("verbatim")) + QStringLiteral(".prf");
    ASSERT_TRUE(writeBytes(userPresetPath(name), wholePresetText().toUtf8()));
    auto item = importedItem();
    item->EncodeContainer = QStringLiteral("AVI");
    // Starts at a value the preset does not hold, so that -1 after the load shows the field was
    // overwritten. The same 28 is set again further down to show the opposite for a refused file.
    item->video()->QVideo = 28;
    select(item);
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0)) << "looked for as the name followed by \".prf\"";
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(item->video()->QVideo, -1);
    EXPECT_FALSE(LoadPreset(*selectedItem(), presetName(QStringLiteral("verbatim")) + QLatin1Char(' '), 0));

    // A file with none of a preset's keys gives nothing of itself.
    ASSERT_TRUE(writeBytes(userPresetPath(name), "<key>Unknown 1</key>"));
    item->EncodeContainer = QStringLiteral("AVI");
    item->video()->QVideo = 28;
    // The load just above failed on a name without a file and may have left a message, which would
    // spoil the count below.
    messages.clear();
    EXPECT_FALSE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
    EXPECT_EQ(item->video()->QVideo, 28);
    ASSERT_EQ(messages.size(), 1);
    // The file has an entry, so it is not refused as one that "holds no settings"; the check goes
    // on to the preset's keys and names the one that opens a saved file, EncodePreset.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"EncodePreset\" is missing"))) << messages[0].toStdString();
}

// A file that holds no entry at all (empty, blanks, text of another kind)
// would give the item empty codecs: it is refused with a message, and the
// item and the current choice stay as they were. So is a value longer than
// any setting needs (the preset's own options may be longer than the rest).
TEST_F(LoadSaveTest, EmptyFilesAndOverlongValuesAreRefused)
{
    auto item = importedItem();
    item->EncodeContainer = QStringLiteral("AVI");
    select(item);
    outputChoices().CurrentEncodeContainer = QStringLiteral("AVI");
    // Makes an otherwise whole preset in which one key has a value of the given length, so that
    // the length is the one thing that can get the file refused.
    const auto with = [](const char* key, qsizetype length) {
        return wholePresetText({{QString::fromLatin1(key), QString(length, QLatin1Char('v'))}}).toUtf8();
    };
    QString outside = wholePresetText();
    // Puts the megabyte just before the closing tag, after the last entry. It belongs to no key,
    // so the message has to describe the place instead of naming a key.
    outside.insert(outside.indexOf(QStringLiteral("</dict>")), QString(1024 * 1024, QLatin1Char('x')));
    // The lengths sit on both sides of two limits. A title of 4096 characters is within 8 KB and
    // loads, one of 1024 * 1024 does not. Options of 40 * 1024 = 40960 load although they exceed 8
    // KB, because their own limit is 64 KB = 65536, which 70 * 1024 = 71680 passes.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason; // empty: loaded
    } cases[] = {
        {"empty", QByteArray(), "holds no settings"},
        {"blanks", "  \r\n\t", "holds no settings"},
        {"another kind of file", "ffmpeg -i a.mp4 b.mkv\n", "holds no settings"},
        {"a 1 MB title", with("MetadataTitle", 1024 * 1024), "\"MetadataTitle\" is longer than the 8 KB"},
        {"a 1 MB drawn text", with("filterDrawTextText0", 1024 * 1024), "\"filterDrawTextText0\""},
        {"a 1 MB brand", with("GeneralVideoBrand", 1024 * 1024), "\"GeneralVideoBrand\""},
        {"1 MB outside any entry", outside.toUtf8(), "(a text outside any entry)"},
        {"options past their limit", with("VideoUserEncodeOptions", 70 * 1024),
         "\"VideoUserEncodeOptions\" is longer than the 64 KB"},
        {"a path-long title", with("MetadataTitle", 4096), ""},
        {"long options", with("VideoUserEncodeOptions", 40 * 1024), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString name = presetName(QStringLiteral("refused"));
        // The cases share one file name, so this write replaces the file of the case before.
        ASSERT_TRUE(writeBytes(userPresetPath(name), c.bytes));
        const bool loaded = LoadPreset(*selectedItem(), name, 0);
        // An empty reason is found by its first character being the terminating zero. Such a case
        // must load, the others must fail with the reason as a part of the message.
        if (*c.reason == 0) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(item->EncodeContainer, QStringLiteral("MKV"));
            // Back to AVI before the next case. The two loading cases follow each other, and
            // without this the second would find MKV already there and pass even if its load did
            // nothing.
            item->EncodeContainer = QStringLiteral("AVI");
            outputChoices().CurrentEncodeContainer = QStringLiteral("AVI");
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.size(), 1);
        // The message has to name the preset as well as the reason, since it is what tells the
        // user which file was refused.
        EXPECT_TRUE(messages[0].contains(name)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.reason))) << messages[0].toStdString();
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
        EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("AVI"));
    }

    // A preset this program saved holds what the user typed: read as it is.
    messages.clear();
    const QString own = presetName(QStringLiteral("own"));
    // 10 * 1024 = 10240 characters, more than the 8 KB that stopped the title above. The
    // difference is that SavePreset wrote this file, not writeBytes.
    item->EncodePreset = QString(10 * 1024, QLatin1Char('p'));
    ASSERT_TRUE(SavePreset(own, item));
    // Emptied so that the 10240 characters counted after the load can come only from the file.
    item->EncodePreset.clear();
    EXPECT_TRUE(LoadPreset(*selectedItem(), own, 0));
    EXPECT_EQ(item->EncodePreset.size(), 10 * 1024);
    EXPECT_TRUE(messages.isEmpty());
}

// SavePreset returns false here only while the guard is up. A name it cannot use and a target it
// cannot write give true along with a message, so true does not mean that a file was written; the
// checks look at the messages and the disk instead.
TEST_F(LoadSaveTest, SaveGuardNamesAndPermissions)
{
    auto item = importedItem();
    BatchItems.append(item);

    // While the settings file (or another preset) is written, nothing is saved.
    settingsGuards().SavingSettings = true;
    EXPECT_FALSE(SavePreset(presetName(QStringLiteral("guarded")), BatchItems.at(0)));
    EXPECT_FALSE(QFile::exists(userPresetPath(presetName(QStringLiteral("guarded")))));
    // The guard was raised by hand, so it has to be lowered by hand; the saves below would
    // otherwise return false without trying.
    settingsGuards().SavingSettings = false;

    // ":" and "/" leave the name; nothing is written outside the folder.
    const QString parent = QFileInfo(platform::userDataFolder()).absolutePath();
    const QString escape = QStringLiteral("escape-") + presetName();
    // Losing just its slash, "../escape-..." becomes "..escape-...", a plain file name inside the
    // folder. The dots stay, and the two checks on the disk look at both places.
    ASSERT_TRUE(SavePreset(QStringLiteral("../") + escape, BatchItems.at(0)));
    // A save that succeeds has to lower the guard it works under, or the next one would be turned
    // away.
    EXPECT_FALSE(settingsGuards().SavingSettings);
    EXPECT_FALSE(QFile::exists(parent + QLatin1Char('/') + escape + QStringLiteral(".prf")));
    EXPECT_TRUE(QFile::exists(userPresetPath(QStringLiteral("..") + escape)));
    // ":" and "/" are dropped and nothing is put in their place, so "a:b/" and the rest become
    // "ab" and the rest. Names that differ only in such characters therefore share one file.
    ASSERT_TRUE(SavePreset(QStringLiteral("a:b/") + presetName(QStringLiteral("c")), BatchItems.at(0)));
    EXPECT_TRUE(QFile::exists(userPresetPath(QStringLiteral("ab") + presetName(QStringLiteral("c")))));

    // A name with nothing usable left is refused with a message.
    EXPECT_TRUE(SavePreset(QStringLiteral("::"), BatchItems.at(0)));
    // Both characters of "::" are dropped and an empty name remains. Comparing the whole list also
    // proves that there was exactly one message.
    EXPECT_EQ(messages, QStringList{QString::fromLatin1(PresetBadNameMessage)});
    messages.clear();

    // A target that cannot be written keeps what it holds.
    const QString blocked = presetName(QStringLiteral("blocked"));
    // A folder standing where the file should go makes the write fail for the super-user too,
    // which the read-only file below cannot do.
    ASSERT_TRUE(QDir().mkpath(userPresetPath(blocked)));
    EXPECT_TRUE(SavePreset(blocked, BatchItems.at(0)));
    EXPECT_EQ(messages, QStringList{QString::fromLatin1(PresetNoPermissionMessage)});
    EXPECT_TRUE(QFileInfo(userPresetPath(blocked)).isDir());
    // The blocking folder goes away again, so that it is not left among the presets.
    QDir(userPresetPath(blocked)).removeRecursively();
    messages.clear();

    const QString readOnly = presetName(QStringLiteral("read only"));
    ASSERT_TRUE(writeBytes(userPresetPath(readOnly), "old content"));
    // Takes write access from the owner. The super-user can write all the same, so the checks run
    // only if the system reports the file as not writable.
    QFile::setPermissions(userPresetPath(readOnly), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    if (!QFileInfo(userPresetPath(readOnly)).isWritable()) { // not so for the super-user
        EXPECT_TRUE(SavePreset(readOnly, BatchItems.at(0)));
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(PresetNoPermissionMessage)});
        // The old bytes must survive: a save that emptied the target before finding out that it
        // may not write would fail here.
        EXPECT_EQ(readBytes(userPresetPath(readOnly)), QByteArray("old content"));
    }
    QFile::setPermissions(userPresetPath(readOnly), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A failure while the text is built leaves no file and lowers the guard.
    EXPECT_THROW(SavePreset(presetName(QStringLiteral("no item")), nullptr), NilObjectException);
    // The exception leaves SavePreset on a path that skips its normal end. If the guard stayed up
    // there, later saves would return false just as the guarded one at the top of this test does.
    EXPECT_FALSE(settingsGuards().SavingSettings);
    EXPECT_FALSE(QFile::exists(userPresetPath(presetName(QStringLiteral("no item")))));
}

// A preset save that fails at its flush (injected, and a real full disk on a
// tmpfs when root): the preset of that name stays byte for byte, no
// temporary file is left, and one message names the file and the reason.
TEST_F(LoadSaveTest, AFailedSaveKeepsThePresetOfThatName)
{
    auto item = importedItem();
    BatchItems.append(item);
    const QString name = presetName(QStringLiteral("kept"));
    const QString path = userPresetPath(name);
    // The preset on disk holds MKV, and the item is turned to WEBM once the bytes are noted. A
    // save that got through would therefore change the file, and the comparison with the noted
    // bytes would show it.
    item->EncodeContainer = QStringLiteral("MKV");
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    const QByteArray before = readBytes(path);
    // The list of saved presets lies beside them and belongs to a save too, so a failed one must
    // leave it as it was.
    const QByteArray listBefore = readBytes(presets::savedPresetListPath());
    ASSERT_FALSE(before.isEmpty());
    item->EncodeContainer = QStringLiteral("WEBM");

    // Checks what must hold after a failed save and empties the messages for the next step. An
    // ASSERT inside it ends only this lambda, which is enough to keep messages[0] from being read
    // when the list is empty.
    const auto expectKept = [&](const char* reason) {
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(readBytes(presets::savedPresetListPath()), listBefore);
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages[0].startsWith(QString::fromLatin1(PresetWriteFailedMessage)));
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(path))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QLatin1String(reason))) << messages[0].toStdString();
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // is found as well.
        QStringList left = QDir(platform::userDataFolder()).entryList(QDir::Files | QDir::Hidden);
        // Sorted because the comparison depends on order; the expected list counts on the preset's
        // name coming before "saved_presets.sha256".
        left.sort();
        EXPECT_EQ(left, (QStringList{name + QStringLiteral(".prf"), QStringLiteral("saved_presets.sha256")}));
        messages.clear();
    };

    // The hook is asked with the target's path. A text makes that save fail with it as the reason,
    // and nullopt lets the save go on, so only the preset itself is hit here.
    platform::setSaveFaultForTesting([&](const QString& target) -> std::optional<QString> {
        if (target == path)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    EXPECT_TRUE(SavePreset(name, BatchItems.at(0)));
    // Taken out at once: the hook refers to this test's local path, and the saves on the full disk
    // below have to fail for a real reason.
    platform::setSaveFaultForTesting({});
    expectKept("No space left on device");

    test::FullDiskFolder disk(platform::userDataFolder());
    if (!disk.isMounted()) {
        // Ends the test as skipped where no small disk can be mounted; the injected failure has
        // been checked by then.
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    item->EncodeContainer = QStringLiteral("MKV");
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    // The preset is saved anew on the mounted disk. It must give the same bytes as the first save,
    // which lets "before" serve as the measure for this half too.
    ASSERT_EQ(readBytes(path), before);
    const QByteArray listOnDisk = readBytes(presets::savedPresetListPath());
    // Filled only after the good preset and its list are in place, as their own saves need the
    // room.
    ASSERT_TRUE(disk.fill());
    item->EncodeContainer = QStringLiteral("WEBM");
    EXPECT_TRUE(SavePreset(name, BatchItems.at(0)));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(readBytes(presets::savedPresetListPath()), listOnDisk);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("No space left on device"))) << messages[0].toStdString();
}

// A preset that is cut, or says two things at once, is refused naming the
// key, and nothing of it reaches the item; a whole one loads in any order.
TEST_F(LoadSaveTest, APresetIsCheckedWholeBeforeAnythingOfItIsApplied)
{
    // One video stream, two audio streams and no subtitle. The second audio stream gives the cases
    // keys with the index 1, such as AudioCodec1, and a list longer than that of the item they are
    // loaded into.
    auto source = importedItem(1, 2, 0);
    source->EncodePreset = QStringLiteral("Damaged");
    source->EncodeContainer = QStringLiteral("MKV");
    source->EncodeFileExtension = QStringLiteral(".mkv");
    source->video()->codec = QStringLiteral("H264");
    source->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    source->EncodeAudioStreamsObjects[1]->codec = QStringLiteral("AC3");
    source->video()->PixelFormat = QStringLiteral("YUV420p");
    source->EncodeAudioStreamsObjects[0]->sampelrate = QStringLiteral("48000Hz");
    source->EncodeAudioStreamsObjects[1]->channels = QStringLiteral("Stereo");
    source->EncodeAudioStreamsObjects[1]->ExternalFile = makeFile(QStringLiteral("/music/a.wav"));
    auto f = std::make_shared<FilterObject>();
    f->filterType = QStringLiteral("Scale");
    source->EncodeFilterObjects.push_back(f);
    // The line feed is what a save adds to the built text, so these are the bytes of a saved file.
    const QByteArray good = (buildPresetText(*source) + QLatin1Char('\n')).toUtf8();
    const QByteArray mp4 = readBytes(platform::programPresetsFolder() + QStringLiteral("/MP4 Container [.mp4].prf"));
    ASSERT_FALSE(mp4.isEmpty());

    // Keeps everything up to and including the mark. "<key>AudioCodec0 AA" thus ends in the middle
    // of "AAC", an entry that is begun but not closed.
    const auto cutAfter = [&](const char* mark) {
        const qsizetype at = good.indexOf(mark);
        EXPECT_GE(at, 0) << mark;
        return good.left(at + qsizetype(qstrlen(mark)));
    };
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray b = good;
        // A text that is not found would leave the preset whole. For the "ac3" case, which is
        // meant to load, that would go unnoticed without this check.
        EXPECT_TRUE(b.contains(from)) << from;
        return b.replace(from, to);
    };
    QByteArray reversed;
    {
        QList<QByteArray> lines = good.split('\r');
        // Entries end in a carriage return, so turning the pieces round puts the closing tags
        // first and the header last. That this loads shows that entries are found by key, not by
        // place.
        std::reverse(lines.begin(), lines.end());
        reversed = lines.join('\r');
    }
    QByteArray random(20000, '\0');
    // The fixed seed gives the same 20000 bytes on each run, so the result of this case does not
    // change from run to run.
    QRandomGenerator gen(7);
    for (char& c : random)
        c = char(gen.bounded(256));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* told; // in the message naming the key; nullptr: it loads
    };
    // Stream counts are written as the highest index, so two audio streams appear as
    // "AudioStreamsCount 1", while one filter is "FilterStreamsCount 1". The case with two
    // containers also turns the extension into ".exe", yet the message is about the key given
    // twice: that is told before the extension is held against the container.
    const Case cases[] = {
        {"the first half of the built-in MP4 preset", mp4.left(mp4.size() / 2), "\"VideoStreamsCount\" is missing"},
        {"cut in the middle of the audio section", cutAfter("<key>AudioCodec0 AA"),
         "\"FilterStreamsCount\" is missing"},
        {"cut right after a file key", cutAfter("<key>265ToneMappingFileX"), "\"VideoStreamsCount\" is missing"},
        {"cut after the metadata count key", cutAfter("<key>MetadataCount "), "is missing"},
        {"cut after its last entry", good.left(good.indexOf("</dict>")), "the file was cut off"},
        {"a key given twice with two values",
         replaced("<key>EncodeContainer MKV</key><false/>\r<key>FileExtension .mkv",
                  "<key>EncodeContainer MP4</key><false/>\r<key>EncodeContainer MKV</key><false/>\r"
                  "<key>FileExtension .exe"),
         "\"EncodeContainer\" is given twice with different values (\"MP4\" and \"MKV\")"},
        {"a flag given both ways",
         replaced("<key>WriteMoovAtom 0</key>", "<key>WriteMoovAtom 0</key><key>WriteMoovAtom 1</key>"),
         "\"WriteMoovAtom\" is given twice"},
        {"an extension the container does not write", replaced("<key>FileExtension .mkv", "<key>FileExtension .exe"),
         "\"FileExtension\" (\".exe\") is no extension the container MKV writes"},
        {"a container Kestrova does not write",
         replaced("<key>EncodeContainer MKV", "<key>EncodeContainer M\xff\xfeKV"),
         "\"EncodeContainer\" names no container"},
        {"a codec left empty", replaced("<key>VideoCodec0 H264<", "<key>VideoCodec0 <"),
         "\"VideoCodec0\" names no codec"},
        {"a video codec Kestrova does not offer", replaced("<key>VideoCodec0 H264<", "<key>VideoCodec0 NOPE_CODEC<"),
         "\"VideoCodec0\" (\"NOPE_CODEC\") names no codec Kestrova offers for MKV ("},
        {"a video codec of another container", replaced("<key>VideoCodec0 H264<", "<key>VideoCodec0 WMV2<"),
         "\"VideoCodec0\" (\"WMV2\") names no codec Kestrova offers for MKV ("},
        {"an audio codec Kestrova does not offer", replaced("<key>AudioCodec1 AC3<", "<key>AudioCodec1 NOPE_CODEC<"),
         "\"AudioCodec1\" (\"NOPE_CODEC\") names no codec Kestrova offers for MKV with H264 ("},
        {"a codec in the case of another program", replaced("<key>AudioCodec1 AC3<", "<key>AudioCodec1 ac3<"), nullptr},
        {"a pixel format no list holds", replaced("<key>PixelFormat0 YUV420p<", "<key>PixelFormat0 yuv999p<"),
         "\"PixelFormat0\" (\"yuv999p\") is no row Kestrova offers there"},
        {"a sample rate no list holds", replaced("<key>SampleRate0 48000Hz<", "<key>SampleRate0 12345Hz<"),
         "\"SampleRate0\" (\"12345Hz\") is no row Kestrova offers there"},
        {"channels no list holds", replaced("<key>AudioChannels1 Stereo<", "<key>AudioChannels1 Quadraphonic<"),
         "\"AudioChannels1\" (\"Quadraphonic\") is no row Kestrova offers there"},
        {"counts far larger than the records that follow",
         replaced("<key>FilterStreamsCount 1<", "<key>FilterStreamsCount 4000000000<"),
         "\"FilterStreamsCount\" (\"4000000000\") is not a count"},
        {"a count that is no whole number", replaced("<key>AudioStreamsCount 1<", "<key>AudioStreamsCount 1e12<"),
         "\"AudioStreamsCount\" (\"1e12\") is not a count"},
        {"random bytes", random, "holds no settings"},
        {"entries in reverse order", reversed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = presetName(QStringLiteral("damaged"));
        ASSERT_TRUE(writeBytes(userPresetPath(name), c.bytes));
        // A fresh item for each case, with one audio stream and no filter. Two streams and a
        // filter after a load, or one stream and none after a refusal, then show plainly whether
        // the file was applied.
        auto item = importedItem(1, 1, 0);
        item->EncodePreset = QStringLiteral("Before");
        item->EncodeContainer = QStringLiteral("AVI");
        item->EncodeFileExtension = QStringLiteral(".avi");
        item->video()->codec = QStringLiteral("MPEG4");
        item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("MP3");
        BatchItems.clear();
        select(item);
        outputChoices().CurrentEncodePreset = QStringLiteral("before");
        messages.clear();
        const bool loaded = LoadPreset(*selectedItem(), name, 0);
        if (!c.told) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(item->EncodeContainer, QStringLiteral("MKV"));
            // The load has to add a stream to the item's one. Being an ASSERT, it also keeps the
            // next lines from reading an element that is not there.
            ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 2u);
            ASSERT_TRUE(item->EncodeAudioStreamsObjects[1]->ExternalFile);
            EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->ExternalFile->path(), QStringLiteral("/music/a.wav"));
            ASSERT_EQ(item->EncodeFilterObjects.size(), 1u);
            EXPECT_EQ(item->EncodeFilterObjects[0]->filterType, QStringLiteral("Scale"));
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QLatin1Char('"') + name + QLatin1Char('"'))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.told))) << messages[0].toStdString();
        // Nothing of it was applied.
        EXPECT_EQ(item->EncodePreset, QStringLiteral("Before"));
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
        EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".avi"));
        EXPECT_EQ(item->video()->codec, QStringLiteral("MPEG4"));
        // The number of streams is checked besides the codec, because a load that stopped halfway
        // could have added records before it met the damage.
        ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
        EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("MP3"));
        EXPECT_TRUE(item->EncodeFilterObjects.empty());
        EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("before"));
    }
}

TEST_F(LoadSaveTest, AFileLargerThanAnyPresetIsNotRead)
{
    const QString name = presetName(QStringLiteral("huge"));
    {
        QFile f(userPresetPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Gives the file its 17 MB without writing them. The block around it closes the file, so
        // the load meets it at its full size.
        ASSERT_TRUE(f.resize(17 * 1024 * 1024));
    }
    auto item = importedItem();
    item->EncodeContainer = QStringLiteral("AVI");
    select(item);
    EXPECT_FALSE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
}

} // namespace
} // namespace kestrova::test
