#pragma once

// The preview window: plays a short encoded part of a batch item in an
// outside player. One instance, created hidden on first use.
//
// Not built yet: the preview job itself; the window has the item it
// previews, its range slider with the start thumbnail and the hand-over of
// a preview to the job.

#include "controls/single_window.h"
#include "records/records.h"

#include <functional>

class QLabel;
class QLineEdit;

namespace kestrova {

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
    UpDownArrows* UpDownArrows3 = nullptr;
    QLabel* Label3 = nullptr;                      // "Preview Time"
    TimeSelector* TextFieldStopTime = nullptr;     // out of sight
    TimeSelector* TextFieldStartTime = nullptr;

    bool isDraggingStart = false;
    bool isDraggingStop = false;
    double startPunt = 0;
    double stopPunt = 0;
    double totalPlayTimeSeconds = 0;
    Integer breedte = 0;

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
    void UpDownArrows3_Up();
    void UpDownArrows3_Down();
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

    Integer previewBatchnumber = -1; // the batch row to preview
    TimeSlidePreview* TimeSlidePreview1 = nullptr;
    // The 100 x 60 frame at the start of the preview range; null until one
    // has been grabbed.
    Picture Previewbeeld1;

    // Grabs the selected item's frame at the start field's time into
    // Previewbeeld1 (nothing while the item has no film strip yet).
    void PreviewUpdate();

private:
    WindowPreview();

    QString m_thumbnailFile;
};

// Hands the preview of the item at batchIndex to the preview job: the range
// of the preview window's slider goes into the preview settings of the
// command line, then the job runs. Not built yet: the job; until it is,
// nothing runs.
void StartPreview(Integer batchIndex);
std::function<void(Integer batchIndex)>& previewJobStarter();

} // namespace kestrova
