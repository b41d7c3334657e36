// The codec, bitrate and channels of the audio window: stream copy greys
// out what only a re-encode uses and is refused while the item has audio
// filters; each codec shows the sample rates, bitrates and channels it
// takes, and MP2 and DTS bring their default bitrate and channels.

#include "ui/settings/window_audio_settings.h"

#include "app/main_window_host.h"
#include "batch/flag_scope.h"
#include "records/advanced_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "ui/settings/passthru_check.h"

namespace kestrova {

// Runs both for a pick and while the window is filled: enabling, row filtering and follow-up picks
// happen either way, and the record is reached only past the LoadingSettings check. Row 0 is
// stream copy.
void WindowAudioSettings::Convert_AudioCodec_Change()
{
    const int row = Convert_AudioCodec->selectedRowIndex();
    const bool reencode = row != 0;
    // The language stays open for stream copy (its label does not).
    for (QWidget* control : std::initializer_list<QWidget*>{
             Convert_AudioSampleRate, Convert_AudioBitrate, Convert_AudioChannels, Convert_AudioSync,
             Convert_AudioNormalisation, Convert_AudioSplitChannels, Convert_AudioMetaDataName, SampleRateLabel,
             BitrateLabel, ChannelsLabel, LanguageLabel, AudioSyncLabel, TrackNameLabel})
        control->setEnabled(reencode);
    Convert_AudioLanguage->setEnabled(true);

    const QString codec = Convert_AudioCodec->selectedText();
    // Filtered before the follow-ups, because their row numbers count in the lists as shown for
    // the new codec.
    showRowsForCodec();
    const AudioCodecEffect effect = audioCodecFollowUps(codec, Convert_AudioChannels->selectedRowIndex());
    if (effect.bitrateRow)
        Convert_AudioBitrate->setSelectedRowIndex(int(*effect.bitrateRow));
    if (effect.channelsRow)
        Convert_AudioChannels->setSelectedRowIndex(int(*effect.channelsRow));
    if (LoadingSettings)
        return;
    const BatchItemPtr item = m_audio.item();
    const auto record = audio();
    if (!item || !record)
        return;
    // A true result ends here, so the settings list is rebuilt only when the change went through.
    if (changeAudioCodec(*item, record.get(), row, codec)) {
        // Told as the check tells it.
        CheckPassthruConflicts(*item, QStringLiteral("Audio"));
        return;
    }
    mainWindowHost().rebuildSettingsList();
}

// m_offered keeps all rows handed in for a list, while the widget holds only those the codec
// takes; both are emptied together. False means the widget is none of the three filtered lists and
// nothing was touched.
bool WindowAudioSettings::clearOfferedRows(QWidget* list)
{
    if (list != Convert_AudioSampleRate && list != Convert_AudioBitrate && list != Convert_AudioChannels)
        return false;
    m_offered[list].clear();
    if (list == Convert_AudioBitrate)
        Convert_AudioBitrate->deleteAllRows();
    else
        static_cast<PopupMenu*>(list)->deleteAllRows();
    return true;
}

bool WindowAudioSettings::addOfferedRows(QWidget* list, const QStringList& rows)
{
    if (list != Convert_AudioSampleRate && list != Convert_AudioBitrate && list != Convert_AudioChannels)
        return false;
    QStringList& offer = m_offered[list];
    // The filter keeps the order of the offer, so newly taken rows stand at the end and the
    // earlier count marks where they start. With 3 of 5 rows shown and 2 added, of which 1 is
    // taken, mid(3) hands over just that one.
    const qsizetype shownBefore = shownRows(list).size();
    offer << rows;
    const QStringList shown = shownRows(list);
    // Rows go in silently, the selection and text as they are.
    if (list == Convert_AudioBitrate)
        Convert_AudioBitrate->addRows(shown.mid(shownBefore));
    else
        static_cast<PopupMenu*>(list)->addRows(shown.mid(shownBefore));
    return true;
}

// The row counts in the full offer, not in the rows on screen, and is translated by its text. With
// A, B, C offered and B filtered out, row 2 finds C at index 1, while row 1 finds nothing and
// becomes 0. A row outside the offer, such as -1, is passed on unchanged.
bool WindowAudioSettings::selectOfferedRow(QWidget* list, int row)
{
    if (list != Convert_AudioSampleRate && list != Convert_AudioBitrate && list != Convert_AudioChannels)
        return false;
    const QStringList& offer = m_offered[list];
    const QStringList shown = shownRows(list);
    int index = row;
    if (row >= 0 && row < offer.size()) {
        index = int(shown.indexOf(offer.at(row)));
        if (index < 0)
            index = 0;
    }
    if (list == Convert_AudioBitrate)
        Convert_AudioBitrate->setSelectedRowIndex(index);
    else
        static_cast<PopupMenu*>(list)->setSelectedRowIndex(index);
    return true;
}

QStringList WindowAudioSettings::shownRows(QWidget* list) const
{
    const auto offer = m_offered.find(list);
    if (offer == m_offered.end())
        return {};
    const AudioList kind = list == Convert_AudioSampleRate ? AudioList::SampleRate
        : list == Convert_AudioBitrate                     ? AudioList::Bitrate
                                                           : AudioList::Channels;
    const BatchItemPtr item = m_audio.item();
    const QString codec = Convert_AudioCodec->selectedText();
    const AudioPicks picked = picks();
    // A copy is filtered, so rows dropped for this codec are still there when another one is
    // chosen.
    QStringList rows = offer->second;
    rows.removeIf([&](const QString& row) { return !audioRowTaken(item.get(), codec, kind, row, picked); });
    return rows;
}

AudioPicks WindowAudioSettings::picks() const
{
    // The bitrate is read with text(), so a typed value counts too.
    return {.sampleRate = Convert_AudioSampleRate->selectedText(),
            .bitrate = Convert_AudioBitrate->text(),
            .channels = Convert_AudioChannels->selectedText()};
}

// The bitrate comes last because shownRows reads the picks afresh on each call: bitrates are
// judged against the sample rate and channels this pass has settled on.
void WindowAudioSettings::showRowsForCodec()
{
    for (PopupMenu* popup :
         {static_cast<PopupMenu*>(Convert_AudioSampleRate), static_cast<PopupMenu*>(Convert_AudioChannels)}) {
        const auto offer = m_offered.find(popup);
        if (offer == m_offered.end() || offer->second.isEmpty())
            continue;
        const QStringList shown = shownRows(popup);
        QStringList current;
        for (int i = 0; i < popup->rowCount(); ++i)
            current << popup->rowText(i);
        if (current == shown)
            continue;
        // The text is remembered, not the index, because the same row can stand elsewhere in the
        // new list.
        const QString selected = popup->selectedText();
        popup->deleteAllRows();
        popup->addRows(shown);
        // A row the codec does not take gives way to the first ("Original").
        const int index = int(shown.indexOf(selected));
        popup->setSelectedRowIndex(index >= 0 ? index : 0);
    }
    const auto offer = m_offered.find(Convert_AudioBitrate);
    if (offer == m_offered.end() || offer->second.isEmpty())
        return;
    const QStringList shown = shownRows(Convert_AudioBitrate);
    QStringList current;
    for (int i = 0; i < Convert_AudioBitrate->rowCount(); ++i)
        current << Convert_AudioBitrate->rowText(i);
    if (current != shown) {
        Convert_AudioBitrate->deleteAllRows();
        Convert_AudioBitrate->addRows(shown);
    }
    // The text itself is judged, even when the rows stayed the same, so a typed bitrate that
    // matches no row remains if the codec takes it.
    if (!audioRowTaken(m_audio.item().get(), Convert_AudioCodec->selectedText(), AudioList::Bitrate,
                       Convert_AudioBitrate->text(), picks()))
        Convert_AudioBitrate->setSelectedRowIndex(0);
}

void WindowAudioSettings::Convert_AudioBitrate_Change()
{
    storeControlValue({.audio = audio().get()}, ctl::Convert_AudioBitrate, {.text = Convert_AudioBitrate->text()});
}

// Typing stores on each key release, so half-typed text reaches the store call too.
void WindowAudioSettings::Convert_AudioBitrate_KeyUp()
{
    Convert_AudioBitrate_Change();
}

void WindowAudioSettings::Convert_AudioChannels_Change()
{
    storeControlValue({.audio = audio().get()}, ctl::Convert_AudioChannels,
                      {.text = Convert_AudioChannels->selectedText()});
    // The channel pick feeds the row filter, so the lists are worked out again.
    showRowsForCodec();
}

} // namespace kestrova
