// The trimming window's range (handles, fields and the item's trimming
// texts kept in step), its end frames and the film strip.

#include "ui/tools/window_trimming.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/time_helpers.h"
#include "cmdline/common/text_rules.h"
#include "controls/time_selector.h"
#include "engine/work_files.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "tools/trim_frames.h"
#include "ui/tools/range_slider_support.h"
#include "ui/tools/window_preview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

// The frames of the play time past its whole seconds ("13" for 2.52 s at
// 25 fps): a stop left at the end keeps them, so that it reads as the end
// of the source and cuts nothing.
QString endFrames(const BatchItem& item)
{
    const double rate = cmdtext::number(item.VideoFPS); // "25 FPS"
    const double seconds = timeTextSeconds(item.PlayTime);
    if (!(rate > 0) || !(seconds > 0))
        return QStringLiteral("00");
    const double frames = std::floor((seconds - std::floor(seconds)) * rate + 1e-6);
    return QStringLiteral("%1").arg(qint64(std::clamp(frames, 0.0, 999.0)), 2, 10, QLatin1Char('0'));
}

// A frame grab is a short seek and decode of one picture: the bound of the
// processor time each of its runs spends.
constexpr int kFrameGrabTimeoutMs = 15000;

ClockTime timeOfText(const QString& text)
{
    const auto part = [&text](int from) { return qint64(std::trunc(leadingNumber(text.mid(from, 2)))); };
    return ClockTime::fromHMS(part(0), part(3), part(6));
}

// ---------------------------------------------------------------- the strip

// One film strip being made: ten grabs, each started when the one before
// has ended, kept by the item's handle.
class StripBuild : public QObject {
public:
    explicit StripBuild(BatchItemPtr item)
        : m_item(std::move(item)), m_strip(StripWidth, StripHeight, QImage::Format_ARGB32)
    {
        m_strip.fill(Qt::transparent);
        m_step = stripStep(m_item->PlayTime);
        builds().push_back(this);
    }
    ~StripBuild() override
    {
        builds().erase(std::remove(builds().begin(), builds().end(), this), builds().end());
        engine::removeWorkFileBeside(m_frameFile);
    }

    static std::vector<StripBuild*>& builds()
    {
        static std::vector<StripBuild*> running;
        return running;
    }
    static bool runningFor(const BatchItemPtr& item)
    {
        return std::any_of(builds().begin(), builds().end(), [&item](StripBuild* b) { return b->m_item == item; });
    }

    // The first cell waits for the strip's work file, made beside the window.
    void begin()
    {
        platform::valueBeside<QString>(
            this, engine::workFolderPaths(),
            [] { return engine::newWorkFile(QStringLiteral("strip"), QStringLiteral(".bmp")); },
            [this](const QString& made) {
                m_frameFile = made;
                next();
            });
    }

    void next()
    {
        if (m_frame >= StripFrames || !ffmpegCapabilities().CurrentFFmpegExecutable || m_frameFile.isEmpty()) {
            finish();
            return;
        }
        // A grab that writes nothing leaves its cell empty; each cell is the
        // picture at its time, decoded from the key frame before it.
        const QString source = m_item->sourcePath ? m_item->sourcePath->path() : QString();
        const qint64 seconds = m_frame * m_step;
        m_grab = std::make_unique<MarkerPictureGrab>(
            ffmpegCapabilities().CurrentFFmpegExecutable->path(), double(seconds),
            [this, seconds, source](double back) { return stripFrameArguments(seconds, source, m_frameFile, back); },
            m_frameFile, kFrameGrabTimeoutMs, [this](const QImage& frame) { frameEnded(frame); }, m_back);
    }

private:
    void frameEnded(const QImage& frame)
    {
        // The next cell starts as far back as this one needed.
        if (m_grab) {
            m_back = m_grab->back();
            m_grab.release()->deleteLater();
        }
        if (!frame.isNull()) {
            QPainter painter(&m_strip);
            painter.drawImage(StripCellWidth * m_frame, 0, frame);
        }
        ++m_frame;
        // Each run starts after the signal of the one before has returned.
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void finish()
    {
        m_item->sliderImages = m_strip;
        if (WindowTrimming* trimming = WindowTrimming::existing();
            trimming && trimming->isVisible() && trimming->TrimTimeSlide->item() == m_item) {
            trimming->TrimTimeSlide->updateSlider();
            trimming->TrimTimeSlide->update();
        }
        if (WindowPreview* preview = WindowPreview::existing(); preview && preview->isVisible()) {
            preview->PreviewTimeSlide->updateSlider();
            preview->PreviewTimeSlide->repaint();
        }
        deleteLater();
    }

    BatchItemPtr m_item;
    Picture m_strip;
    qint64 m_step = 0;
    int m_frame = 0;
    QString m_frameFile;
    std::unique_ptr<MarkerPictureGrab> m_grab;
    double m_back = 0;
};

} // namespace

// ------------------------------------------------------------------ TimeSlide

void TimeSlide::bindSelectedItem()
{
    m_item = selectedItem();
}

void TimeSlide::showLength(double seconds)
{
    TextFieldLength->setText(clockTimeText(clockTimeOfSeconds(std::round(std::abs(seconds)))));
}

void TimeSlide::placeHandles()
{
    totalPlayTimeSeconds = double(timeTextWholeSeconds(m_item->PlayTime));
    const double start = TimeToSeconds(TextFieldStartTime->curDate());
    const double stop = TimeToSeconds(TextFieldStopTime->curDate());
    startPoint = pointOfSeconds(start, totalPlayTimeSeconds, trackWidth);
    stopPoint = pointOfSeconds(stop, totalPlayTimeSeconds, trackWidth);
    showLength(stop - start);
    holdFieldsToRange();
}

void TimeSlide::holdFieldsToRange()
{
    // The limits are exclusive: the start from 0 to a second before the
    // stop, the stop from a second after the start to the source's end.
    const ClockTime start = TextFieldStartTime->curDate();
    const ClockTime stop = TextFieldStopTime->curDate();
    TextFieldStartTime->setMinDate(ClockTime(-1));
    TextFieldStartTime->setMaxDate(stop);
    TextFieldStopTime->setMinDate(start);
    TextFieldStopTime->setMaxDate(ClockTime(qint64(totalPlayTimeSeconds) + 1));
}

void TimeSlide::storeRange()
{
    if (!m_item)
        return;
    m_item->EncodeTrimmingStart = clockTimeText(TextFieldStartTime->curDate());
    m_item->EncodeTrimmingStop = clockTimeText(TextFieldStopTime->curDate());
    m_item->EncodeTrimmingLength = TextFieldLength->text();
    m_item->EncodeTrimmingStartFrame = TextFieldStartTime->Frames()->text();
    m_item->EncodeTrimmingStopFrame = TextFieldStopTime->Frames()->text();
    // The stop handle at the end of the slider is the end of the source,
    // which the whole seconds of the field fall short of.
    if (stopPoint >= double(trackWidth) && trackWidth > 0)
        m_item->EncodeTrimmingStopFrame = endFrames(*m_item);
}

void TimeSlide::Initialise(const QString& duration)
{
    bindSelectedItem();
    trackWidth = SliderCanvas->width() - 1;
    const ClockTime playTime = timeOfText(duration);
    TextFieldStartTime->setCurDate(ClockTime(0));
    TextFieldStopTime->setCurDate(playTime);
    TextFieldStopTime->setMinDate(TextFieldStartTime->curDate());
    startPoint = 0;
    stopPoint = double(trackWidth);
    totalPlayTimeSeconds = TimeToSeconds(TextFieldStopTime->curDate());
    TextFieldStartTime->Frames()->setText(QStringLiteral("00"));
    TextFieldStartTime->setFrame(0);
    TextFieldStopTime->setCurDate(playTime);
    LeftOrRight = 0;
    SliderCanvas->invalidate();
    updateSlider();
    if (m_item)
        m_item->EncodeTrimmingStart = QStringLiteral("00:00:00");
    updateTimers();
    if (m_item)
        m_item->EncodeTrimmingStart = QStringLiteral("00:00:00");
}

bool TimeSlide::updateSlider()
{
    if (!m_item)
        return false;
    placeHandles();
    storeRange();
    SliderCanvas->repaint();
    WindowTrimming::instance().previewTrim();
    return false;
}

bool TimeSlide::updateTimers()
{
    if (!m_item)
        return false;
    const double start = secondsOfPoint(startPoint, trackWidth, totalPlayTimeSeconds);
    const double stop = secondsOfPoint(stopPoint, trackWidth, totalPlayTimeSeconds);
    TextFieldStartTime->setCurDate(clockTimeOfSeconds(start));
    TextFieldStopTime->setCurDate(clockTimeOfSeconds(stop));
    rewriteTimeBoxes(*TextFieldStartTime);
    rewriteTimeBoxes(*TextFieldStopTime);
    showLength(stop - start);
    holdFieldsToRange();
    storeRange();
    WindowTrimming& window = WindowTrimming::instance();
    if (window.CheckBoxLiveUpdate->value())
        window.previewTrim();
    return false;
}

bool TimeSlide::setTimers()
{
    bindSelectedItem();
    if (!m_item)
        return false;
    const auto boxes = [](TimeSelector& field, const QString& text) {
        field.Hours()->setText(text.mid(0, 2));
        field.Minutes()->setText(text.mid(3, 2));
        field.Seconds()->setText(text.mid(6, 2));
    };
    boxes(*TextFieldStartTime, m_item->EncodeTrimmingStart);
    boxes(*TextFieldStopTime, m_item->EncodeTrimmingStop);
    placeHandles();
    SliderCanvas->invalidate();
    WindowTrimming& window = WindowTrimming::instance();
    if (window.CheckBoxLiveUpdate->value())
        window.previewTrim();
    return false;
}

// ------------------------------------------------------------- WindowTrimming

QString WindowTrimming::frameFile(bool end)
{
    return end ? m_endFrameFile : m_startFrameFile;
}

void WindowTrimming::previewTrim()
{
    if (m_grab) {
        m_grabAgain = true;
        return;
    }
    startFrameGrab();
}

void WindowTrimming::startFrameGrab()
{
    m_grabAgain = false;
    const BatchItemPtr item = TrimTimeSlide->item();
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || !item)
        return;
    const bool end = TrimTimeSlide->LeftOrRight != 0;
    const QString target = frameFile(end);
    if (target.isEmpty()) {
        // The end's work file is made beside the window; the grab starts
        // once it is there (the latest request with it).
        if (m_makingFrameFile)
            return;
        m_makingFrameFile = true;
        platform::valueBeside<QString>(
            this, engine::workFolderPaths(),
            [end] {
                return engine::newWorkFile(end ? QStringLiteral("trim-end") : QStringLiteral("trim-start"),
                                           QStringLiteral(".bmp"));
            },
            [this, end](const QString& made) {
                m_makingFrameFile = false;
                (end ? m_endFrameFile : m_startFrameFile) = made;
                if (!made.isEmpty())
                    startFrameGrab();
            });
        return;
    }
    const QString seek = end ? trimEndSeek(item->EncodeTrimmingStart, item->EncodeTrimmingLength,
                                           item->EncodeTrimmingStopFrame, item->VideoFPS, item->PlayTime)
                             : trimStartSeek(item->EncodeTrimmingStart, item->EncodeTrimmingStartFrame, item->VideoFPS);
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    m_grab = std::make_unique<MarkerPictureGrab>(
        ffmpegCapabilities().CurrentFFmpegExecutable->path(), seekSeconds(seek),
        [seek, source, target](double back) { return trimFrameArguments(seek, source, target, back); }, target,
        kFrameGrabTimeoutMs,
        [this, target, item](const QImage& frame) {
            // A frame of the item the window shows, even one a later grab
            // replaces: a drag in Scrub Mode shows its frames as they come.
            if (TrimTimeSlide->item() == item) {
                beeld = frame;
                PreviewBeeld->update();
            }
            // The frame is shown from memory: the grab took its file.
            // The item's next grab starts as far back as this one needed.
            if (m_grab) {
                m_grabBack = {item, m_grab->back()};
                m_grab.release()->deleteLater();
            }
            if (m_grabAgain)
                startFrameGrab();
        },
        m_grabBack.first.lock() == item ? m_grabBack.second : 0.0);
}

bool WindowTrimming::makesSliderImages()
{
    return !StripBuild::builds().empty();
}

void WindowTrimming::buildSliderImages()
{
    const BatchItemPtr item = selectedItem();
    if (!item || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    if (!item->sliderImages.isNull() || StripBuild::runningFor(item))
        return;
    (new StripBuild(item))->begin();
}

} // namespace kestrova
