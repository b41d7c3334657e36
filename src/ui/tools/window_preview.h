#pragma once

// The preview window: plays a short encoded part of a batch item in an
// outside player. One instance, created hidden on first use. The window
// holds the item it previews, its range slider with the start thumbnail,
// and hands the preview to the preview job (tools/preview_job.h).

#include "cmdline/encode_starter.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace kestrova {

namespace platform {
class AsyncRun;
}
class StripCanvas;
class TimeSelector;
class UpDownArrows;

// The range slider of the preview window: the selected item's film strip
// with the start handle and the start thumbnail, the start time field and
// the preview length in whole seconds ("Preview Time", 1 to 61).
class TimeSlidePreview : public QWidget {
    Q_OBJECT
public:
    explicit TimeSlidePreview(QWidget* parent = nullptr);

    QLabel* TextFieldLength = nullptr;   // "02" at first
    StripCanvas* SliderCanvas = nullptr; // 596 x 60
    QLineEdit* TextFieldBug = nullptr;   // holds the keyboard focus, out of sight
    UpDownArrows* LengthUpDownArrows = nullptr;
    QLabel* PreviewTimeLabel = nullptr;        // "Preview Time"
    TimeSelector* TextFieldStopTime = nullptr; // out of sight
    TimeSelector* TextFieldStartTime = nullptr;

    bool isDraggingStart = false;
    bool isDraggingStop = false;
    double startPoint = 0;
    double stopPoint = 0;
    double totalPlayTimeSeconds = 0;
    qint64 trackWidth = 0;

    // Prepares the slider for an item from its play time text
    // ("hh:mm:ss.xx"): start 00:00:00, stop at the play time.
    void Initialise(const QString& playTime);
    // The points from the fields; a new thumbnail.
    void updateSlider();
    // The fields from the points; a new thumbnail.
    void updateTimers();

    void SliderCanvas_Paint(QPainter& g);
    bool SliderCanvas_MouseDown(int x, int y);
    void SliderCanvas_MouseDrag(int x, int y);
    void SliderCanvas_MouseUp(int x, int y);
    void SliderCanvas_MouseMove(int x, int y);
    void LengthUpDownArrows_Up();
    void LengthUpDownArrows_Down();
    void TextFieldStopTime_Changed(TimeSelector* field);
    void TextFieldStartTime_Changed(TimeSelector* field);

private:
    bool overStartHandle(double x) const;
    void stepLength(int delta);
};

class WindowPreview : public SingleWindow<WindowPreview> {
    Q_OBJECT
    friend class SingleWindow<WindowPreview>;

public:
    ~WindowPreview() override;

    qint64 previewBatchnumber = -1; // the batch row to preview
    TimeSlidePreview* PreviewTimeSlide = nullptr;
    QCheckBox* CheckBoxMuteAudio = nullptr; // "Mute Audio (Faster)"
    QCheckBox* CheckBoxRealTime = nullptr;  // "Scrub Mode"
    QPushButton* PreviewButton = nullptr;   // "Preview"
    QPushButton* StopButton = nullptr;      // "Stop", in Preview's place

    // Preview: starts the preview of the selected item (refused, with a
    // message, while it converts). The window keeps that item's handle.
    void PreviewButton_Action();
    // Stop: ends the preview of the window's own item, wherever its row
    // has moved.
    void StopButton_Action();
    // The item the running (or last) preview was started on.
    BatchItemPtr previewItem() const { return m_item.lock(); }
    // The 100 x 60 frame at the start of the preview range; null until one
    // has been grabbed.
    Picture Previewbeeld1;

    // Grabs the selected item's frame at the start field's time into
    // Previewbeeld1 (nothing while the item has no film strip yet), on a
    // later turn: its work file is made and read beside the window.
    void PreviewUpdate();

protected:
    // Closing hides the window and stops a running preview.
    void closeEvent(QCloseEvent* event) override;

private:
    WindowPreview();
    void showPreviewButton(bool preview);
    // The grab of the latest update into its work file, once made.
    void grabThumbnail();

    // The work file of the latest thumbnail grab (each its own, made and
    // read beside the window), and the number of that grab.
    QString m_thumbnailFile;
    quint64 m_thumbnailGrab = 0;
    std::unique_ptr<platform::AsyncRun> m_thumbnailRun;
    std::weak_ptr<BatchItem> m_item;
};

// Starts the preview of the item: the range of the preview
// window's slider and its "Mute Audio" go into the preview settings of the
// command line, then the job runs. False with *error when it cannot start;
// else `answered` is told on a later turn whether its job was queued.
bool StartPreview(const BatchItemPtr& item, QString* error, std::function<void(StartOutcome)> answered = {});

} // namespace kestrova
