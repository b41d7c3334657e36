// Presets from elsewhere: a file extension that could lead the output out of
// its folder is refused, and a preset's own ffmpeg options are used only
// when this program saved the file or the user agrees.

#include "preset_test_support.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "prefs/output_choice.h"
#include "presets/preset_format.h"

namespace kestrova::test {
namespace {

using SharedPresetTest = PresetTest;

// Builds a preset file straight from key and value pairs. SavePreset has no part in it, so a file
// written with these bytes is not one that the program has recorded as its own.
QByteArray presetWith(const std::vector<std::pair<QString, QString>>& entries)
{
    return (wholePresetText(entries) + QLatin1Char('\n')).toUtf8();
}

TEST_F(SharedPresetTest, AFileExtensionThatIsNoPlainNamePartOrNotTheContainersIsRefusedAndChangesNothing)
{
    // `plain` tells which refusal is expected: false for an extension refused for its form, true
    // for one that is refused, if at all, because it does not belong to the container. Only a
    // plain extension can load.
    struct Case {
        const char* extension;
        const char* container;
        bool plain;
        bool loads;
    };
    // Letter case does not matter for the match: ".MKV" loads with MKV. An empty extension and
    // "mkv" without its dot pass as plain but match no container, while ".mov.mp4" is refused for
    // its form although its last part would suit MP4.
    const Case cases[] = {
        {".mov", "MOV", true, true},
        {".MKV", "MKV", true, true},
        {".m2ts", "AVCHD", true, true},
        {".a_b-c+d", "MKV", true, false},
        {"", "MKV", true, false},
        {"mkv", "MKV", true, false},
        {".mov", "MKV", true, false},
        {".mov/../x.mov", "MOV", false, false},
        {".mov/../../x/out.mov", "MOV", false, false},
        {"/tmp/x", "MOV", false, false},
        {".m p4", "MP4", false, false},
        {"..", "MOV", false, false},
        {".", "MOV", false, false},
        {".mov\\x", "MOV", false, false},
        {".mov.mp4", "MP4", false, false},
        {".mov\tx", "MOV", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString name = presetName(QStringLiteral("ext"));
        ASSERT_TRUE(writeBytes(userPresetPath(name),
                               presetWith({{QStringLiteral("EncodeContainer"), QString::fromUtf8(c.container)},
                                           {QStringLiteral("FileExtension"), QString::fromUtf8(c.extension)}})));
        // No case uses AVI, so these values can only be found afterwards if the load left the item
        // alone.
        auto item = importedItem();
        item->EncodeContainer = QStringLiteral("AVI");
        item->EncodeFileExtension = QStringLiteral(".avi");
        select(item);
        // The output choices and the message list outlive one round of the loop. They are set anew
        // so that the checks below see only what this load did.
        outputChoices().CurrentEncodePreset = QStringLiteral("before");
        outputChoices().CurrentEncodeLoadMethode = 1;
        messages.clear();

        EXPECT_EQ(LoadPreset(*selectedItem(), name, 0), c.loads);
        if (c.loads) {
            // The extension keeps the spelling of the preset: ".MKV" is not turned into lower
            // case.
            EXPECT_EQ(item->EncodeFileExtension, QString::fromUtf8(c.extension));
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        } else {
            // The preset also carries a container, so finding AVI here shows that the refusal
            // comes before any value is applied, not halfway through the load.
            EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".avi"));
            EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
            EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("before"));
            EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, 1);
            ASSERT_EQ(messages.size(), 1);
            // The two refusals have different texts, so this also proves which check stopped the
            // load.
            if (c.plain)
                EXPECT_TRUE(messages[0].contains(QStringLiteral("is no extension the container ")))
                    << messages[0].toStdString();
            else
                EXPECT_EQ(messages[0], presetExtensionRefusedMessage(name, QString::fromUtf8(c.extension)));
        }
    }
}

TEST_F(SharedPresetTest, AnotherOnesPresetAsksBeforeItsOwnOptionsAreUsed)
{
    // The quotes inside this text must come through the file and into the question unchanged,
    // since the question is compared as a whole.
    const QString decode = QStringLiteral("-f lavfi -i \"color=red\"");
    const QString encode = QStringLiteral("-y /home/user/.profile");
    const QString name = presetName(QStringLiteral("shared"));
    ASSERT_TRUE(writeBytes(userPresetPath(name),
                           presetWith({{QStringLiteral("VideoUserDecodeOptions"), decode},
                                       {QStringLiteral("VideoUserEncodeOptions"), encode}})));
    auto item = importedItem();
    // An option already on the item shows that "No" empties the field: "-old" must not survive the
    // load either.
    item->general()->EncodeOption_CustomEncodeoptions = QStringLiteral("-old");
    select(item);

    // "No": the rest of the preset loads, without the options.
    answerYes = false;
    // Declining the options is no failure: the load still returns true, and one question covers
    // both texts.
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(questions, QStringList{presetOptionsQuestion(decode, encode)});
    EXPECT_TRUE(questions.value(0).contains(decode) && questions.value(0).contains(encode))
        << "the exact option texts are shown";
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(item->general()->EncodeOption_Customdecodeoptions, QString());
    EXPECT_EQ(item->general()->EncodeOption_CustomEncodeoptions, QString());

    // The same file is asked about once in a run (an import loads the
    // current preset for every file).
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    // The count stays at 1 and the options stay empty, so the earlier "No" still holds for the
    // second load.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(item->general()->EncodeOption_CustomEncodeoptions, QString());

    // Changed content is asked about again; "Yes" applies the options.
    ASSERT_TRUE(writeBytes(userPresetPath(name), presetWith({{QStringLiteral("VideoUserEncodeOptions"), encode}})));
    answerYes = true;
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(questions.size(), 2);
    // Only the encode options are left in the file, so the decode text in the question is empty.
    EXPECT_EQ(questions.value(1), presetOptionsQuestion(QString(), encode));
    EXPECT_EQ(item->general()->EncodeOption_CustomEncodeoptions, encode);

    // A preset without options of its own asks nothing.
    ASSERT_TRUE(writeBytes(userPresetPath(name),
                           presetWith({{QStringLiteral("EncodeContainer"), QStringLiteral("MP4")},
                                       {QStringLiteral("FileExtension"), QStringLiteral(".mp4")}})));
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    // The answer is still "Yes" here, so only the count can show that nothing was asked.
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(SharedPresetTest, APresetThisProgramSavedKeepsItsOptionsUnaskedUntilItsBytesChange)
{
    auto source = importedItem();
    source->EncodeContainer = QStringLiteral("MKV");
    source->EncodeFileExtension = QStringLiteral(".mkv");
    source->video()->codec = QStringLiteral("H264");
    source->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    source->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-hwaccel auto");
    source->general()->EncodeOption_CustomEncodeoptions = QStringLiteral("-tune film");
    BatchItems.append(source);
    const QString name = presetName(QStringLiteral("own"));
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    // Saving also writes the list that later loads rely on to recognise the program's own files.
    EXPECT_TRUE(QFile::exists(presets::savedPresetListPath()));

    auto target = importedItem();
    select(target);
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(target->general()->EncodeOption_Customdecodeoptions, QStringLiteral("-hwaccel auto"));
    EXPECT_EQ(target->general()->EncodeOption_CustomEncodeoptions, QStringLiteral("-tune film"));

    // Saving another preset keeps the first one's record.
    ASSERT_TRUE(SavePreset(presetName(QStringLiteral("other")), BatchItems.at(0)));
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_TRUE(questions.isEmpty());

    // Someone else's edit of the file (or a file copied over it) is no
    // longer the program's own.
    QByteArray bytes = readBytes(userPresetPath(name));
    // The name stays the same and only these bytes differ, so the record must depend on content as
    // well as on name. Had the replacement found nothing, no question would follow and the count
    // below would fail.
    bytes.replace("-tune film", "-y /tmp/elsewhere.mp4");
    ASSERT_TRUE(writeBytes(userPresetPath(name), bytes));
    answerYes = false;
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(questions.size(), 1);
    // The target held "-tune film" from the loads before; refusing the edited preset clears it as
    // well.
    EXPECT_EQ(target->general()->EncodeOption_CustomEncodeoptions, QString());

    // The same bytes under another file name were not saved as that name.
    auto copy = readBytes(userPresetPath(presetName(QStringLiteral("other"))));
    const QString renamed = presetName(QStringLiteral("renamed"));
    ASSERT_TRUE(writeBytes(userPresetPath(renamed), copy));
    ASSERT_TRUE(LoadPreset(*selectedItem(), renamed, 0));
    EXPECT_EQ(questions.size(), 2);
}

} // namespace
} // namespace kestrova::test
