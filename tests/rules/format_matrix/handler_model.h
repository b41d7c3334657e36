#pragma once

// The settings windows' controls and handlers as far as the format rules
// reach them, without windows: each control keeps its rows, selection,
// text, value and check state, and each set runs what the window's handler
// stores into the target item (unless LoadingSettings is raised) and sets
// on other controls. The matrix runs the rules through it to give items
// the defaults the windows would store.

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "media/bitrate_estimate.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/rule_controls.h"
#include "rules/rules_host.h"
#include "rules/stream_rules.h"

#include <map>

namespace kestrova::test {

class HandlerModel : public RulesHost {
public:
    struct Control {
        QStringList rows;
        qint64 selected = -1;
        QString text;
        qint64 value = 0;
        bool checked = false;
        bool enabled = true;
    };

    HandlerModel()
    {
        // Design-time rows that handlers store by text, and first values.
        // (Of the pixel formats only the rows the rules select are named.)
        pixelFormats().rows = {"Default",     "YUV410p", "YUV411p", "YUV420p",     "YUV420p10le", "YUV422p",
                               "YUV422p10le", "YUV440p", "YUV444p", "YUV444p10le", "RGB24",       "BGR24",
                               "RGB48le",     "row 13",  "row 14",  "row 15",      "row 16",      "YUVJ420p",
                               "row 18",      "row 19",  "UYVY422", "row 21",      "row 22",      "RGBA"};
        control(ctl::Convert_GIFLoops).rows = {"Indefinitely", "No loop"};
        control(ctl::VideoTargetsType).rows = {"Auto", "PAL-DVD", "NTSC-DVD"};
        control(ctl::VideoCRF).value = -1;
        control(ctl::VideoQVideo).value = -1;
    }

    Control& control(const RuleControl& c) { return m_controls[key(c)]; }

    // The user picks a video codec row for the target item: the codec
    // list's handler (rules of the item's container, then the store).
    void pickVideoCodec(const QString& codec)
    {
        Control& list = control(ctl::Convert_VideoCodec);
        list.selected = list.rows.indexOf(codec);
        if (LoadingSettings || !m_item || !m_item->video())
            return;
        editingSelection().SelectedAudioStreamIndex = 0;
        applyVideoCodecRules(m_item->EncodeContainer, codec);
        m_item->video()->codec = codec;
        if (sameText(codec, QStringLiteral("XVID")))
            setText(ctl::VideoFOURCC, QStringLiteral("XVID"));
    }

    // The user picks an audio codec row.
    void pickAudioCodec(qint64 row) { selectRow(ctl::Convert_AudioCodec, row); }

    bool setTarget(const BatchItemPtr& item, qint64 audioStreamIndex) override
    {
        m_item = item;
        m_audio = audioStreamIndex;
        return true;
    }
    bool deleteAllRows(const RuleControl& c) override
    {
        Control& k = control(c);
        k.rows.clear();
        k.selected = -1;
        return true;
    }
    bool addRows(const RuleControl& c, const QStringList& rows) override
    {
        control(c).rows << rows;
        return true;
    }
    bool selectStoredCodecRow(const RuleControl& c, qint64 row, qint64) override { return selectRow(c, row); }
    bool setEnabled(const RuleControl& c, bool enabled) override
    {
        control(c).enabled = enabled;
        return true;
    }
    qint64 selectedRow(const RuleControl& c) override { return control(c).selected; }
    QString selectedText(const RuleControl& c) override
    {
        const Control& k = control(c);
        return k.selected >= 0 && k.selected < k.rows.size() ? k.rows.at(k.selected) : QString();
    }
    bool reload(ReloadStep step, qint64 itemIndex) override
    {
        // The advanced loader gives three empty texts of the record their
        // defaults before it shows them.
        if (step == ReloadStep::LoadAdvancedSettings && BatchItems.isValidIndex(itemIndex))
            if (const auto a = BatchItems.at(itemIndex)->advanced())
                for (auto [text, fill] : {std::pair{&a->EncodeOption_SegmentTime, "2"},
                                          {&a->EncodeOption_GIFLoops, "Indefinitely"},
                                          {&a->EncodeOption_GIFLoopDelay, "No delay"}})
                    if (text->isEmpty())
                        *text = QString::fromLatin1(fill);
        return true;
    }

    bool selectRow(const RuleControl& c, qint64 row) override
    {
        Control& k = control(c);
        // A popup the rules never refill keeps its design rows, which the
        // model does not list: the row stands as given.
        if (!refilled(c) && k.rows.isEmpty())
            k.selected = row;
        else
            k.selected = row >= 0 && row < k.rows.size() ? row : -1;
        if (k.selected >= 0 && k.selected < k.rows.size())
            k.text = k.rows.at(k.selected);
        // The audio window shows only the rows its codec takes: another
        // row gives way to the first.
        if (k.selected > 0 && !takenByAudioCodec(c, k.text)) {
            k.selected = 0;
            k.text = k.rows.at(0);
        }
        changed(c);
        return true;
    }
    bool setText(const RuleControl& c, const QString& text) override
    {
        Control& k = control(c);
        if (k.text == text && !isCombo(c))
            return true; // a text field runs nothing for the text it holds
        k.text = text;
        changed(c);
        return true;
    }
    bool setValue(const RuleControl& c, qint64 v) override
    {
        control(c).value = v;
        changed(c);
        return true;
    }
    bool setCheck(const RuleControl& c, bool checked) override
    {
        control(c).checked = checked;
        changed(c);
        return true;
    }

private:
    static QString key(const RuleControl& c) { return ruleWindowName(c.window) + '.' + QLatin1String(c.name); }
    static bool is(const RuleControl& a, const RuleControl& b)
    {
        return a.window == b.window && qstrcmp(a.name, b.name) == 0;
    }
    static bool refilled(const RuleControl& c)
    {
        for (const RuleControl& r :
             {ctl::Convert_FileExtension, ctl::Convert_VideoCodec, ctl::VideoResolution, ctl::VideoBitrateManual,
              ctl::VideoFPS, ctl::Convert_AudioCodec, ctl::Convert_AudioSampleRate, ctl::Convert_AudioBitrate,
              ctl::Convert_AudioChannels}) {
            if (is(c, r))
                return true;
        }
        return false;
    }
    static bool isCombo(const RuleControl& c)
    {
        return is(c, ctl::VideoBitrateManual) || is(c, ctl::VideoFPS) || is(c, ctl::Convert_AudioBitrate);
    }
    Control& pixelFormats() { return control(ctl::Convert_VideoPixFormat); }

    // What each handler does with the control's new state.
    void changed(const RuleControl& c)
    {
        if (!m_item)
            return;
        const bool store = !LoadingSettings;
        const auto video = m_item->video();
        const auto advanced = m_item->advanced();
        const auto general = m_item->general();
        const Control& k = control(c);
        const QString storedCodec = video ? video->codec : QString();
        if (is(c, ctl::VideoResolution)) {
            if (storedCodec.contains(QLatin1String("DNxHD"), Qt::CaseInsensitive))
                ApplyDNxHDBitrateRules();
            if (storedCodec.contains(QLatin1String("DVVIDEO"), Qt::CaseInsensitive))
                ApplyDVFrameRateRules();
            const QString row = k.selected >= 0 ? k.rows.at(k.selected) : QString();
            QString x, y;
            if (sameText(row, QStringLiteral("Custom"))) {
                x = y = QStringLiteral("100");
            } else if (!row.isEmpty() && !sameText(row, QStringLiteral("Original"))
                       && !sameText(row, QStringLiteral("Ignore"))) {
                x = row.section(QLatin1Char('x'), 0, 0);
                y = row.section(QLatin1Char('x'), 1).section(QLatin1Char(' '), 0, 0);
            }
            if (store && video) {
                video->resolutionX = x;
                video->resolutionY = y;
                video->aspectratio = 1;
                video->resolution = row;
            }
            updateVideoBitrate();
        } else if (is(c, ctl::VideoFPS)) {
            if (storedCodec.contains(QLatin1String("DNxHD"), Qt::CaseInsensitive))
                ApplyDNxHDBitrateRules();
            if (m_item->EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)) {
                if (k.text.contains(QLatin1String("PAL")))
                    selectRow(ctl::VideoTargetsType, 1);
                else if (k.text.contains(QLatin1String("NTSC")))
                    selectRow(ctl::VideoTargetsType, 2);
            }
            if (store && video)
                video->fps = k.text;
            updateVideoBitrate();
        } else if (is(c, ctl::VideoBitrateManual)) {
            if (store && video)
                video->bitrateManual = k.text;
        } else if (is(c, ctl::VideoCRF) || is(c, ctl::VideoQVideo)) {
            const bool crf = is(c, ctl::VideoCRF);
            if (k.value != -1)
                setValue(crf ? ctl::VideoQVideo : ctl::VideoCRF, -1);
            if (store && video)
                (crf ? video->CRF : video->QVideo) = k.value;
        } else if (is(c, ctl::VideoBitRatePreset)) {
            if (store && video)
                video->bitratePreset = k.selected;
            updateVideoBitrate();
        } else if (is(c, ctl::Convert_VideoPixFormat)) {
            if (store && video)
                video->PixelFormat = k.selected >= 0 ? k.rows.at(k.selected) : QString();
        } else if (is(c, ctl::Convert_VideoForceCBR)) {
            if (store && video)
                video->CBRMode = k.checked;
        } else if (c.window == RuleWindow::Audio) {
            audioChanged(c, k, store);
        } else if (is(c, ctl::VideoFOURCC)) {
            if (store && general)
                general->EncodeOption_FOURCC = k.text;
        } else if (is(c, ctl::VideoTargetsType)) {
            if (store && general)
                general->EncodeOption_TargetType = k.rows.value(k.selected);
        } else if (is(c, ctl::Convert_H264Bitstream)) {
            if (store && general)
                general->EncodeOption_H264Bitstream = k.checked;
        } else if (store && advanced) {
            advancedChanged(c, k, *advanced);
        }
    }

    bool takenByAudioCodec(const RuleControl& c, const QString& row)
    {
        AudioList list = AudioList::SampleRate;
        if (is(c, ctl::Convert_AudioBitrate))
            list = AudioList::Bitrate;
        else if (is(c, ctl::Convert_AudioChannels))
            list = AudioList::Channels;
        else if (!is(c, ctl::Convert_AudioSampleRate))
            return true;
        const Control& codecs = control(ctl::Convert_AudioCodec);
        const QString codec =
            codecs.selected >= 0 && codecs.selected < codecs.rows.size() ? codecs.rows.at(codecs.selected) : QString();
        const bool libopus = m_item && m_item->advanced() && m_item->advanced()->EncodeOption_AudioOpusEncoder == 1;
        return audioCodecTakesRow(codec, list, row, libopus);
    }

    void audioChanged(const RuleControl& c, const Control& k, bool store)
    {
        auto& streams = m_item->EncodeAudioStreamsObjects;
        const auto audio = m_audio >= 0 && m_audio < qint64(streams.size()) ? streams[size_t(m_audio)] : nullptr;
        if (is(c, ctl::Convert_AudioSync)) {
            if (store)
                m_item->EncodeAudioSyncType = k.selected;
            return;
        }
        if (is(c, ctl::Convert_AudioCodec)) {
            const QString text = k.selected >= 0 ? k.rows.at(k.selected) : QString();
            for (const RuleControl& list :
                 {ctl::Convert_AudioSampleRate, ctl::Convert_AudioBitrate, ctl::Convert_AudioChannels}) {
                const Control& shown = control(list);
                if (shown.selected > 0 && !takenByAudioCodec(list, shown.text))
                    selectRow(list, 0);
            }
            if (sameText(text, QStringLiteral("mp2")))
                selectRow(ctl::Convert_AudioBitrate, 3);
            const Control& channels = control(ctl::Convert_AudioChannels);
            if (sameText(text, QStringLiteral("DTS")) && (channels.selected > 3 || channels.selected < 1))
                selectRow(ctl::Convert_AudioChannels, 2);
            if (!store || !audio)
                return;
            if (k.selected == 0) {
                for (const auto& filter : m_item->EncodeFilterObjects) {
                    if (filter && sameText(filter->filterKind, QStringLiteral("Audio")))
                        return; // refused: audio filters need an encoded stream
                }
            }
            audio->codec = text;
            return;
        }
        if (!store || !audio)
            return;
        if (is(c, ctl::Convert_AudioSampleRate))
            audio->sampelrate = k.text;
        else if (is(c, ctl::Convert_AudioBitrate))
            audio->bitrate = k.text;
        else if (is(c, ctl::Convert_AudioChannels))
            audio->channels = k.text;
    }

    static void advancedChanged(const RuleControl& c, const Control& k, AdvancedObject& a)
    {
        if (is(c, ctl::Convert_AdvancedTrellis))
            a.EncodeOption_Trellis = k.selected;
        else if (is(c, ctl::VideoGOPSize))
            a.EncodeOption_GOPSize = k.text;
        else if (is(c, ctl::Convert_AdvancedGOPAutoSet))
            a.EncodeOption_GOPAutoSet = k.checked;
        else if (is(c, ctl::Convert_AdvancedGOPAutoMultiplier))
            a.EncodeOption_AutoGOPMultiplier = k.selected;
        else if (is(c, ctl::VideoRCLookAhead))
            a.EncodeOption_RCLookAhead = k.text;
        else if (is(c, ctl::VideoMotionEstimation))
            a.EncodeOption_MotionEstimation = k.selected;
        else if (is(c, ctl::VideoBFrames))
            a.EncodeOption_BFrames = k.selected;
        else if (is(c, ctl::VideoMBD))
            a.EncodeOption_MBD = k.selected;
        else if (is(c, ctl::Convert_AdvancedLoop))
            a.EncodeOption_Loop = k.checked;
        else if (is(c, ctl::Convert_AdvancedCopyTimestamp))
            a.EncodeOption_CopyTimestamp = k.checked;
        else if (is(c, ctl::Convert_AdvancedILDCT))
            a.EncodeOption_ILDCT = k.checked;
        else if (is(c, ctl::VideoKeyintMin))
            a.EncodeOption_KeyintMin = k.value;
        else if (is(c, ctl::Convert_AdvancedQcompress))
            a.EncodeOption_Qcompress = double(k.value) / 100.0;
        else if (is(c, ctl::Convert_AdvancedQDiff))
            a.EncodeOption_QDiff = double(k.value);
        else if (is(c, ctl::Convert_GIFLoops))
            a.EncodeOption_GIFLoops = k.rows.value(k.selected);
        else if (is(c, ctl::VideoDirectPrediction))
            a.EncodeOption_DirectPrediction = k.selected;
        else if (is(c, ctl::Videox264ForceConstantFPS))
            a.EncodeOption_264ForceConstantFPS = k.checked;
        else if (is(c, ctl::VideoX265EMRange))
            a.EncodeOption_265EMRange = k.value;
        else if (is(c, ctl::VideoX265ME))
            a.EncodeOption_265ME = k.selected;
        else if (is(c, ctl::VideoX265SUBME))
            a.EncodeOption_265SUBME = k.selected;
        else if (is(c, ctl::Videox265Preset))
            a.EncodeOption_265Preset = k.selected;
    }

    // The manual bitrate follows the preset's estimate (none for the
    // DNxHD and DV codecs).
    void updateVideoBitrate()
    {
        const auto video = m_item->video();
        const QString codec = selectedText(ctl::Convert_VideoCodec);
        if (!video || sameText(codec, QStringLiteral("DNxHD")) || sameText(codec, QStringLiteral("DNxHR"))
            || sameText(codec, QStringLiteral("DVVIDEO")))
            return;
        Control& manual = control(ctl::VideoBitrateManual);
        const qint64 preset = control(ctl::VideoBitRatePreset).selected;
        if (preset >= 2 && preset <= 7) {
            const Control& size = control(ctl::VideoResolution);
            const QString sizeText =
                size.selected <= 1 ? m_item->VideoResolution : video->resolutionX + 'x' + video->resolutionY;
            const Control& fps = control(ctl::VideoFPS);
            const QString rate = fps.selected == 0 ? m_item->VideoFPS : fps.text;
            manual.text = QString::number(EstimateVideoBitrate(sizeText, rate, preset, *m_item), 'g', 15);
        }
        if (!LoadingSettings)
            video->bitrateManual = manual.text;
    }

    std::map<QString, Control> m_controls;
    BatchItemPtr m_item;
    qint64 m_audio = 0;
};

} // namespace kestrova::test
