/*
 * Runs the format rules on plain values instead of windows: each item keeps the rows, selection,
 * text and flags of its controls, and a set on a control also does the work of that control's
 * handler on the item's records. A run starts by aiming at the rules' item and seeding the values
 * from its records. The sets are listed as they are made and replayed on the display host when the
 * outermost run ends, or at once outside a run. During the replay m_displaying sends calls
 * straight to the display, so they are not taken in as new sets.
 */
#include "rules/rule_values.h"

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/bitrate_estimate.h"
#include "rules/control_effects.h"
#include "rules/control_rows.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/rule_sets.h"
#include "rules/stream_rules.h"

namespace kestrova {

namespace {

QString keyOf(const RuleControl& c)
{
    return ruleWindowName(c.window) + QLatin1Char('.') + QLatin1String(c.name);
}

bool is(const RuleControl& a, const RuleControl& b)
{
    // Compared by characters, since equal names may lie at different addresses.
    return a.window == b.window && qstrcmp(a.name, b.name) == 0;
}

// The lists the rules fill; any other list keeps its design rows.
bool refilled(const RuleControl& c)
{
    // select checks row numbers strictly only for these lists. A list that the rule tables begin
    // to fill belongs here, or select would accept any row number while the list is empty.
    for (const RuleControl& r : {ctl::Convert_FileExtension, ctl::Convert_VideoCodec, ctl::VideoResolution,
                                 ctl::VideoBitrateManual, ctl::VideoFPS, ctl::Convert_AudioCodec,
                                 ctl::Convert_AudioSampleRate, ctl::Convert_AudioBitrate, ctl::Convert_AudioChannels}) {
        if (is(c, r))
            return true;
    }
    return false;
}

// The combo boxes: a text set runs their handler even when it is the text
// they hold; a text field runs nothing then.
bool isCombo(const RuleControl& c)
{
    return is(c, ctl::VideoBitrateManual) || is(c, ctl::VideoFPS) || is(c, ctl::Convert_AudioBitrate);
}

QStringList listOf(std::span<const char* const> rows)
{
    QStringList out;
    out.reserve(qsizetype(rows.size()));
    for (const char* row : rows)
        out << QString::fromLatin1(row);
    return out;
}

qint64 rowOf(const QStringList& rows, const QString& text)
{
    // The -1 for no match is also the value for no selection, so callers store the result in
    // selected as it is.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (sameText(rows.at(i), text))
            return i;
    }
    return -1;
}

QString rowText(const RuleControlState& k)
{
    // A selection without a listed row gives an empty text: a design list may have selected 3
    // while its rows are empty.
    return k.selected >= 0 && k.selected < k.rows.size() ? k.rows.at(k.selected) : QString();
}

RuleSet setOf(RuleTraceEntry::Kind kind, const RuleControl& c, qint64 number = 0)
{
    RuleSet set;
    set.kind = kind;
    set.control = c;
    set.number = number;
    return set;
}

// Marks the length of a handler's work: the sets it makes on other controls
// are its own, which the display's handlers make again.
class InHandler {
public:
    // A count and not a flag, because handlers nest: a new audio codec may select a bitrate row,
    // which runs changed again inside the first call. The destructor also covers the early
    // returns.
    explicit InHandler(int& depth) : m_depth(depth) { ++m_depth; }
    ~InHandler() { --m_depth; }
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;

private:
    int& m_depth;
};

} // namespace

RuleControlState& RuleValues::state(const RuleControl& control)
{
    // Makes a default state at first use, while find adds nothing. Handlers hold such a reference
    // while they ask for other controls, so adding an entry must not move those already in the
    // map.
    return m_states[keyOf(control)];
}

const RuleControlState* RuleValues::find(const RuleControl& control) const
{
    const auto it = m_states.find(keyOf(control));
    return it == m_states.end() ? nullptr : &it->second;
}

RuleControlState& RuleValuesHost::control(const RuleControl& c)
{
    // Before any item has been aimed at, sets land in a scratch state that is wiped at each call,
    // so nothing carries over from one to the next.
    if (!m_values) {
        m_none = RuleControlState{};
        return m_none;
    }
    return m_values->state(c);
}

RuleValuesHost::Key RuleValuesHost::keyOf(const BatchItemPtr& item)
{
    // The general record's address is part of the key, so an item that gets another general record
    // starts with new values.
    return {item.get(), item ? item->general().get() : nullptr};
}

RuleValuesHost::Kept* RuleValuesHost::kept(const BatchItemPtr& item)
{
    const auto it = m_kept.find(keyOf(item));
    // A matching key is not enough, since a freed address can be given to a new object. The weak
    // pointer must still lead to this very item, and the kept record must be alive if the item has
    // one. The item itself must not be null here.
    if (it == m_kept.end() || it->second.item.lock() != item || (it->second.records.expired() && item->general()))
        return nullptr;
    return &it->second;
}

// ---------------------------------------------------------------------------
// Runs and targets

void RuleValuesHost::begin()
{
    // Runs nest, and only the outermost one asks for fresh values. If there is no rules' item yet,
    // m_fresh stays set and the first setTarget of the run does the seeding.
    if (m_depth++ > 0)
        return;
    m_fresh = true;
    if (const BatchItemPtr item = ruleItem())
        aim(item, editingSelection().SelectedAudioStreamIndex);
}

void RuleValuesHost::end()
{
    // The depth is tested before it is lowered, so an end without a begin cannot take it below
    // zero. With two runs open, the inner end goes from 2 to 1 and shows nothing.
    if (m_depth > 0 && --m_depth == 0)
        flush();
}

void RuleValuesHost::aim(const BatchItemPtr& item, qint64 audioStreamIndex)
{
    // The same item, records and stream within one run change nothing, so what the rules have set
    // so far is not overwritten by another seeding.
    const Key key = keyOf(item);
    const bool other = item != m_item.lock() || key != m_key;
    // flush reads m_item and m_values, so the sets waiting for the former item have to go out
    // before these are changed below.
    if (other)
        flush();
    if (other || m_fresh || audioStreamIndex != m_audio) {
        // Values of items and records that are gone go with them.
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            // An entry for an item without a general record has a null second key and a record
            // pointer that is expired from the start, which must not count as gone. m_values may
            // point into an entry erased here; it is set again below before it is read.
            const bool gone = it->second.item.expired() || (it->first.second && it->second.records.expired());
            it = gone ? m_kept.erase(it) : std::next(it);
        }
        // A kept entry brings back the rows that earlier rules gave this item. Seeding then renews
        // what the records hold.
        Kept* found = kept(item);
        if (!found) {
            found = &m_kept[key];
            *found = Kept{item, item->general(), {}};
        }
        m_item = item;
        m_key = key;
        m_values = &found->values;
        m_audio = audioStreamIndex;
        seed();
        m_fresh = false;
    }
}

void RuleValuesHost::seed()
{
    RuleValues& v = *m_values;
    const BatchItemPtr target = m_item.lock();
    if (!target)
        return;
    const BatchItem& item = *target;
    // Rows the handlers store by text, as the windows are built with them.
    for (const auto& [c, rows] : {std::pair{ctl::Convert_VideoPixFormat, control_rows::pixelFormatRows()},
                                  std::pair{ctl::VideoTargetsType, control_rows::targetTypeRows()},
                                  std::pair{ctl::Convert_GIFLoops, control_rows::gifLoopRows()}}) {
        RuleControlState& k = v.state(c);
        if (k.rows.isEmpty())
            k.rows = listOf(rows);
    }
    // What the loaders show of the records.
    const auto show = [&v](const RuleControl& c, const QString& text) {
        // The text is kept even when no row matches it: with an empty list, the text stands with
        // selected -1, and pickedText still returns it.
        RuleControlState& k = v.state(c);
        k.text = text;
        k.selected = rowOf(k.rows, text);
    };
    if (const auto video = item.video()) {
        RuleControlState& codecs = v.state(ctl::Convert_VideoCodec);
        // For an item whose container rules have not filled the list yet, the rows come from its
        // container's rule set, so that the stored codec can find its row. An unknown container
        // leaves the list empty.
        if (codecs.rows.isEmpty()) {
            if (const ContainerRules* rules = findVideoContainer(item.EncodeContainer))
                codecs.rows = rules->video->codecs.toStringList();
        }
        show(ctl::Convert_VideoCodec, video->codec);
        show(ctl::VideoResolution, video->resolution);
        show(ctl::VideoFPS, video->fps);
        show(ctl::VideoBitrateManual, video->bitrateManual);
        show(ctl::Convert_VideoPixFormat, video->PixelFormat);
        v.state(ctl::VideoBitRatePreset).selected = video->bitratePreset;
    }
    if (const auto general = item.general()) {
        show(ctl::VideoFOURCC, general->EncodeOption_FOURCC);
        show(ctl::VideoTargetsType, general->EncodeOption_TargetType);
    }
    if (const auto advanced = item.advanced()) {
        show(ctl::VideoGOPSize, advanced->EncodeOption_GOPSize);
        show(ctl::VideoRCLookAhead, advanced->EncodeOption_RCLookAhead);
    }
    const auto& streams = item.EncodeAudioStreamsObjects;
    // The sign is tested before the cast, because -1 would become a huge index. With no such
    // stream the audio controls are not seeded.
    if (m_audio >= 0 && m_audio < qint64(streams.size()) && streams[size_t(m_audio)]) {
        const AudioObject& audio = *streams[size_t(m_audio)];
        show(ctl::Convert_AudioCodec, audio.codec);
        show(ctl::Convert_AudioSampleRate, audio.sampelrate);
        show(ctl::Convert_AudioBitrate, audio.bitrate);
        show(ctl::Convert_AudioChannels, audio.channels);
    }
    v.state(ctl::Convert_AudioSync).selected = item.EncodeAudioSyncType;
    // Picked rows go over what the records say, and so come last. They are cleared after one
    // seeding; of two picks for the same control the later one wins.
    for (const auto& [c, row] : m_picks)
        show(c, row);
    m_picks.clear();
}

void RuleValuesHost::flush()
{
    if (!m_values || m_values->sets.empty())
        return;
    std::vector<RuleSet> sets;
    // Emptied before the tests below, so sets that cannot be shown are dropped and do not turn up
    // in a later replay. The control states are not affected.
    sets.swap(m_values->sets);
    const BatchItemPtr item = m_item.lock();
    if (!m_display || !item || !BatchItems.contains(item) || !m_display->shows(item))
        return;
    const FlagScope loading(LoadingSettings);
    const FlagScope displaying(m_displaying);
    if (!m_display->setTarget(item, m_audio))
        return;
    using K = RuleTraceEntry::Kind;
    // The order matters, as a SelectRow names a row that an earlier AddRows put in. The results of
    // the calls are not looked at, so one failed set does not stop the rest.
    for (const RuleSet& s : sets) {
        switch (s.kind) {
        case K::DeleteAllRows:
            m_display->deleteAllRows(s.control);
            break;
        case K::AddRows:
            m_display->addRows(s.control, s.rows);
            break;
        case K::SelectRow:
            m_display->selectRow(s.control, s.number);
            break;
        case K::StoredCodecRow:
            m_display->selectStoredCodecRow(s.control, s.number, s.other);
            break;
        case K::SetText:
            m_display->setText(s.control, s.text);
            break;
        case K::SetValue:
            m_display->setValue(s.control, s.number);
            break;
        case K::SetCheck:
            m_display->setCheck(s.control, s.number != 0);
            break;
        case K::SetEnabled:
            m_display->setEnabled(s.control, s.number != 0);
            break;
        default:
            break;
        }
    }
}

void RuleValuesHost::note(RuleSet set)
{
    // A depth of 0 means that the rule itself made the set. Anything set inside a handler is left
    // out here, unless the handler lists it through shown.
    if (m_handlers == 0 && m_values)
        m_values->sets.push_back(std::move(set));
}

void RuleValuesHost::shown(RuleSet set)
{
    // Lists the set at any handler depth, for effects that the display's own handlers skip while
    // LoadingSettings is on.
    if (m_values)
        m_values->sets.push_back(std::move(set));
}

bool RuleValuesHost::done()
{
    // Inside a run the sets wait for its end, and inside a handler for the outermost set, so the
    // display never gets half of a handler's work. The result is true whatever the display does
    // with the replay.
    if (m_depth == 0 && m_handlers == 0)
        flush();
    return true;
}

bool RuleValuesHost::setTarget(const BatchItemPtr& item, qint64 audioStreamIndex)
{
    if (m_displaying)
        return m_display->setTarget(item, audioStreamIndex);
    // aim relies on an item that is not null, and an item that has left the batch list is turned
    // down.
    if (!item || !BatchItems.contains(item))
        return false;
    aim(item, audioStreamIndex);
    return true;
}

void RuleValuesHost::ruleCalled(const QString& rule, const QStringList& arguments)
{
    if (m_display)
        m_display->ruleCalled(rule, arguments);
    // A rule called during the replay opens no run here. ruleEnded makes the same test, and the
    // depth stays balanced only while a call and its end see the same flag.
    if (!m_displaying)
        begin();
}

void RuleValuesHost::ruleEnded()
{
    // Ending the run first lets the outermost rule's sets reach the display before it hears that
    // the rule has ended.
    if (!m_displaying)
        end();
    if (m_display)
        m_display->ruleEnded();
}

void RuleValuesHost::runBegun()
{
    // A run around several rules keeps the depth above 0 between them, so their sets reach the
    // display in one replay.
    if (!m_displaying)
        begin();
}

void RuleValuesHost::runEnded()
{
    if (!m_displaying)
        end();
}

void RuleValuesHost::picked(const RuleControl& c, const QString& row)
{
    if (m_displaying)
        return;
    // Nothing changes yet: the row waits until the next seeding, which puts it over the stored
    // value.
    m_picks.emplace_back(c, row);
}

// ---------------------------------------------------------------------------
// The controls

bool RuleValuesHost::deleteAllRows(const RuleControl& c)
{
    if (m_displaying)
        return m_display->deleteAllRows(c);
    RuleControlState& k = control(c);
    // No handler runs and the text stays, so the record keeps its value until a row is selected.
    // Until new rows come, pickedText returns the former text.
    k.rows.clear();
    k.selected = -1;
    note(setOf(RuleTraceEntry::Kind::DeleteAllRows, c));
    return done();
}

bool RuleValuesHost::addRows(const RuleControl& c, const QStringList& rows)
{
    if (m_displaying)
        return m_display->addRows(c, rows);
    control(c).rows << rows;
    RuleSet set = setOf(RuleTraceEntry::Kind::AddRows, c);
    set.rows = rows;
    note(std::move(set));
    return done();
}

bool RuleValuesHost::selectRow(const RuleControl& c, qint64 row)
{
    if (m_displaying)
        return m_display->selectRow(c, row);
    // Noted before the handler runs, so a set that the handler lists through shown follows its
    // cause in the replay.
    note(setOf(RuleTraceEntry::Kind::SelectRow, c, row));
    select(c, row);
    return done();
}

bool RuleValuesHost::selectStoredCodecRow(const RuleControl& c, qint64 row, qint64 defaultRow)
{
    if (m_displaying)
        return m_display->selectStoredCodecRow(c, row, defaultRow);
    RuleSet set = setOf(RuleTraceEntry::Kind::StoredCodecRow, c, row);
    // Only the display needs the default row; storedAudioCodecRow has already fallen back to it in
    // row when the codec is not listed.
    set.other = defaultRow;
    note(std::move(set));
    select(c, row);
    return done();
}

bool RuleValuesHost::setText(const RuleControl& c, const QString& text)
{
    if (m_displaying)
        return m_display->setText(c, text);
    RuleSet set = setOf(RuleTraceEntry::Kind::SetText, c);
    set.text = text;
    note(std::move(set));
    RuleControlState& k = control(c);
    // The set was noted above this test, so the display gets it even when the text is unchanged
    // here.
    if (k.text == text && !isCombo(c))
        return done();
    k.text = text;
    changed(c);
    return done();
}

bool RuleValuesHost::setValue(const RuleControl& c, qint64 value)
{
    if (m_displaying)
        return m_display->setValue(c, value);
    note(setOf(RuleTraceEntry::Kind::SetValue, c, value));
    control(c).value = value;
    changed(c);
    return done();
}

bool RuleValuesHost::setCheck(const RuleControl& c, bool checked)
{
    if (m_displaying)
        return m_display->setCheck(c, checked);
    note(setOf(RuleTraceEntry::Kind::SetCheck, c, checked ? 1 : 0));
    control(c).checked = checked;
    changed(c);
    return done();
}

bool RuleValuesHost::setEnabled(const RuleControl& c, bool enabled)
{
    if (m_displaying)
        return m_display->setEnabled(c, enabled);
    note(setOf(RuleTraceEntry::Kind::SetEnabled, c, enabled ? 1 : 0));
    // No handler follows: enabling a control stores nothing in the records.
    control(c).enabled = enabled;
    return done();
}

qint64 RuleValuesHost::selectedRow(const RuleControl& c)
{
    if (m_displaying)
        return m_display->selectedRow(c);
    return control(c).selected;
}

QString RuleValuesHost::selectedText(const RuleControl& c)
{
    if (m_displaying)
        return m_display->selectedText(c);
    return pickedText(c);
}

QString RuleValuesHost::pickedText(const RuleControl& c)
{
    // A list whose rows the rules never gave shows the loaded (or picked) text.
    const RuleControlState& k = control(c);
    // Once a list has rows, only the selected one counts: with selected -1 the result is empty
    // although k.text still holds the former text.
    return k.rows.isEmpty() ? k.text : rowText(k);
}

bool RuleValuesHost::reload(ReloadStep step, qint64 itemIndex)
{
    if (m_displaying)
        return m_display->reload(step, itemIndex);
    if (!BatchItems.isValidIndex(itemIndex))
        return false;
    const BatchItemPtr item = BatchItems.at(itemIndex);
    // The waiting sets go out before the reload, or they would be replayed later over what the
    // loader has shown.
    flush();
    // The settings summary shows the selected item whichever item the rules
    // ran for; the loaders only for the item the windows show.
    if (m_display && (step == ReloadStep::BuildSettingsList || m_display->shows(item))) {
        const FlagScope displaying(m_displaying);
        m_display->reload(step, itemIndex);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The handlers

void RuleValuesHost::select(const RuleControl& c, qint64 row)
{
    RuleControlState& k = control(c);
    // A list the rules never refill keeps its design rows, which need not
    // be listed here: the row stands as given.
    if (!refilled(c) && k.rows.isEmpty())
        k.selected = row;
    else
        k.selected = row >= 0 && row < k.rows.size() ? row : -1;
    // A row out of range leaves the former text in place while selected becomes -1.
    if (k.selected >= 0 && k.selected < k.rows.size())
        k.text = k.rows.at(k.selected);
    // The audio window shows only the rows its codec takes: another row
    // gives way to the first.
    if (k.selected > 0 && !takenByAudioCodec(c, k.text)) {
        // Row 0 is not tested and so always stands: a refused row 3 becomes row 0, and changed
        // then works with that row's text. Only the three audio lists can be refused, and as they
        // are in refilled, a selection above 0 means they have rows, so at(0) is in range.
        k.selected = 0;
        k.text = k.rows.at(0);
    }
    changed(c);
}

void RuleValuesHost::changed(const RuleControl& c)
{
    const BatchItemPtr item = m_item.lock();
    if (!item)
        return;
    const InHandler handler(m_handlers);
    // False while settings are loading; the branches that test it then skip the bitrate, the
    // target type and the audio codec's record.
    const bool store = !LoadingSettings;
    const auto video = item->video();
    const auto advanced = item->advanced();
    const auto general = item->general();
    const RuleControlState& k = control(c);
    if (is(c, ctl::VideoResolution)) {
        // The codec's own limits follow the size first, also while loading.
        const CodecRulesToRun run = codecRulesAfterSize(video.get());
        if (run.dnxhdBitrates)
            ApplyDNxHDBitrateRules();
        if (run.dvFrameRates)
            ApplyDVFrameRateRules();
        // The size fields follow the row, and the aspect row goes back.
        const FrameSizeEffect size = changeVideoResolution(video.get(), rowText(k));
        for (const auto& [field, text] :
             {std::pair{ctl::VideoResolutionX, size.width}, std::pair{ctl::VideoResolutionY, size.height}}) {
            // Written straight to the state, because setText would run the size fields' own
            // handlers.
            control(field).enabled = size.editable;
            control(field).text = text;
        }
        control(ctl::Convert_ASpectratio).selected = size.aspectRow;
        if (store && video)
            updateVideoBitrate(*item);
    } else if (is(c, ctl::VideoFPS)) {
        // This limit holds while loading too, so it comes before the return below.
        if (codecRulesAfterFrameRate(video.get()).dnxhdBitrates)
            ApplyDNxHDBitrateRules();
        // A load changes no other window.
        if (!store)
            return;
        // The DVD standard follows the frame rate (shown as well: the
        // window's handler leaves the other window alone while loading).
        const FrameRateEffect effect = changeVideoFrameRate(*item, video.get(), k.text);
        if (effect.targetTypeRow) {
            // Both calls are needed. shown lists the set for the display, while selectRow changes
            // the state and runs the handler here, and its own note is dropped at this depth.
            shown(setOf(RuleTraceEntry::Kind::SelectRow, ctl::VideoTargetsType, *effect.targetTypeRow));
            selectRow(ctl::VideoTargetsType, *effect.targetTypeRow);
        }
        // The size of the standard: picked in the size list where it holds
        // the row, stored on the record where it does not (a list the
        // container's rules have not filled).
        if (!effect.sizeRow.isEmpty()) {
            if (const qint64 size = rowOf(control(ctl::VideoResolution).rows, effect.sizeRow); size >= 0) {
                shown(setOf(RuleTraceEntry::Kind::SelectRow, ctl::VideoResolution, size));
                // Runs the size branch as a nested call, which updates the bitrate for the new
                // size. The update at the end of this branch serves the frame rate and a size
                // stored without a row.
                selectRow(ctl::VideoResolution, size);
            } else if (video) {
                const FrameSizeEffect size = changeVideoResolution(video.get(), effect.sizeRow);
                // Only the texts follow here; the size list has no such row, so its selection
                // stays as it was.
                control(ctl::VideoResolution).text = effect.sizeRow;
                control(ctl::VideoResolutionX).text = size.width;
                control(ctl::VideoResolutionY).text = size.height;
            }
        }
        updateVideoBitrate(*item);
    } else if (is(c, ctl::VideoCRF) || is(c, ctl::VideoQVideo)) {
        const bool crf = is(c, ctl::VideoCRF);
        const RuleControl& other = crf ? ctl::VideoQVideo : ctl::VideoCRF;
        // One branch serves both sliders; the member pointer tells which field of the video record
        // the value belongs to.
        const QualityEffect effect =
            videoQualityChange(crf ? &VideoObject::CRF : &VideoObject::QVideo, k.value, control(other).value,
                               control(ctl::VideoBitRatePreset).selected);
        // An unset optional leaves the control as it was, unlike false, which disables it.
        if (effect.presetOpen)
            control(ctl::VideoBitRatePreset).enabled = *effect.presetOpen;
        if (effect.bitrateOpen)
            control(ctl::VideoBitrateManual).enabled = *effect.bitrateOpen;
        // This branch only opens the two fields; the preset branch sets them either way.
        if (effect.rateLimitsOpen)
            control(ctl::VideoBufsize).enabled = control(ctl::VideoMaxrate).enabled = true;
        // Runs the other slider's handler inside this one. videoQualityChange must not ask for
        // otherOff again on a value of -1, or the two handlers would call each other without end.
        // This slider's own store comes after it.
        if (effect.otherOff)
            setValue(other, -1);
        effect.store(video.get());
    } else if (is(c, ctl::VideoBitRatePreset)) {
        const BitratePresetEffect effect = changeBitratePreset(video.get(), k.selected);
        control(ctl::VideoBitrateManual).enabled = effect.bitrateOpen;
        control(ctl::VideoBufsize).enabled = control(ctl::VideoMaxrate).enabled = effect.rateLimitsOpen;
        if (store && video)
            updateVideoBitrate(*item);
    } else if (is(c, ctl::Convert_AudioCodec)) {
        audioCodecChanged(*item, k, store);
    } else {
        auto& streams = item->EncodeAudioStreamsObjects;
        const auto audio = m_audio >= 0 && m_audio < qint64(streams.size()) ? streams[size_t(m_audio)] : nullptr;
        // Any of the record pointers may be null. They are lent for this call only, and the locals
        // above keep the records alive.
        const ControlRecords records{.item = item.get(),
                                     .video = video.get(),
                                     .audio = audio.get(),
                                     .general = general.get(),
                                     .advanced = advanced.get()};
        // Each form of the control's value is handed over, since this branch does not know which
        // one the control stores.
        storeControlValue(
            records, c,
            {.row = k.selected, .rowText = rowText(k), .text = k.text, .value = k.value, .checked = k.checked});
        // A bitrate picked may not fit the rate or the channels now picked.
        if (is(c, ctl::Convert_AudioSampleRate) || is(c, ctl::Convert_AudioChannels)) {
            // Falling back to row 0 runs the bitrate's handler, which does not enter this block
            // again, so the nesting ends there.
            const RuleControlState& bitrate = control(ctl::Convert_AudioBitrate);
            if (bitrate.selected > 0
                && !takenByAudioCodec(ctl::Convert_AudioBitrate, pickedText(ctl::Convert_AudioBitrate)))
                selectRow(ctl::Convert_AudioBitrate, 0);
        }
    }
}

bool RuleValuesHost::takenByAudioCodec(const RuleControl& c, const QString& row)
{
    AudioList list = AudioList::SampleRate;
    if (is(c, ctl::Convert_AudioBitrate))
        list = AudioList::Bitrate;
    else if (is(c, ctl::Convert_AudioChannels))
        list = AudioList::Channels;
    else if (!is(c, ctl::Convert_AudioSampleRate))
        return true;
    // The codec is the row selected now, not the record's, because audioCodecChanged checks the
    // lists before it stores the new codec.
    const QString codec = rowText(control(ctl::Convert_AudioCodec));
    return audioRowTaken(m_item.lock().get(), codec, list, row,
                         {.sampleRate = pickedText(ctl::Convert_AudioSampleRate),
                          .bitrate = pickedText(ctl::Convert_AudioBitrate),
                          .channels = pickedText(ctl::Convert_AudioChannels)});
}

void RuleValuesHost::audioCodecChanged(BatchItem& item, const RuleControlState& k, bool store)
{
    auto& streams = item.EncodeAudioStreamsObjects;
    const auto audio = m_audio >= 0 && m_audio < qint64(streams.size()) ? streams[size_t(m_audio)] : nullptr;
    const QString text = rowText(k);
    // The rate and the channels first: the bitrates a codec takes may
    // depend on them.
    for (const RuleControl& list :
         {ctl::Convert_AudioSampleRate, ctl::Convert_AudioChannels, ctl::Convert_AudioBitrate}) {
        const RuleControlState& shown = control(list);
        // Each fallback is a full selection with its handler, so the next list is checked against
        // the rate or channels just set.
        if (shown.selected > 0 && !takenByAudioCodec(list, shown.text))
            selectRow(list, 0);
    }
    // Asked after the lists have settled, since the channel row passed in may have just gone back
    // to 0.
    const AudioCodecEffect effect = audioCodecFollowUps(text, control(ctl::Convert_AudioChannels).selected);
    if (effect.bitrateRow)
        selectRow(ctl::Convert_AudioBitrate, *effect.bitrateRow);
    if (effect.channelsRow)
        selectRow(ctl::Convert_AudioChannels, *effect.channelsRow);
    // The operand order matters: loading never reaches changeAudioCodec, and m_display comes last
    // so that the change is also tried without a display. A true result is reported as a refusal.
    if (store && changeAudioCodec(item, audio.get(), k.selected, text) && m_display)
        m_display->refused(item, QStringLiteral("Audio"));
}

void RuleValuesHost::updateVideoBitrate(BatchItem& item)
{
    RuleControlState& manual = control(ctl::VideoBitrateManual);
    const auto video = item.video();
    const RuleControlState& fps = control(ctl::VideoFPS);
    // Taken from the control states at this moment, so a handler must have updated its own control
    // before it calls this.
    const ShownVideoRate now{.codec = selectedText(ctl::Convert_VideoCodec),
                             .rateRow = fps.selected,
                             .rate = fps.text,
                             .presetRow = control(ctl::VideoBitRatePreset).selected,
                             .bitrate = manual.text};
    const std::optional<QString> text = followBitratePreset(item, video.get(), now);
    if (!text)
        return;
    // Set directly, because setText on this combo box would run its handler even for an unchanged
    // text.
    manual.text = *text;
    // Shown as well: the window's handlers leave the field alone while loading.
    RuleSet set = setOf(RuleTraceEntry::Kind::SetText, ctl::VideoBitrateManual);
    set.text = manual.text;
    shown(std::move(set));
}

StoringRulesScope::StoringRulesScope()
{
    // A host that is already installed stays in use, and m_installed is not set, so this scope's
    // end leaves that host alone.
    if (installedRulesHost())
        return;
    // One host for every such scope, so that the rows the rules gave an
    // item stay with it from one step of a tool to the next.
    static RuleValuesHost own;
    m_installed = true;
    setRulesHost(&own);
}

StoringRulesScope::~StoringRulesScope()
{
    // Only the scope that installed the host removes it; the end of a nested scope does not take
    // it from the outer one.
    if (m_installed)
        setRulesHost(nullptr);
}

} // namespace kestrova
