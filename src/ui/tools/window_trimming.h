#pragma once

// The trimming window ("Video Trimming", 810 x 590): the range slider
// TrimTimeSlide over the item's film strip, the frame at the start or the end
// of the range above it, and "Scrub Mode". One instance, created hidden on
// first use; closing it (or Escape) hides it.
//
// The window and its slider belong to one item, held by its handle: the
// item selected when the slider was set up (Initialise, setTimers). Every
// change of the range goes into that item's trimming texts, and the window
// hides when another item becomes the selected one.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"

#include <memory>
#include <utility>

class QLabel;

namespace kestrova {

class MarkerPictureGrab;
class StripCanvas;
class TimeSelector;

// The range slider: the film strip with a start and a stop handle, the
// start and stop time fields and the length of the range.
class TimeSlide : public QWidget {
    Q_OBJECT
public:
    explicit TimeSlide(QWidget* parent = nullptr);

    StripCanvas* SliderCanvas = nullptr; // 798 x 60
    QLabel* TextFieldLength = nullptr;
    TimeSelector* TextFieldStartTime = nullptr;
    TimeSelector* TextFieldStopTime = nullptr;

    // The item's duration in whole seconds, and the end changed last (0 the
    // start, 1 the stop): its frame is the one the window shows.
    double totalPlayTimeSeconds = 0;
    qint64 LeftOrRight = 0;

    // Kept by the control itself: the handles' x positions on the strip (0
    // to trackWidth), the usable strip width and the handle being dragged.
    double startPoint = 0;
    double stopPoint = 0;
    qint64 trackWidth = 0;
    bool isDraggingStart = false;
    bool isDraggingStop = false;

    // The item the slider edits; null before the first set-up.
    const BatchItemPtr& item() const { return m_item; }

    // Sets the slider up for the selected item with its duration text
    // ("hh:mm:ss.xx"): the whole source as the range.
    void Initialise(const QString& duration);
    // The handles and the length from the two fields' times; the range into
    // the item; the frame of the end changed last.
    bool updateSlider();
    // The fields and the length from the handles; the range into the item;
    // the frame too in Scrub Mode.
    bool updateTimers();
    // For the selected item, whose range the caller has put into the fields:
    // the fields' boxes from the item's texts, the handles and the length.
    bool setTimers();

    void SliderCanvas_Paint(QPainter& g);
    bool SliderCanvas_MouseDown(int x, int y);
    void SliderCanvas_MouseDrag(int x, int y);
    void SliderCanvas_MouseUp(int x, int y);
    void SliderCanvas_MouseMove(int x, int y);
    void SliderCanvas_MouseExit();
    void TextFieldStartTime_Changed();
    void TextFieldStopTime_Changed();

private:
    bool overStartHandle(double x) const;
    bool overStopHandle(double x) const;
    void showLength(double seconds);
    // The handles and the length from the fields' times.
    void placeHandles();
    // Steps of the fields stay within the source and keep the start before
    // the stop.
    void holdFieldsToRange();
    void storeRange();
    void bindSelectedItem();

    BatchItemPtr m_item;
};

class WindowTrimming : public SingleWindow<WindowTrimming> {
    Q_OBJECT
    friend class SingleWindow<WindowTrimming>;

public:
    ~WindowTrimming() override;

    QWidget* PreviewBeeld = nullptr; // 800 x 430
    TimeSlide* TrimTimeSlide = nullptr;
    CheckBox* CheckBoxLiveUpdate = nullptr; // "Scrub Mode"

    // The frame shown: the start or the end of the range; null when the last
    // grab wrote nothing.
    Picture beeld;
    // The highest frame number the frame fields of the time fields accept.
    qint64 maxFPS = 0;

    // Grabs the frame at the end of the range named by LeftOrRight, decoded
    // from the key frame before it (tools/trim_frames.h), and shows it when
    // the grab has ended (ffmpeg, beside the main thread). One grab runs at
    // a time: asked again meanwhile, the latest range is grabbed when it
    // ends, and each frame shows as it arrives.
    void previewTrim();
    // Whether a frame grab runs or waits to run.
    bool grabsFrame() const { return m_grab != nullptr || m_makingFrameFile; }
    // Makes the selected item's film strip in the background (ten ffmpeg
    // runs, one after the other), keeps it in the item's sliderImages and
    // refreshes the visible sliders. Once per item: nothing while the item
    // has one or one is being made.
    void buildSliderImages();
    // Whether a film strip of any item is being made.
    static bool makesSliderImages();

    void PreviewBeeld_Paint(QPainter& g);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    WindowTrimming();
    void Event_Opening();
    void followSelection();
    QString frameFile(bool end);
    void startFrameGrab();

    QString m_startFrameFile;
    QString m_endFrameFile;
    bool m_makingFrameFile = false; // an end's work file is being made beside the window
    QObject* m_followedSelection = nullptr;
    std::unique_ptr<MarkerPictureGrab> m_grab;
    bool m_grabAgain = false;
    // How far before its marker the last grab of an item sought.
    std::pair<std::weak_ptr<BatchItem>, double> m_grabBack;
};

} // namespace kestrova
