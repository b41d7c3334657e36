#pragma once

// The audio stream settings window ("Audio Options") of an item: one of
// its output audio streams (codec, sample rate, bitrate, channels,
// language, track name, offset, the source stream or an external audio
// file that feeds it, its channel) and four audio settings of the whole
// item. One instance, created hidden on first use. Every change is stored
// at once into the window's target item and audio record (set by the
// loader, or a format rule, or the video codec change).

#include "batch/item_target.h"
#include "controls/settings_form.h"
#include "controls/settings_window.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/control_effects.h"

#include <map>

#include "platform/process_runner.h"

#include <memory>

namespace kestrova {

class WindowAudioSettings : public SettingsWindow<WindowAudioSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowAudioSettings>;

public:
    // The item and its audio stream `streamIndex` the handlers store into
    // (the item alone when it has no such stream).
    void setTarget(const BatchItemPtr& item, qint64 streamIndex);
    BatchItemPtr targetItem() const { return m_audio.item(); }
    std::shared_ptr<AudioObject> targetRecord() const { return m_audio.record(); }

    Label* CodecLabel = nullptr;
    Label* SampleRateLabel = nullptr;
    Label* BitrateLabel = nullptr;
    Label* ChannelsLabel = nullptr;
    Label* LanguageLabel = nullptr;
    Label* AudioSyncLabel = nullptr;
    Label* StreamLabel = nullptr;
    Label* GeneralSettingsLabel = nullptr;
    Label* ChannelSpecifierLabel = nullptr;
    Label* TrackNameLabel = nullptr;
    Label* AudioTimeOffsetLabel = nullptr;
    PushButton* AddExternalFileButton = nullptr; // "Add External File"
    TextField* Convert_AudioExternalFileDisplay = nullptr;
    TextField* Convert_Audioitoffset = nullptr;
    PopupMenu* Convert_AudioStream = nullptr;
    PopupMenu* Convert_AudioMapChannelMapping = nullptr;
    PopupMenuAdv* Convert_AudioCodec = nullptr; // row 0 "PassThru" copies the stream
    PopupMenuAdv* Convert_AudioSampleRate = nullptr;
    ComboBox* Convert_AudioBitrate = nullptr;
    PopupMenuAdv* Convert_AudioChannels = nullptr;
    PopupMenuAdv* Convert_AudioLanguage = nullptr;
    TextField* Convert_AudioMetaDataName = nullptr;
    CheckBox* Convert_AudioSetAsDefault = nullptr;
    CheckBox* Convert_AudioSaveSeperate = nullptr;
    PopupMenu* Convert_AudioSync = nullptr;
    CheckBox* Convert_AudioNormalisation = nullptr;
    PopupMenu* Convert_AudioNormalisationTreshold = nullptr;
    CheckBox* Convert_AudioSplitChannels = nullptr;
    Separator* AudioStreamSeparator = nullptr;
    Separator* AudioCodecSeparator = nullptr;
    Separator* GeneralSettingsSeparator = nullptr;

    void Convert_AudioBitrate_Change();
    void Convert_AudioBitrate_KeyUp();
    void Convert_AudioChannels_Change();
    void Convert_AudioCodec_Change();
    void Convert_Audioitoffset_TextChange();
    void Convert_AudioLanguage_Change();
    void Convert_AudioMapChannelMapping_Change();
    void Convert_AudioMetaDataName_TextChange();
    void Convert_AudioNormalisation_Action();
    void Convert_AudioNormalisationTreshold_Change();
    void Convert_AudioSampleRate_Change();
    void Convert_AudioSaveSeperate_Action();
    void Convert_AudioSetAsDefault_Action();
    void Convert_AudioSplitChannels_Action();
    void Convert_AudioStream_Change();
    void Convert_AudioSync_Change();
    void AddExternalFileButton_Action();
    // True while the external file chosen last is read beside the window.
    bool readingExternalFile() const { return m_externalRead != nullptr; }

    // The sample-rate, bitrate and channel lists as the format rules fill
    // them: each shows the rows of its offer that the selected codec takes.
    // False for any other control.
    bool clearOfferedRows(QWidget* list);
    bool addOfferedRows(QWidget* list, const QStringList& rows);
    // Selects the row of the offer (as the rules count it), or the first
    // row where the codec does not take it.
    bool selectOfferedRow(QWidget* list, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void aimAtSelectedItemIfNone() override;

private:
    WindowAudioSettings();

    std::shared_ptr<AudioObject> audio() const { return m_audio.record(); }

    // Refills the three lists from their offers for the selected codec,
    // keeping the selection where the codec takes it.
    void showRowsForCodec();
    QStringList shownRows(QWidget* list) const;
    // Whether a bitrate row fits the channels and sample rate chosen, for a
    // codec whose bitrates depend on them.
    AudioPicks picks() const;

    // Takes the streams of the external file ffmpeg read for `record`.
    void takeExternalFile(const std::shared_ptr<AudioObject>& record, const File& file, const QString& report);

    std::map<QWidget*, QStringList> m_offered;
    // The read of the external file chosen last, beside the window.
    std::unique_ptr<platform::AsyncRun> m_externalRead;

    RecordTarget<AudioObject> m_audio{&BatchItem::EncodeAudioStreamsObjects};
};

// The rows of the stream popup for a probe report: the stream text of each
// audio stream line ("Stream #..." at the start of the trimmed line, of
// kind Audio), in order. Titles and comments of the file cannot pose as
// streams.
QStringList audioStreamRows(const QString& probeText);

} // namespace kestrova
