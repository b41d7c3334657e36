/*
 * Lets the user pick a start time and a length on a strip of pictures and runs a preview job from
 * there. TimeSlidePreview holds the position twice, as pixels in startPoint and stopPoint and as
 * times in its fields: updateSlider carries times to pixels, updateTimers pixels to times, and
 * both then ask WindowPreview for a new thumbnail. The thumbnail is made in steps that end on
 * later turns, so a running number, m_thumbnailGrab, tells a current result from an outdated one.
 * Preview and Stop go through the batch scheduler, whose events bring the Preview button back.
 */
#include "ui/tools/window_preview.h"

#include "app/fonts.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/time_helpers.h"
#include "cmdline/command_line_builder.h"
#include "controls/time_selector.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "engine/work_files.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "tools/preview_job.h"
#include "tools/trim_frames.h"
#include "ui/tools/range_slider_support.h"
#include "ui/tools/tool_window_controls.h"

#include <QCheckBox>
#include <QPushButton>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// The processor time of the thumbnail's grab, a short seek and decode.
constexpr int kThumbnailTimeoutMs = 15000;

} // namespace

// ------------------------------------------------------------ TimeSlidePreview

TimeSlidePreview::TimeSlidePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewTimeSlide"));
    resize(600, 119);
    setAttribute(Qt::WA_TranslucentBackground);
    TextFieldLength = new QLabel(QStringLiteral("02"), this);
    TextFieldLength->setObjectName(QStringLiteral("TextFieldLength"));
    TextFieldLength->setGeometry(285, 80, 40, 20);
    TextFieldLength->setFont(designFont(QStringLiteral("Tahoma"), 18));
    TextFieldLength->setAlignment(Qt::AlignCenter);
    SliderCanvas = new StripCanvas(this);
    SliderCanvas->setObjectName(QStringLiteral("SliderCanvas"));
    SliderCanvas->setGeometry(1, 4, 596, 60);
    TextFieldBug = new QLineEdit(this);
    TextFieldBug->setObjectName(QStringLiteral("TextFieldBug"));
    // Placed above the visible area: Initialise gives it the focus so that none of the visible
    // time boxes has it.
    TextFieldBug->setGeometry(1, -69, 24, 22);
    LengthUpDownArrows = new UpDownArrows(this);
    LengthUpDownArrows->setObjectName(QStringLiteral("LengthUpDownArrows"));
    LengthUpDownArrows->setGeometry(322, 79, 13, 23);
    PreviewTimeLabel = new QLabel(QStringLiteral("Preview Time"), this);
    PreviewTimeLabel->setObjectName(QStringLiteral("PreviewTimeLabel"));
    PreviewTimeLabel->setGeometry(195, 80, 92, 20);
    PreviewTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextFieldStopTime = new TimeSelector(this);
    TextFieldStopTime->setObjectName(QStringLiteral("TextFieldStopTime"));
    // This field lies outside the widget as well. It is not there to be seen but holds the stop
    // time, which limits the start time and gives stopPoint.
    TextFieldStopTime->setGeometry(-152, -69, 151, 33);
    TextFieldStartTime = new TimeSelector(this);
    TextFieldStartTime->setObjectName(QStringLiteral("TextFieldStartTime"));
    TextFieldStartTime->setGeometry(20, 75, 153, 31);

    connectStripCanvas(SliderCanvas, this);
    connect(LengthUpDownArrows, &UpDownArrows::Up, this, &TimeSlidePreview::LengthUpDownArrows_Up);
    connect(LengthUpDownArrows, &UpDownArrows::Down, this, &TimeSlidePreview::LengthUpDownArrows_Down);
    // The field is passed along because both changes end in TextFieldStartTime_Changed, which
    // tells them apart by the pointer.
    connect(TextFieldStopTime, &TimeSelector::Changed, this, [this] { TextFieldStopTime_Changed(TextFieldStopTime); });
    connect(TextFieldStartTime, &TimeSelector::Changed, this,
            [this] { TextFieldStartTime_Changed(TextFieldStartTime); });
}

void TimeSlidePreview::SliderCanvas_Paint(QPainter& g)
{
    const int w = SliderCanvas->width();
    const int h = SliderCanvas->height();
    const BatchItemPtr item = selectedItem();
    // Until the item has its strip pictures, a dark field with a text stands in for them. The
    // layers follow from back to front: strip, veil, handle, thumbnail.
    if (item && !item->sliderImages.isNull()) {
        g.drawImage(QRectF(0, 0, 600, h), item->sliderImages, QRectF(0, 0, StripWidth, h));
    } else {
        g.fillRect(0, 0, w, h, QColor(0x21, 0x21, 0x21));
        g.setPen(QColor(0x66, 0x66, 0x66));
        g.setFont(designFont(QStringLiteral("Helvetica Neue Light"), 14));
        g.drawText(QPointF(220, 26), QStringLiteral("Creating Preview Images.."));
    }
    g.setOpacity(0.6); // the veil, 40 % transparent
    g.fillRect(0, 0, w, h, QColor(0x0A, 0x0A, 0x0A));
    // Back to full opacity, or the handle and the thumbnail would be as translucent as the veil.
    g.setOpacity(1);
    g.fillRect(QRectF(startPoint, 0, 5, h), QColor(0xFA, 0xFA, 0xFF));
    QPainterPath dot;
    // The dot is 3 wide in a handle 5 wide, so starting one pixel in centres it.
    dot.addRoundedRect(QRectF(startPoint + 1, 28, 3, 3), 1.5, 1.5);
    g.fillPath(dot, QColor(0x32, 0x32, 0x32));
    // Painting uses existing() and not instance(), so that a repaint does not create the window.
    if (const WindowPreview* preview = WindowPreview::existing(); preview && !preview->Previewbeeld1.isNull())
        g.drawImage(QPointF(startPoint + 4, 0), preview->Previewbeeld1);
}

// Both comparisons are strict. With startPoint at 100, x from 100 to 105 counts as a hit, which is
// the handle's five pixels and one more to its right.
bool TimeSlidePreview::overStartHandle(double x) const
{
    return startPoint - 1 < x && x < startPoint + 6;
}

bool TimeSlidePreview::SliderCanvas_MouseDown(int x, int)
{
    // Only a press on the handle begins a drag; a click elsewhere on the strip does not move the
    // start.
    if (overStartHandle(x))
        isDraggingStart = true;
    return true;
}

void TimeSlidePreview::SliderCanvas_MouseDrag(int x, int)
{
    // The start is kept between 0 and stopPoint. With the stop at 591, dragging to 700 gives 591
    // and dragging to -20 gives 0.
    if (isDraggingStart)
        startPoint = x >= stopPoint ? stopPoint : std::max(0, x);
    updateTimers();
    // Painted at once instead of on a later turn, so that the handle keeps up with the pointer.
    SliderCanvas->repaint();
}

void TimeSlidePreview::SliderCanvas_MouseUp(int, int)
{
    isDraggingStart = false;
    isDraggingStop = false;
    setSliderCursor(false);
    updateTimers();
}

void TimeSlidePreview::SliderCanvas_MouseMove(int x, int)
{
    setSliderCursor(overStartHandle(x));
}

void TimeSlidePreview::stepLength(int delta)
{
    // The label's text is itself the stored length, and StartPreview passes it on as it stands, so
    // it is padded to two digits: "02" steps up to "03". A step down from 1 is refused.
    const int n = int(std::trunc(leadingNumber(TextFieldLength->text())));
    if ((delta > 0 && n - 1 > 59) || (delta < 0 && n - 1 < 1))
        return;
    TextFieldLength->setText(QStringLiteral("%1").arg(n + delta, 2, 10, QLatin1Char('0')));
    updateSlider();
}

void TimeSlidePreview::LengthUpDownArrows_Up()
{
    stepLength(+1);
}

void TimeSlidePreview::LengthUpDownArrows_Down()
{
    stepLength(-1);
}

void TimeSlidePreview::Initialise(const QString& playTime)
{
    // The handle is 5 wide and drawn to the right of its point, so the track is that much shorter
    // than the canvas: 596 - 5 = 591. At the far end the handle still fits.
    trackWidth = SliderCanvas->width() - 5;
    TextFieldStartTime->Frames()->hide();
    TextFieldStartTime->arrows()->move(105, TextFieldStartTime->arrows()->y());
    // Reads two digits each at positions 0, 3 and 6, so "01:02:03.45" gives 1 hour, 2 minutes and
    // 3 seconds; the fraction is dropped.
    const auto part = [&playTime](int from) { return qint64(std::trunc(leadingNumber(playTime.mid(from, 2)))); };
    const ClockTime length = ClockTime::fromHMS(part(0), part(3), part(6));
    TextFieldStartTime->setCurDate(ClockTime(0));
    TextFieldStartTime->setMinDate(ClockTime(0));
    TextFieldStopTime->setCurDate(length);
    TextFieldStopTime->setMinDate(TextFieldStartTime->curDate());
    TextFieldStopTime->setMaxDate(length);
    TextFieldStartTime->setMaxDate(length);
    startPoint = 0;
    stopPoint = double(trackWidth);
    // Both conversions between pixels and seconds are scaled by this total, so it has to be set
    // before updateSlider runs below.
    totalPlayTimeSeconds = TimeToSeconds(TextFieldStopTime->curDate());
    TextFieldStopTime->setCurDate(length);
    SliderCanvas->invalidate();
    for (QLineEdit* box : {TextFieldStartTime->Seconds(), TextFieldStartTime->Minutes(), TextFieldStartTime->Hours()})
        box->setText(QStringLiteral("00"));
    updateSlider();
    TextFieldBug->setFocus();
}

// The way from times to pixels, taken after a time field or the length has changed. It also
// requests a new thumbnail, so even a change of the length alone starts a grab.
void TimeSlidePreview::updateSlider()
{
    startPoint = pointOfSeconds(TimeToSeconds(TextFieldStartTime->curDate()), totalPlayTimeSeconds, trackWidth);
    stopPoint = pointOfSeconds(TimeToSeconds(TextFieldStopTime->curDate()), totalPlayTimeSeconds, trackWidth);
    SliderCanvas->invalidate();
    WindowPreview::instance().PreviewUpdate();
}

// The way from pixels to times, taken during a drag and once more on release. Only the start
// field's boxes are rewritten, as the stop field is out of sight.
void TimeSlidePreview::updateTimers()
{
    TextFieldStartTime->setCurDate(clockTimeOfSeconds(secondsOfPoint(startPoint, trackWidth, totalPlayTimeSeconds)));
    rewriteTimeBoxes(*TextFieldStartTime);
    TextFieldStopTime->setCurDate(clockTimeOfSeconds(secondsOfPoint(stopPoint, trackWidth, totalPlayTimeSeconds)));
    WindowPreview::instance().PreviewUpdate();
}

void TimeSlidePreview::TextFieldStopTime_Changed(TimeSelector* field)
{
    // The stop field keeps the play time as its upper limit.
    TextFieldStartTime_Changed(field);
}

void TimeSlidePreview::TextFieldStartTime_Changed(TimeSelector* field)
{
    // The start may not pass the stop, so its upper limit is renewed from the stop field.
    if (field == TextFieldStartTime)
        TextFieldStartTime->setMaxDate(TextFieldStopTime->curDate());
    updateSlider();
    SliderCanvas->update();
}

// --------------------------------------------------------------- WindowPreview

WindowPreview::WindowPreview()
    : SingleWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WindowPreview"));
    // Closing this window as the last visible one does not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setShownTitle(*this, QStringLiteral("Preview"));
    setFixedSize(600, 153);
    PreviewTimeSlide = new TimeSlidePreview(this);
    PreviewTimeSlide->setGeometry(0, 0, 600, 110);
    CheckBoxMuteAudio = toolwindow::placed(new QCheckBox(QStringLiteral("Mute Audio (Faster)"), this),
                                           "CheckBoxMuteAudio", {12, 118, 160, 20});
    CheckBoxMuteAudio->setChecked(true);
    CheckBoxRealTime =
        toolwindow::placed(new QCheckBox(QStringLiteral("Scrub Mode"), this), "CheckBoxRealTime", {184, 118, 129, 20});
    StopButton = toolwindow::placed(new QPushButton(QStringLiteral("Stop"), this), "StopButton", {510, 117, 80, 26});
    // Stop and Preview share one place in the corner; showPreviewButton keeps exactly one of them
    // visible.
    StopButton->hide();
    PreviewButton =
        toolwindow::placed(new QPushButton(QStringLiteral("Preview"), this), "PreviewButton", {510, 118, 80, 26});
    connect(PreviewButton, &QPushButton::clicked, this, &WindowPreview::PreviewButton_Action);
    connect(StopButton, &QPushButton::clicked, this, &WindowPreview::StopButton_Action);
    applySecondaryWindowBackground(this);
}

void WindowPreview::showPreviewButton(bool preview)
{
    PreviewButton->setVisible(preview);
    StopButton->setVisible(!preview);
}

void WindowPreview::PreviewButton_Action()
{
    const BatchItemPtr item = selectedItem();
    if (!item) {
        showMessageBox(QStringLiteral("No batch file selected to preview\n\nPlease select a batchfile."), QString(),
                       this);
        return;
    }
    previewBatchnumber = BatchItems.indexOf(item);
    QString error;
    // The start looks at its files beside the window: a line that cannot
    // be made is told in its message, and the Preview button comes back.
    const auto answered = [window = QPointer<WindowPreview>(this), item](StartOutcome outcome) {
        // The answer comes on a later turn, when the window may be gone or may have gone on to
        // another item. The QPointer covers the first case, the comparison with m_item the second.
        // A queued start leaves Stop showing.
        if (window && outcome != StartOutcome::Queued && window->m_item.lock() == item)
            window->showPreviewButton(true);
    };
    // On a refusal nothing has been switched yet: m_item keeps its value and the Preview button
    // stays.
    if (!StartPreview(item, &error, answered)) {
        showMessageBox(QStringLiteral("The preview could not be started."), error, this);
        return;
    }
    m_item = item;
    // The job runs once the scheduler has a place for it; its end brings the
    // preview button back.
    connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, [this](JobController* started) {
        // The scheduler announces jobs of other kinds and items too, so both are checked before
        // this one is taken as the window's preview.
        auto* job = dynamic_cast<PreviewMainEngine*>(started);
        if (!job || job->item() != m_item.lock())
            return;
        // With a null slot this drops all of the window's connections to jobStarted, including one
        // left by an earlier preview that was taken off the queue before it started.
        disconnect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, nullptr);
        connect(job, &PreviewMainEngine::jobEnded, this, [this] { showPreviewButton(true); });
    });
    showPreviewButton(false);
}

void WindowPreview::StopButton_Action()
{
    const BatchItemPtr item = previewItem();
    if (!item)
        return;
    // A preview still waiting for its place leaves the queue.
    const auto queued = std::find_if(batchScheduler().queuedJobs().begin(), batchScheduler().queuedJobs().end(),
                                     [&item](const Job& job) { return job.item == item && job.is<jobs::Preview>(); });
    // A queued job has no end to report, so the button is switched here. For a running one only
    // the stop is requested, and jobEnded switches the button when the job is really over.
    if (queued != batchScheduler().queuedJobs().end()) {
        batchScheduler().takeOff(item);
        showPreviewButton(true);
        return;
    }
    // The item's engine may be busy with a job of another kind, which this button must leave
    // running.
    if (item->Engine && !item->Engine->hasEnded() && item->Engine->job().is<jobs::Preview>())
        item->Engine->requestStop();
}

void WindowPreview::closeEvent(QCloseEvent* event)
{
    // Closing counts as Stop, so no preview goes on behind a closed window.
    StopButton_Action();
    showPreviewButton(true);
    // A grab still running ends with the window, and leaves no file.
    ++m_thumbnailGrab;
    m_thumbnailRun.reset();
    engine::removeWorkFileBeside(std::exchange(m_thumbnailFile, QString()));
    SingleWindow::closeEvent(event);
}

WindowPreview::~WindowPreview()
{
    m_thumbnailRun.reset();
    engine::removeWorkFileBeside(m_thumbnailFile);
}

void WindowPreview::PreviewUpdate()
{
    const BatchItemPtr item = selectedItem();
    // Until the strip pictures exist there is no thumbnail either, nor without an FFmpeg to make
    // it.
    if (!item || item->sliderImages.isNull() || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    // The latest request wins: a new grab ends the one still running, and
    // its file goes. The grab's file is made in the work folder beside the
    // window; the window goes on meanwhile.
    const quint64 grab = ++m_thumbnailGrab;
    m_thumbnailRun.reset();
    engine::removeWorkFileBeside(std::exchange(m_thumbnailFile, QString()));
    platform::valueBeside<QString>(
        this, engine::workFolderPaths(),
        [] { return engine::newWorkFile(QStringLiteral("preview"), QStringLiteral(".bmp")); },
        [this, grab](const QString& made) {
            // A newer request or a close came first. The file's name is known only here, so it has
            // to be removed here.
            if (grab != m_thumbnailGrab) {
                engine::removeWorkFileBeside(made);
                return;
            }
            m_thumbnailFile = made;
            grabThumbnail();
        });
}

void WindowPreview::grabThumbnail()
{
    const BatchItemPtr item = selectedItem();
    // Checked again because time has passed since PreviewUpdate: the selection may have changed
    // while the file was being made.
    if (!item || m_thumbnailFile.isEmpty() || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    const QString file = m_thumbnailFile;
    const quint64 grab = m_thumbnailGrab;
    m_thumbnailRun = std::make_unique<platform::AsyncRun>(
        ffmpegCapabilities().CurrentFFmpegExecutable->path(),
        previewThumbnailArguments(clockTimeText(PreviewTimeSlide->TextFieldStartTime->curDate()), source, file),
        platform::RunLimit::processorTime(kThumbnailTimeoutMs), [this, file, grab](const platform::RunResult& result) {
            // This callback belongs to the run it disposes of. Deleting the run directly would
            // destroy it in the middle of its own call, so the deletion waits for the event loop.
            if (m_thumbnailRun)
                m_thumbnailRun.release()->deleteLater();
            // The name is cleared only if it is still this grab's, so that a newer one is not
            // lost. From here on the reading step below owns the file and removes it.
            if (m_thumbnailFile == file)
                m_thumbnailFile.clear();
            // The picture is read, and its file goes, beside the window:
            // it is shown from memory.
            const bool wrote = result.exitCode == 0;
            platform::valueBeside<QImage>(
                this, {file},
                [file, wrote] {
                    QImage frame;
                    if (wrote)
                        frame.load(file);
                    // Removed after a failed grab as well, since FFmpeg may have left a partial
                    // file. The null picture returned then leaves the previous thumbnail in place.
                    QFile::remove(file);
                    return frame;
                },
                [this, grab](const QImage& frame) {
                    if (grab != m_thumbnailGrab || frame.isNull())
                        return;
                    Previewbeeld1 = frame;
                    PreviewTimeSlide->SliderCanvas->update();
                });
        });
}

// Takes start, length and muting from the window's controls, not from the caller, and creates the
// window if there is none yet. With the start at 00:01:30 and the label at "02", the job gets hour
// 0, minute 1, second 30 and the text "02".
bool StartPreview(const BatchItemPtr& item, QString* error, std::function<void(StartOutcome)> answered)
{
    const WindowPreview& window = WindowPreview::instance();
    const TimeSlidePreview& slider = *window.PreviewTimeSlide;
    const ClockTime start = slider.TextFieldStartTime->curDate();
    PreviewModeSettings settings;
    settings.startHour = start.hour();
    settings.startMinute = start.minute();
    settings.startSecond = start.second();
    settings.lengthText = slider.TextFieldLength->text();
    settings.muteAudio = window.CheckBoxMuteAudio->isChecked();
    return startPreviewJob(item, settings, error, std::move(answered));
}

} // namespace kestrova
