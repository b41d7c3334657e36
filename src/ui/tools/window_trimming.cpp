/*
 * Draws a film strip with two draggable handles, keeps the start and stop fields in step with
 * them, and shows one frame of the chosen range above. A drag changes startPoint or stopPoint, in
 * strip pixels, and updateTimers() carries them to the fields; a change in a field goes the other
 * way through updateSlider(). LeftOrRight records which end was touched last, and so whose frame
 * is wanted; it is set before either update. The window also follows the batch list's selection
 * and closes when an item other than the slider's own is selected.
 */
#include "ui/tools/window_trimming.h"

#include "app/fonts.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/time_selector.h"
#include "records/batch_item.h"
#include "tools/trim_frames.h"
#include "ui/tools/range_slider_support.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kestrova {

namespace {

const QColor kStripFace(0x21, 0x21, 0x21);
const QColor kStripFaceText(0x66, 0x66, 0x66);
const QColor kShade(10, 10, 10);
const QColor kHandle(250, 0, 0);
const QColor kGrip(250, 250, 250);
constexpr double kShadeOpacity = 0.8; // drawn 20 % transparent

} // namespace

// ------------------------------------------------------------------ TimeSlide

TimeSlide::TimeSlide(QWidget* parent) : QWidget(parent)
{
    resize(800, 135);
    SliderCanvas = new StripCanvas(this);
    SliderCanvas->setObjectName(QStringLiteral("SliderCanvas"));
    SliderCanvas->setGeometry(0, 4, 798, 60);
    TextFieldLength = new QLabel(this);
    TextFieldLength->setObjectName(QStringLiteral("TextFieldLength"));
    TextFieldLength->setGeometry(343, 76, 110, 30);
    TextFieldLength->setFont(designFont(QStringLiteral("Helvetica"), 20));
    TextFieldLength->setAlignment(Qt::AlignCenter);
    TextFieldLength->setAttribute(Qt::WA_TranslucentBackground);
    TextFieldStartTime = new TimeSelector(this);
    TextFieldStartTime->setObjectName(QStringLiteral("TextFieldStartTime"));
    TextFieldStartTime->setGeometry(2, 77, 154, 28);
    TextFieldStopTime = new TimeSelector(this);
    TextFieldStopTime->setObjectName(QStringLiteral("TextFieldStopTime"));
    TextFieldStopTime->setGeometry(643, 77, 154, 29);
    // A range's ends are times in the source: a second stepped below a
    // whole minute borrows from the minutes, as a clock does.
    TextFieldStartTime->setSteppedAsClock(true);
    TextFieldStopTime->setSteppedAsClock(true);
    // A cut far into a long source is typed, not stepped to.
    TextFieldStartTime->setTakesTypedDigits(true);
    TextFieldStopTime->setTakesTypedDigits(true);

    connectStripCanvas(SliderCanvas, this);
    connect(TextFieldStartTime, &TimeSelector::Changed, this, &TimeSlide::TextFieldStartTime_Changed);
    connect(TextFieldStopTime, &TimeSelector::Changed, this, &TimeSlide::TextFieldStopTime_Changed);
}

void TimeSlide::SliderCanvas_Paint(QPainter& g)
{
    if (!m_item)
        return;
    const int w = SliderCanvas->width();
    const int h = SliderCanvas->height();
    if (!m_item->sliderImages.isNull()) {
        g.drawImage(0, 0, m_item->sliderImages);
    } else {
        g.fillRect(0, 0, w, h, kStripFace);
        g.setPen(kStripFaceText);
        g.setFont(designFont(QStringLiteral("Helvetica Neue Light"), 14));
        g.drawText(QPointF(310, 26), QStringLiteral("Creating Preview Images.."));
    }
    g.setOpacity(kShadeOpacity);
    // The parts outside the range are dimmed. With startPoint 100 and stopPoint 600 the shade
    // covers x 0 to 100 and everything from 601 on; on a strip 798 wide the second rectangle ends
    // at 800, and the canvas clips the excess.
    g.fillRect(QRectF(0, 0, startPoint, h), kShade);
    g.fillRect(QRectF(stopPoint + 1, 0, w - stopPoint + 1, h), kShade);
    // Back to full opacity, or the handles would be drawn see-through too.
    g.setOpacity(1);
    g.setRenderHint(QPainter::Antialiasing);
    const auto handle = [&g, h](double left, double grip) {
        g.fillRect(QRectF(left, 0, 5, h), kHandle);
        QPainterPath dot;
        dot.addRoundedRect(QRectF(grip, 28, 3, 3), 1.5, 1.5);
        g.fillPath(dot, kGrip);
    };
    handle(startPoint, startPoint + 1);
    handle(stopPoint - 3, stopPoint - 2);
}

bool TimeSlide::overStartHandle(double x) const
{
    // With startPoint at 100, whole pixels 100 to 105 count as the start handle.
    return startPoint - 1 < x && x < startPoint + 6;
}

bool TimeSlide::overStopHandle(double x) const
{
    // Counted inwards from the end: a stopPoint of 300 takes x from 295 to 300.
    return stopPoint - 6 < x && x < stopPoint + 1;
}

bool TimeSlide::SliderCanvas_MouseDown(int x, int)
{
    // The start handle is asked first. With the handles at their least distance, say 100 and 110,
    // x 105 lies in both zones and moves the start.
    if (overStartHandle(x)) {
        isDraggingStart = true;
        LeftOrRight = 0;
    } else if (overStopHandle(x)) {
        isDraggingStop = true;
        LeftOrRight = 1;
    }
    return true;
}

void TimeSlide::SliderCanvas_MouseDrag(int x, int)
{
    // The handles keep 10 pixels between them. With stopPoint at 300, x 250 is taken as it is, x
    // 295 gives 290 and a negative x gives 0. The stop is held off startPoint in the same way and
    // ends at trackWidth: if that is 790, x 800 gives 790.
    if (isDraggingStart)
        startPoint = stopPoint > x + 10 ? std::max(0, x) : stopPoint - 10;
    if (isDraggingStop) {
        if (x > startPoint + 10)
            stopPoint = x < trackWidth + 1 ? double(x) : double(trackWidth);
        else
            stopPoint = startPoint + 10;
    }
    updateTimers();
    SliderCanvas->repaint();
}

void TimeSlide::SliderCanvas_MouseUp(int, int)
{
    isDraggingStart = false;
    isDraggingStop = false;
    setSliderCursor(false);
    WindowTrimming& window = WindowTrimming::instance();
    // With Scrub Mode off the drag itself has fetched no frames, so one is grabbed now, at the
    // release.
    if (!window.CheckBoxLiveUpdate->value())
        window.previewTrim();
}

void TimeSlide::SliderCanvas_MouseMove(int x, int)
{
    setSliderCursor(overStartHandle(x) || overStopHandle(x));
}

void TimeSlide::SliderCanvas_MouseExit()
{
    setSliderCursor(false);
}

void TimeSlide::TextFieldStartTime_Changed()
{
    LeftOrRight = 0;
    updateSlider();
    SliderCanvas->invalidate();
}

void TimeSlide::TextFieldStopTime_Changed()
{
    LeftOrRight = 1;
    updateSlider();
    SliderCanvas->invalidate();
}

// ------------------------------------------------------------- WindowTrimming

WindowTrimming::WindowTrimming()
    : SingleWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WindowTrimming"));
    setShownTitle(*this, QStringLiteral("Video Trimming"));
    setFixedSize(810, 590);
    auto* preview = new Canvas(this);
    preview->setObjectName(QStringLiteral("PreviewBeeld"));
    preview->setGeometry(5, 0, 800, 430);
    preview->onPaint = [this](QPainter& g, const QRect&) { PreviewBeeld_Paint(g); };
    PreviewBeeld = preview;
    TrimTimeSlide = new TimeSlide(this);
    TrimTimeSlide->setObjectName(QStringLiteral("TrimTimeSlide"));
    TrimTimeSlide->setGeometry(5, 435, 800, 110);
    CheckBoxLiveUpdate = new CheckBox(QStringLiteral("Scrub Mode"), this);
    CheckBoxLiveUpdate->setObjectName(QStringLiteral("CheckBoxLiveUpdate"));
    CheckBoxLiveUpdate->setGeometry(5, 557, 280, 20);
    // The source looks the window up at each call and captures no pointer to it, so it can outlive
    // the window; without a window the highest frame number is 0.
    TimeSelector::setMaxFramesSource([] {
        const WindowTrimming* window = existing();
        return window ? window->maxFPS : qint64(0);
    });
    Event_Opening();
}

WindowTrimming::~WindowTrimming()
{
    // The grab goes first, so that its object is gone before the frame files are deleted.
    m_grab.reset();
    for (const QString& file : {m_startFrameFile, m_endFrameFile}) {
        if (!file.isEmpty())
            QFile::remove(file);
    }
}

void WindowTrimming::Event_Opening()
{
    applySecondaryWindowBackground(this);
}

void WindowTrimming::PreviewBeeld_Paint(QPainter& g)
{
    if (beeld.isNull())
        return;
    const QSize canvas = PreviewBeeld->size();
    // Centred without scaling: a 640 x 360 frame on the 800 x 430 canvas starts at (80, 35). A
    // larger frame gets negative offsets and loses the same amount on opposite sides.
    g.drawImage(QPointF(canvas.width() * 0.5 - beeld.width() * 0.5, canvas.height() * 0.5 - beeld.height() * 0.5),
                beeld);
}

void WindowTrimming::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    QWidget::keyPressEvent(event);
}

void WindowTrimming::showEvent(QShowEvent* event)
{
    // Tried at each showing, as the batch list may have had no selection model at an earlier one.
    followSelection();
    SingleWindow::showEvent(event);
}

void WindowTrimming::followSelection()
{
    QItemSelectionModel* selection = mainWindowHost().batchListSelection();
    if (!selection || selection == m_followedSelection)
        return;
    m_followedSelection = selection;
    // Another item selected (a click, the keys, an import selecting its new
    // item): the window's item is no longer the one shown in the main window.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        const BatchItemPtr& item = TrimTimeSlide->item();
        if (!isVisible() || !item)
            return;
        // Item handles are compared, so a selection change that ends on the same item leaves the
        // window open.
        if (selectedItem() != item)
            close();
    });
    // Without this reset, a new model created at the same address would pass for the one already
    // followed.
    connect(selection, &QObject::destroyed, this, [this] { m_followedSelection = nullptr; });
}

} // namespace kestrova
