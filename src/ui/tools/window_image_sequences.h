#pragma once

// The movie-to-images window (WindowMovieToImages, on the selected item) and the
// images-to-movie window (WindowImagesToMovie, on the first two batch items as the
// first and last picture of a numbered sequence). One instance each,
// created hidden on first use, shown without waiting for them.

#include "batch/tool_settings.h"
#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records.h"
#include "tools/images_to_movie_job.h"
#include "tools/movie_to_images_job.h"

class QProgressBar;

namespace kestrova {

class WindowMovieToImages : public SingleWindow<WindowMovieToImages> {
    Q_OBJECT
    friend class SingleWindow<WindowMovieToImages>;

public:
    Label* imageFormatLabel = nullptr;
    Label* imageResolutionLabel = nullptr;
    Label* imageFramesLabel = nullptr;
    PopupMenu* imageFormat = nullptr;
    PopupMenu* imageResolution = nullptr;
    PopupMenu* imageFrames = nullptr;
    PushButton* imageStartButton = nullptr; // "Extract", "Cancel" while a job runs
    PushButton* imageCloseButton = nullptr; // "Close"
    TextField* imagesWidth = nullptr;
    TextField* imagesHeight = nullptr;
    TextField* imagesFramesSecs = nullptr;
    QProgressBar* MovieToImagesProgressBar = nullptr;

    void imageResolution_Change();
    // Shows the window for the item (the selected one when it opens); its
    // Extract works on that item wherever the selection moves.
    void openFor(const BatchItemPtr& item, QWidget* parent);
    void imageStartButton_Action();
    void imageCloseButton_Action();
    // The three number fields: empty or below 1 becomes "1".
    void correctNumberField(TextField* field);

    // The choices as the job reads them.
    mti::Choices choices() const;

protected:
    // Closing (and Escape) is Close while "Close" shows; a running job
    // keeps the window.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowMovieToImages();
    void showRunning(bool running);
    // The progress bar and the end follow the job the scheduler started.
    void followJob(const std::shared_ptr<MovieToImagesMainEngine>& job);
    // The job of `item` queued: it is followed once the scheduler starts it.
    void followQueued(const BatchItemPtr& item);

    std::weak_ptr<MovieToImagesMainEngine> m_job;
    std::weak_ptr<BatchItem> m_item;
    // The item whose job waits for the scheduler's start.
    std::weak_ptr<BatchItem> m_waiting;
    // The images' name is being picked beside the window.
    bool m_naming = false;
};

class WindowImagesToMovie : public SingleWindow<WindowImagesToMovie> {
    Q_OBJECT
    friend class SingleWindow<WindowImagesToMovie>;

public:
    PushButton* imageStartButton = nullptr; // "Create"
    PushButton* imageCloseButton = nullptr; // "Close"
    QProgressBar* ImagesToMovieProgressBar = nullptr;
    ComboBox* ImageSourceCounterFormat = nullptr;
    Label* CountFormatLabel = nullptr;
    Label* ImageTimeLabel = nullptr;
    ComboBox* ImageSourceFrameDuration = nullptr;
    TextField* ImageSourceStart = nullptr;
    TextField* ImageSourceEnd = nullptr;
    Label* StartImageLabel = nullptr;
    Label* EndImageLabel = nullptr;
    ComboBox* ImageSourceLength = nullptr;
    CheckBox* ImageSourceLoop = nullptr;
    Label* MovieLengthLabel = nullptr;
    ComboBox* ImageSourceFPS = nullptr;
    Label* FramesPerSecondLabel = nullptr;
    CheckBox* ImageSourceTransparancy = nullptr;
    // What the row says while the start waits for a folder that does not
    // answer; empty otherwise.
    Label* LabelStartNotice = nullptr;

    // The image sequence's input pattern (unquoted), made by initialise().
    QString InputFileForImagesToMovie;

    // Takes batch items 0 and 1 as the first and last picture: the counter
    // width and start number from the trailing digits of the first one's
    // name, the end number from the second one's, the frame rate from the
    // first item; then batch row 0 becomes the selected and clicked row.
    // The movie's own settings are a copy of the first item's (see
    // batch/tool_settings.h): Create gives the copy the movie's name and
    // rate, and the job carries it; the item keeps its own.
    void initialise();

    qint64 CounterWidth = 0;
    qint64 StartNumber = 0;
    qint64 EndNumber = 0;

    void imageStartButton_Action(); // Create
    // Whether a start waits for its looks (at the images, at its folders).
    bool lookingAtImages() const { return m_lookingAtImages || !m_starting.expired(); }
    // What the row of the item's start says while a folder it looks at does
    // not answer (empty once it answers).
    void showStartNotice(const BatchItemPtr& item, const QString& notice);
    void imageCloseButton_Action(); // Close

protected:
    // Closing (and Escape) is Close while "Close" shows.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The movie started once its images were looked at (a gap, or a
    // folder that did not answer, refuses it).
    void startMovie(const StartRequest& request, const ImagesToMovieSettings& settings, const QString& imagesRefusal);
    // What the movie's start answered, on a later turn.
    void startAnswered(const BatchItemPtr& first, StartOutcome outcome);
    WindowImagesToMovie();
    // The progress bar and the end follow the job the scheduler started.
    void followJob(ImagesToMovieMainEngine* job);

    itm::Sequence m_sequence;
    // The item whose job waits for the scheduler's start.
    bool m_lookingAtImages = false;      // a start waits for its look at the images
    std::weak_ptr<BatchItem> m_starting; // the item whose start has not answered
    std::weak_ptr<BatchItem> m_waiting;
    ToolSettings m_settings;
};

} // namespace kestrova
