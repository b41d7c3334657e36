// The check that refuses stream copy: which records count for which kind,
// and the one message it shows.

#include "settings_fixture.h"

#include "ui/settings/passthru_check.h"

using namespace kestrova;
using namespace kestrova::test;

// Runs a table of cases through CheckPassthruConflicts: each row builds a new item from its filter
// kinds and subtitle types, asks about one kind, then compares the returned refusal and the
// messages collected by the fixture.
TEST_F(SettingsFixture, PassthruConflicts)
{
    // The three texts are compared whole, so a change of wording in the check, line breaks
    // included, has to be made here too.
    const QString video = QStringLiteral("You cannot set the video codec to 'Passthru' when video filters are present."
                                         "\n\nFirst remove all video filters in the right pane.");
    const QString audio = QStringLiteral("You cannot set the audio codec to 'Passthru' when audio filters are present."
                                         "\n\nFirst remove all audio filters in the right pane.");
    const QString hard = QStringLiteral("You cannot set the video codec to 'Passthru' when hardburning subtitles are "
                                        "present.\n\nFirst remove the hardburning subtitles in the right pane.");
    struct Case {
        const char* what;
        QStringList filterKinds;
        QStringList subtitleTypes;
        const char* kind;
        bool refused;
        // Empty means that no message may appear, which is separate from the refusal: the "Data"
        // row expects true and no text.
        QString message;
    };
    // Letter case differs between records and kinds on purpose: "hard" asked for as
    // "hardburnsubtitles" must still be refused.
    const Case cases[] = {
        {"nothing", {}, {}, "Video", false, {}},
        {"three video filters: one message", {"Video", "video", "VIDEO"}, {}, "Video", true, video},
        {"only audio filters, asked for video", {"Audio"}, {}, "Video", false, {}},
        {"only audio filters, asked for audio", {"Audio"}, {}, "audio", true, audio},
        {"a burned subtitle, asked for video filters", {}, {"Hard"}, "Video", false, {}},
        {"soft subtitles only", {}, {"Soft", "Soft"}, "HardburnSubtitles", false, {}},
        {"a burned subtitle", {}, {"Soft", "hard"}, "hardburnsubtitles", true, hard},
        {"video filters, asked for burned subtitles", {"Video"}, {}, "HardburnSubtitles", false, {}},
        {"an empty kind counts for neither", {""}, {}, "Video", false, {}},
        {"another kind: refused without a message", {"Data"}, {}, "Data", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list outlives a row; uncleared, the text from the "three video filters" row would
        // fail the next one, which expects none.
        messages.clear();
        BatchItem item;
        for (const QString& kind : c.filterKinds) {
            item.EncodeFilterObjects.push_back(std::make_shared<FilterObject>());
            item.EncodeFilterObjects.back()->filterKind = kind;
        }
        for (const QString& type : c.subtitleTypes) {
            item.EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
            item.EncodeSubtitleObjects.back()->Type = type;
        }
        EXPECT_EQ(CheckPassthruConflicts(item, QString::fromLatin1(c.kind)), c.refused);
        // Comparing the whole list also checks the count: three matching filters must leave one
        // entry, not three.
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}
