#include "ui/settings/choice_availability.h"

#include "batch/flag_scope.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "controls/canvas.h"
#include "ffmpeg/encoder_facts.h"
#include "records/advanced_record.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_video_settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <cstring>

namespace kestrova {

namespace {

// How a control stores its field.
enum class Stores : std::uint8_t { RowIndex, RowText, Check };

struct Binding {
    QComboBox* list = nullptr; // a popup or combo box
    CheckBox* check = nullptr;
    ChoiceField field;
    Stores stores = Stores::RowIndex;
    // Only the problems of the field itself disable rows: a codec row is
    // not the one to refuse for another setting the codec does not take.
    bool ownProblemsOnly = false;
    BatchItemPtr item;
    RadioButton* radio = nullptr; // a choice of one of two, stored as its own flag
    TextField* text = nullptr;    // a typed value, stored as its text

    QWidget* control() const
    {
        if (list)
            return list;
        if (text)
            return text;
        return check ? static_cast<QWidget*>(check) : radio;
    }
    // A check box's or radio button's value.
    bool ticked() const { return check ? check->value() : radio && radio->value(); }
};

// The field name of a member of an advanced record.
template <class T>
const char* advancedFieldName(T AdvancedObject::*member)
{
    static const AdvancedObject probe;
    const char* found = nullptr;
    probe.visitFields([&](const char* name, const auto& field) {
        if (static_cast<const void*>(&field) == static_cast<const void*>(&(probe.*member)))
            found = name;
    });
    return found;
}

// The bindings of a control table whose fields are advanced fields.
template <class Owner, class Row>
void bindTable(const Owner& owner, std::span<const Row> table, const BatchItemPtr& item, std::vector<Binding>& out)
{
    for (const Row& row : table) {
        std::visit(
            [&](auto member) {
                using F = decltype(member);
                if constexpr (!std::is_same_v<F, std::monostate>) {
                    QWidget* control = controlOf(owner, row);
                    Binding b;
                    b.item = item;
                    b.field = {ChoiceRecord::Advanced, advancedFieldName(member)};
                    using V = std::remove_reference_t<decltype(std::declval<AdvancedObject&>().*member)>;
                    if (auto* popup = qobject_cast<PopupMenu*>(control)) {
                        b.list = popup;
                        b.stores = std::is_same_v<V, QString> ? Stores::RowText : Stores::RowIndex;
                    } else if (auto* box = qobject_cast<CheckBox*>(control); box && std::is_same_v<V, bool>) {
                        b.check = box;
                        b.stores = Stores::Check;
                    } else if (auto* field = qobject_cast<TextField*>(control); field && std::is_same_v<V, QString>) {
                        b.text = field;
                        b.stores = Stores::RowText;
                    } else {
                        return;
                    }
                    if (b.field.name)
                        out.push_back(b);
                }
            },
            row.field);
    }
}

std::vector<Binding> currentBindings()
{
    std::vector<Binding> out;
    if (WindowVideoSettings* w = WindowVideoSettings::existing(); w && w->targetItem()) {
        const BatchItemPtr item = w->targetItem();
        out.push_back(
            {w->Convert_VideoPixFormat, nullptr, {ChoiceRecord::Video, "PixelFormat"}, Stores::RowText, false, item});
        out.push_back(
            {w->VideoBitrateManual, nullptr, {ChoiceRecord::Video, "bitrateManual"}, Stores::RowText, true, item});
        out.push_back({w->Convert_VideoCodec, nullptr, {ChoiceRecord::Video, "codec"}, Stores::RowText, true, item});
        // A disc target's standard takes its own sizes.
        out.push_back({w->VideoResolution, nullptr, {ChoiceRecord::Video, "resolution"}, Stores::RowText, true, item});
        // The rates a muxer of a few standard rates writes (MXF).
        out.push_back({w->VideoFPS, nullptr, {ChoiceRecord::Video, "fps"}, Stores::RowText, true, item});
        // Typed rates past what ffmpeg holds.
        for (const auto& [field, name] : {std::pair{w->VideoMaxrate, "Maxrate"}, std::pair{w->VideoBufsize, "bufsize"}})
            out.push_back({nullptr, nullptr, {ChoiceRecord::Video, name}, Stores::RowText, true, item, nullptr, field});
    }
    if (WindowSettings* w = WindowSettings::existing(); w && w->targetItem()) {
        out.push_back({w->Convert_XPassEncodig,
                       nullptr,
                       {ChoiceRecord::General, "EncodeOption_XPassEncoding"},
                       Stores::RowIndex,
                       false,
                       w->targetItem()});
        // A target size that gives no bitrate.
        out.push_back({nullptr,
                       nullptr,
                       {ChoiceRecord::General, "EncodeOption_TargetFileSize"},
                       Stores::RowText,
                       true,
                       w->targetItem(),
                       nullptr,
                       w->VideoFileSize});
        // The extensions under which this ffmpeg writes the container.
        out.push_back({w->Convert_FileExtension,
                       nullptr,
                       {ChoiceRecord::Item, "EncodeFileExtension"},
                       Stores::RowText,
                       true,
                       w->targetItem()});
        // The source's subtitle streams a soft subtitle record may take.
        const BatchItemPtr item = w->targetItem();
        const auto& records = item->EncodeSubtitleObjects;
        const auto record = w->targetSubtitle();
        for (size_t j = 0; j < records.size(); ++j)
            if (record && records[j] == record)
                out.push_back({w->Convert_SubtitleStreams,
                               nullptr,
                               {ChoiceRecord::Subtitle, "StreamCopy", int(j)},
                               Stores::RowIndex,
                               true,
                               item});
        // The soft subtitle file, by its kind.
        for (size_t j = 0; j < records.size(); ++j)
            if (record && records[j] == record)
                out.push_back({nullptr,
                               nullptr,
                               {ChoiceRecord::Subtitle, "SoftUseExternalFile", int(j)},
                               Stores::Check,
                               true,
                               item,
                               w->Convert_SubtitleAddExternalSubtitleFile});
    }
    if (WindowAudioSettings* w = WindowAudioSettings::existing(); w && w->targetItem()) {
        const BatchItemPtr item = w->targetItem();
        const auto& records = item->EncodeAudioStreamsObjects;
        const auto record = w->targetRecord();
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i] && records[i] == record) {
                out.push_back({w->Convert_AudioCodec,
                               nullptr,
                               {ChoiceRecord::Audio, "codec", int(i)},
                               Stores::RowText,
                               true,
                               item});
                // The rates the container marks for the codec (FLV's PCM).
                out.push_back({w->Convert_AudioSampleRate,
                               nullptr,
                               {ChoiceRecord::Audio, "sampelrate", int(i)},
                               Stores::RowText,
                               true,
                               item});
                // The layouts the container does not carry of the codec.
                out.push_back({w->Convert_AudioChannels,
                               nullptr,
                               {ChoiceRecord::Audio, "channels", int(i)},
                               Stores::RowText,
                               true,
                               item});
                // The bitrates the codec, or ffmpeg, does not take.
                out.push_back({w->Convert_AudioBitrate,
                               nullptr,
                               {ChoiceRecord::Audio, "bitrate", int(i)},
                               Stores::RowText,
                               true,
                               item});
            }
    }
    if (WindowAdvancedSettings* w = WindowAdvancedSettings::existing(); w && w->targetItem()) {
        const BatchItemPtr item = w->targetItem();
        bindTable(*w, WindowAdvancedSettings::controlTable(), item, out);
        bindTable(*w->X264Panel, Containerx264::controlTable(), item, out);
        bindTable(*w->X265Panel, Containerx265::controlTable(), item, out);
        bindTable(*w->AV1Panel, ContainerAV1::controlTable(), item, out);
    }
    return out;
}

QString fieldKey(const ChoiceField& f)
{
    return QString::number(int(f.record)) + QLatin1Char(':') + QLatin1String(f.name) + QLatin1Char(':')
        + QString::number(f.audioIndex);
}

// What the module keeps between refreshes: the item whose stored problems
// are known, those problems' fields (mended by the builder, shown as
// notes, never moved), and the controls whose note a move gave.
struct State {
    std::weak_ptr<BatchItem> item;
    QSet<QString> stored;
    QHash<QWidget*, bool> movedNotes; // control: the note tells of a move
    bool scheduled = false;
    bool refreshing = false;
};

State& state()
{
    static State s;
    return s;
}

// The row a binding's value stands in; -1 when it has none.
int rowOfValue(const Binding& b, const QVariant& value)
{
    if (!b.list)
        return -1;
    if (b.stores == Stores::RowIndex)
        return value.toInt() < b.list->count() ? value.toInt() : -1;
    const QString text = value.toString();
    for (int i = 0; i < b.list->count(); ++i)
        if (b.list->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The note of a problem in its control: the mended row and why.
QString noteOf(const Binding& b, const ChoiceProblem& p)
{
    if (!p.mend)
        return p.refused + QStringLiteral(" (Start refuses it)");
    QString mended = p.mendText;
    if (mended.isEmpty() && b.list)
        mended = b.list->itemText(rowOfValue(b, *p.mend));
    if (mended.isEmpty() && b.check)
        mended = p.mend->toBool() ? QStringLiteral("On") : QStringLiteral("Off");
    return mended.isEmpty() ? p.refused : mended + QLatin1String(": ") + p.refused;
}

void setNote(const Binding& b, const QString& note)
{
    if (auto* popup = qobject_cast<PopupMenu*>(b.list)) {
        popup->setNote(note);
    } else if (QWidget* control = b.control()) {
        // A check box or combo box keeps its own tooltip beside the note.
        const char* const key = "kestrovaTipWithoutNote";
        if (!control->property(key).isValid())
            control->setProperty(key, control->toolTip());
        const QString own = control->property(key).toString();
        control->setToolTip(note.isEmpty() ? own : own.isEmpty() ? note : note + QLatin1String("\n\n") + own);
    }
}

// Moves a control to the mend of its problem, as a rule would (its
// handler runs and stores); false when the control cannot show it.
bool moveTo(const Binding& b, const QVariant& mend)
{
    // A value the user is typing stays as typed (its note says what is
    // written): a move would land between the keys.
    if ((b.text || qobject_cast<ComboBox*>(b.list)) && b.control()->hasFocus())
        return false;
    if (b.check) {
        b.check->setValue(mend.toBool());
        return true;
    }
    if (b.radio) {
        b.radio->setValue(mend.toBool());
        return true;
    }
    if (b.text) {
        b.text->setText(mend.toString());
        return true;
    }
    const int row = rowOfValue(b, mend);
    if (auto* popup = qobject_cast<PopupMenu*>(b.list); popup && row >= 0) {
        popup->setSelectedRowIndex(row);
        return true;
    }
    if (auto* combo = qobject_cast<ComboBox*>(b.list)) {
        combo->setText(mend.toString());
        return true;
    }
    return false;
}

// The values a binding's rows stand for.
QList<QVariant> rowValues(const Binding& b)
{
    QList<QVariant> values;
    if (b.check || b.radio) {
        values << QVariant::fromValue(bool(true));
        return values;
    }
    for (int i = 0; i < b.list->count(); ++i)
        values << (b.stores == Stores::RowIndex ? QVariant::fromValue(qint64(i)) : QVariant(b.list->itemText(i)));
    return values;
}

void showAvailability(const Binding& b)
{
    if (b.text)
        return; // a typed value has no rows; its problem is its note
    const std::vector<RowVerdict> verdicts = choiceRowVerdicts(*b.item, b.field, rowValues(b), b.ownProblemsOnly);
    if (b.check || b.radio) {
        // A box that the item cannot take ticked: greyed while clear (a
        // ticked one stays open to clear it).
        const char* const key = "kestrovaUnavailable";
        QWidget* box = b.control();
        const bool unavailable = !verdicts.front().taken && !b.ticked();
        if (unavailable) {
            if (box->isEnabled()) {
                box->setProperty(key, true);
                box->setEnabled(false);
            }
            setNote(b, verdicts.front().reason);
        } else if (box->property(key).toBool()) {
            box->setProperty(key, false);
            box->setEnabled(true);
            setNote(b, QString());
        }
        return;
    }
    for (int i = 0; i < b.list->count() && size_t(i) < verdicts.size(); ++i)
        setRowAvailable(*b.list, i, verdicts[size_t(i)].taken, verdicts[size_t(i)].reason);
}

// A rate control field a choice elsewhere moved (the passes leave a
// quantiser out and take a bitrate): the video window, which shows it in a
// slider or the bitrate preset rather than a list the refresh knows, shows
// the value it was moved to, its handlers opening the controls that go
// with it as a pick there would.
void showMovedRateControl(const BatchItemPtr& item, const ChoiceField& field)
{
    WindowVideoSettings* w = WindowVideoSettings::existing();
    const auto video = item->video();
    if (!w || w->targetItem() != item || !video)
        return;
    if (field.is(ChoiceRecord::Video, "CRF"))
        w->VideoCRF->setValue(video->CRF);
    else if (field.is(ChoiceRecord::Video, "QVideo"))
        w->VideoQVideo->setValue(video->QVideo);
    else if (field.is(ChoiceRecord::Video, "bitratePreset"))
        w->VideoBitRatePreset->setSelectedRowIndex(int(video->bitratePreset));
}

void refreshItem(const BatchItemPtr& item, const std::vector<Binding>& bindings)
{
    State& s = state();
    std::vector<ChoiceProblem> problems = encoderChoiceProblems(*item);
    const auto keysOf = [](const std::vector<ChoiceProblem>& list) {
        QSet<QString> keys;
        for (const ChoiceProblem& p : list)
            if (p.field)
                keys.insert(fieldKey(*p.field));
        return keys;
    };
    if (s.item.lock() != item) {
        // A new item: what it holds was stored, not chosen here.
        s.item = item;
        s.stored = keysOf(problems);
    } else {
        s.stored.intersect(keysOf(problems));
    }
    // A problem that a choice brought: its field moves to the mend.
    for (int round = 0; round < 3; ++round) {
        bool moved = false;
        for (const ChoiceProblem& p : problems) {
            if (!p.field || !p.mend || s.stored.contains(fieldKey(*p.field)))
                continue;
            s.stored.insert(fieldKey(*p.field)); // moved once, never again in a circle
            const Binding* shown = nullptr;
            for (const Binding& b : bindings)
                if (b.item == item && b.field == *p.field)
                    shown = &b;
            if (shown && moveTo(*shown, *p.mend)) {
                setNote(*shown, noteOf(*shown, p));
                s.movedNotes[shown->control()] = true;
            } else if (!shown) {
                setChoiceField(*item, *p.field, *p.mend);
                showMovedRateControl(item, *p.field);
            }
            moved = true;
        }
        if (!moved)
            break;
        problems = encoderChoiceProblems(*item);
        s.stored.intersect(keysOf(problems) + s.stored);
    }
    for (const Binding& b : bindings) {
        if (b.item != item)
            continue;
        showAvailability(b);
        const ChoiceProblem* problem = nullptr;
        for (const ChoiceProblem& p : problems)
            if (p.field && *p.field == b.field)
                problem = &p;
        if (problem) {
            setNote(b, noteOf(b, *problem));
            s.movedNotes[b.control()] = false;
        } else if (const auto it = s.movedNotes.find(b.control()); it != s.movedNotes.end()) {
            // A stored value's note ends with its problem; a move's note
            // stays until the control changes.
            auto* popup = qobject_cast<PopupMenu*>(b.list);
            if (!it.value() || (popup && popup->note().isEmpty())) {
                if (!it.value())
                    setNote(b, QString());
                s.movedNotes.erase(it);
            }
        }
    }
}

// A slider's range is its encoder's, within the design's own (whose low
// end may be the "Off" place): a value beyond it is written as its end.
void setSliderRange(HudSliderBase* slider, qint64 low, qint64 high)
{
    if (!slider || (slider->Minimum() == low && slider->Maximum() == high))
        return;
    slider->setMinimum(low);
    slider->setMaximum(high);
    slider->update();
}

void showSliderRanges()
{
    if (WindowVideoSettings* w = WindowVideoSettings::existing(); w && w->targetItem()) {
        const BatchItemPtr item = w->targetItem();
        if (item->video() && item->advanced()) {
            const EncoderRanges& r = rangesOfEncoder(videoEncoderName(*item->video(), *item->advanced()));
            setSliderRange(w->VideoCRF, -1, std::min<qint64>(64, r.crf.high));
            setSliderRange(w->VideoQVideo, -1, std::min<qint64>(100, r.quality.high));
            w->showRateControlFor(videoCodecTakesQuality(item->video()->codec), r.quantiserScale);
        }
    }
    if (WindowAdvancedSettings* w = WindowAdvancedSettings::existing(); w && w->targetItem()) {
        const BatchItemPtr item = w->targetItem();
        if (item->video() && item->advanced()) {
            const EncoderRanges& r = rangesOfEncoder(videoEncoderName(*item->video(), *item->advanced()));
            const qint64 low = std::max<qint64>(1, r.quantiser.low);
            const qint64 high = std::min<qint64>(69, r.quantiser.high);
            setSliderRange(w->Convert_AdvancedQmin, low, high);
            setSliderRange(w->Convert_AdvancedQmax, low, high);
            // The intra DC precision the encoder codes: 8 bits for the MPEG
            // encoders, MPEG-2 also 9 to 11. Shown anew after a codec change
            // as the load shows it: a stored value beyond it shows as the
            // one written and stays stored.
            HudSliderBase* dc = w->Convert_AdvancedIntraDCprecision;
            const qint64 bits = r.intraDcBits.high;
            if (dc->Minimum() != 0 || dc->Maximum() != bits) {
                const LoadingSettingsScope loading;
                dc->setStep(bits == 8 ? 8 : 1);
                dc->setRange(0, bits);
                dc->setValue(item->advanced()->EncodeOption_IntraDCprecision);
            }
        }
    }
}

} // namespace

void refreshChoicesNow()
{
    State& s = state();
    if (s.refreshing)
        return;
    if (LoadingSettings) {
        scheduleChoiceRefresh();
        return;
    }
    const FlagScope refreshing(s.refreshing);
    const std::vector<Binding> bindings = currentBindings();
    // The first refresh of a window on screen starts the read of what the
    // ffmpeg in use says of its encoders; the windows are shown again when
    // it is in.
    if (std::any_of(bindings.begin(), bindings.end(),
                    [](const Binding& b) { return b.control() && b.control()->window()->isVisible(); }))
        requestEncoderFacts(encodersToRead(), [] { scheduleChoiceRefresh(); });
    std::vector<BatchItemPtr> items;
    for (const Binding& b : bindings)
        if (std::find(items.begin(), items.end(), b.item) == items.end())
            items.push_back(b.item);
    for (const BatchItemPtr& item : items)
        refreshItem(item, bindings);
    showSliderRanges();
}

void takeSettingsAsStored(const BatchItemPtr& item)
{
    // The next refresh knows the item anew: its problems are stored ones.
    State& s = state();
    if (item && s.item.lock() == item)
        s.item.reset();
    scheduleChoiceRefresh();
}

namespace {

// The refresh comes after the repaints the change asked for (the summary of
// the row the batch list moved to, say): it is posted at the low priority
// Qt posts a window's repaint at, behind it, and once more from there, so
// that a repaint asked for after the request is painted first as well.
class RefreshPoster : public QObject {
public:
    explicit RefreshPoster(QObject* parent) : QObject(parent) {}
    void post(bool last)
    {
        QCoreApplication::postEvent(this, new QEvent(last ? lastHop() : firstHop()), Qt::LowEventPriority);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == firstHop()) {
            post(true);
            return true;
        }
        if (event->type() == lastHop()) {
            state().scheduled = false;
            refreshChoicesNow();
            return true;
        }
        return QObject::event(event);
    }

private:
    static QEvent::Type firstHop()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    static QEvent::Type lastHop()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
};

} // namespace

void scheduleChoiceRefresh()
{
    State& s = state();
    if (s.scheduled)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<RefreshPoster> poster;
    if (!poster)
        poster = new RefreshPoster(app);
    s.scheduled = true;
    poster->post(false);
}

std::vector<ShownChoice> shownChoices()
{
    std::vector<ShownChoice> shown;
    for (const Binding& b : currentBindings()) {
        // A typed field has no rows to offer: its problem is its note.
        if (b.list || b.check)
            shown.push_back({b.list, b.check, b.field, b.item});
    }
    return shown;
}

void watchChoicesOf(QWidget* window)
{
    for (auto* popup : window->findChildren<PopupMenu*>())
        QObject::connect(popup, &PopupMenu::changed, window, [] { scheduleChoiceRefresh(); });
    for (auto* combo : window->findChildren<ComboBox*>())
        QObject::connect(combo, &ComboBox::changed, window, [] { scheduleChoiceRefresh(); });
    for (auto* box : window->findChildren<CheckBox*>())
        QObject::connect(box, &CheckBox::changed, window, [] { scheduleChoiceRefresh(); });
    for (auto* field : window->findChildren<TextField*>())
        QObject::connect(field, &TextField::changed, window, [] { scheduleChoiceRefresh(); });
}

} // namespace kestrova
