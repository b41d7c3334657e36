/*
 * Drives two tool windows: one exports a movie's frames as images, the other builds a movie from
 * the images in the batch. A click on the start button gathers the choices shown, hands them to a
 * start routine that answers through a callback, and then waits for the scheduler's jobStarted
 * signal before it follows the job's progress and end. The item being waited for is kept as a weak
 * reference, and the signal handlers compare against it, so starts of other jobs are passed over.
 * Because answers arrive on later turns of the event loop, the code checks its state again before
 * it goes on. The close button's visibility is part of that state: it is hidden while a job is
 * queued or running, and closeEvent hands it to the shared closing helper.
 */
#include "ui/tools/window_image_sequences.h"

#include "app/messages.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "cmdline/command_line_builder.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "tools/images_to_movie_job.h"
#include "tools/save_names.h"
#include "ui/tools/start_click.h"
#include "ui/tools/tool_window_controls.h"

#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardPaths>

#include "app/dialogs.h"
#include "app/main_window_host.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "engine/batch_scheduler.h"
#include "engine/running_job_state.h"
#include "platform/path_look.h"

namespace kestrova {

using toolwindow::label;
using toolwindow::placed;

// The controls sit at fixed coordinates in a window of fixed size, so a longer label or an added
// row needs new numbers here. Nothing is laid out again at run time.
WindowMovieToImages::WindowMovieToImages() : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowMovieToImages"));
    setShownTitle(*this, QStringLiteral("Export to images"));
    setFixedSize(582, 172);
    // Only an accepted close deletes the window. The hide() at the end of a run keeps it, with its
    // choices and connections, for the next showing.
    setAttribute(Qt::WA_DeleteOnClose);
    imageFormatLabel =
        label(this, "imageFormatLabel", QStringLiteral("Image Format"), {27, 19, 174, 20}, Qt::AlignRight);
    imageResolutionLabel =
        label(this, "imageResolutionLabel", QStringLiteral("Image Resolution"), {27, 49, 174, 20}, Qt::AlignRight);
    imageFramesLabel = label(this, "imageFramesLabel", QStringLiteral("Time Frame"), {42, 81, 159, 20}, Qt::AlignRight);
    imageFormat = placed(new PopupMenu(this), "imageFormat", {213, 16, 134, 20});
    imageFormat->addRows(mti::formatRows());
    imageFormat->setSelectedRowIndex(0);
    imageResolution = placed(new PopupMenu(this), "imageResolution", {213, 47, 134, 20});
    // From the second row on, the row text is also data: imageResolution_Change splits it at the
    // "x" to fill the two size fields. A new row must keep the form width, "x", height, with no
    // spaces or added words.
    imageResolution->addRows({QStringLiteral("Original"), QStringLiteral("240x160"), QStringLiteral("320x240"),
                              QStringLiteral("480x272"), QStringLiteral("640x480"), QStringLiteral("720x480"),
                              QStringLiteral("852x480"), QStringLiteral("1280x720"), QStringLiteral("1920x1080")});
    imageResolution->setSelectedRowIndex(0);
    imageFrames = placed(new PopupMenu(this), "imageFrames", {213, 80, 134, 20});
    // choices() passes this row on by its index, so the order of the rows matters as well as their
    // wording.
    imageFrames->addRows(
        {QStringLiteral("Every Frame"), QStringLiteral("x Frames"), QStringLiteral("Every x Seconds")});
    imageFrames->setSelectedRowIndex(0);
    imageStartButton = placed(new PushButton(QStringLiteral("Extract"), this), "imageStartButton", {449, 126, 113, 26});
    imageStartButton->setDefault(true);
    imageCloseButton = placed(new PushButton(QStringLiteral("Close"), this), "imageCloseButton", {342, 126, 95, 26});
    imagesWidth = placed(new TextField(this), "imagesWidth", {367, 47, 64, 25});
    imagesHeight = placed(new TextField(this), "imagesHeight", {443, 46, 60, 25});
    imagesFramesSecs = placed(new TextField(this), "imagesFramesSecs", {367, 80, 64, 25});
    MovieToImagesProgressBar = placed(new QProgressBar(this), "MovieToImagesProgressBar", {20, 126, 298, 20});
    MovieToImagesProgressBar->setRange(0, 100);
    MovieToImagesProgressBar->setValue(0);
    MovieToImagesProgressBar->setTextVisible(false);
    MovieToImagesProgressBar->hide();

    // Each call links one pair, and the chain works only when the pairs follow on from one
    // another. The three number fields come after the buttons.
    setTabOrder(imageFormat, imageResolution);
    setTabOrder(imageResolution, imageFrames);
    setTabOrder(imageFrames, imageStartButton);
    setTabOrder(imageStartButton, imageCloseButton);
    setTabOrder(imageCloseButton, imagesWidth);
    setTabOrder(imagesWidth, imagesHeight);
    setTabOrder(imagesHeight, imagesFramesSecs);

    // The handler writes to imagesWidth and imagesHeight, so both fields must exist before a
    // change can reach it.
    connect(imageResolution, &PopupMenu::changed, this, &WindowMovieToImages::imageResolution_Change);
    connect(imageStartButton, &PushButton::clicked, this, &WindowMovieToImages::imageStartButton_Action);
    connect(imageCloseButton, &PushButton::clicked, this, &WindowMovieToImages::imageCloseButton_Action);
    // Watching for loss of focus lets a field be empty or half typed while the user is still in
    // it. The correction comes when the user leaves.
    for (TextField* field : {imagesWidth, imagesHeight, imagesFramesSecs})
        field->installEventFilter(this);

    applySecondaryWindowBackground(this);
}

bool WindowMovieToImages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (TextField* field : {imagesWidth, imagesHeight, imagesFramesSecs}) {
            if (watched == field)
                correctNumberField(field);
        }
    }
    // The focus event is only observed here. It still goes on to the field, which needs it for its
    // own handling.
    return SingleWindow::eventFilter(watched, event);
}

// Row 0 keeps the movie's own size, so both fields are emptied and locked. Any later row fills
// them and leaves them open to editing. With no row selected (a negative index) the fields stay as
// they are.
void WindowMovieToImages::imageResolution_Change()
{
    const int row = imageResolution->selectedRowIndex();
    if (row == 0) {
        // Disabling comes before clearing for a reason: a field that is disabled while it has the
        // focus loses it, which can run correctNumberField and put "1" into an empty field.
        // Clearing afterwards leaves it empty either way.
        imagesWidth->setEnabled(false);
        imagesHeight->setEnabled(false);
        imagesWidth->setText(QString());
        imagesHeight->setText(QString());
    } else if (row > 0) {
        // "1280x720" gives "1280" and "720". value() yields an empty string for a part that is not
        // there, where plain indexing would be out of range.
        const QStringList size = imageResolution->selectedText().split(QLatin1Char('x'));
        imagesWidth->setText(size.value(0));
        imagesHeight->setText(size.value(1));
        imagesWidth->setEnabled(true);
        imagesHeight->setEnabled(true);
    }
}

// Keeps a number field at 1 or more. Only the number at the start of the text decides, and text
// that passes is left exactly as typed: "640px" stays, while "", "abc", "0.5" and "-3" each become
// "1". Text that does not begin with a number counts as 0.
void WindowMovieToImages::correctNumberField(TextField* field)
{
    if (field->text().isEmpty())
        field->setText(QStringLiteral("1"));
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(field->text());
    if ((m.hasMatch() ? m.captured(1).toDouble() : 0) < 1)
        field->setText(QStringLiteral("1"));
}

// Copies the controls into a plain value at the moment of the click, so edits made while the start
// is still being answered do not reach it. Sizes and count travel as text and are not converted
// here.
mti::Choices WindowMovieToImages::choices() const
{
    mti::Choices c;
    c.formatRow = imageFormat->selectedRowIndex();
    c.formatText = imageFormat->selectedText();
    c.resolutionRow = imageResolution->selectedRowIndex();
    c.width = imagesWidth->text();
    c.height = imagesHeight->text();
    c.framesRow = imageFrames->selectedRowIndex();
    c.count = imagesFramesSecs->text();
    return c;
}

// Switches the window between its two states. The start button doubles as "Cancel" while a job is
// queued or running, and imageStartButton_Action tells the meanings apart by m_job and m_waiting,
// not by the button's text.
void WindowMovieToImages::showRunning(bool running)
{
    MovieToImagesProgressBar->setVisible(running);
    imageCloseButton->setVisible(!running);
    imageStartButton->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Extract"));
}

// The item is held weakly, so an open window does not keep alive an item that has left the batch.
void WindowMovieToImages::openFor(const BatchItemPtr& item, QWidget* parent)
{
    m_item = item;
    showWithin(parent);
}

// One button, three meanings, tested in this order: stop the running job, take a waiting one off
// the queue, or begin a new export. The first two must return early, or a click on "Cancel" would
// start another export.
void WindowMovieToImages::imageStartButton_Action()
{
    if (const auto job = m_job.lock(); job && job->isRunning()) {
        // This only asks for the stop. The window returns to its idle state when the job's
        // finished signal arrives in followJob.
        job->requestStop();
        return;
    }
    // A job still waiting for its place leaves the queue.
    if (const BatchItemPtr waiting = m_waiting.lock(); waiting && batchScheduler().takeOff(waiting)) {
        // The jobStarted connection made by followQueued is still there at this point. With
        // m_waiting empty, its handler finds no match and ignores the jobs of other items.
        m_waiting.reset();
        showRunning(false);
        return;
    }
    // The item the window was opened for; the selected one when it was
    // shown without one.
    BatchItemPtr item = m_item.lock();
    if (!item)
        item = selectedItem();
    // The item may still exist although it has been removed from the batch, so holding a pointer
    // to it is not enough.
    if (!item || !BatchItems.contains(item))
        return;
    // The images' name is picked beside the window (their folder may not
    // answer); the button waits for the answer.
    if (m_naming)
        return;
    // Set before the call and cleared first thing in the answer, ahead of the error branch, so a
    // refused start leaves the button usable again. The flag also stops a start that reaches this
    // method without going through the disabled button.
    m_naming = true;
    imageStartButton->setEnabled(false);
    startMovieToImagesBeside(
        item, choices(), this,
        [this, item](const QString& error) {
            m_naming = false;
            imageStartButton->setEnabled(true);
            if (!error.isEmpty()) {
                showMessageBox(QStringLiteral("The images could not be made."), error, this);
                return;
            }
            followQueued(item);
        },
        [this](const QString& heldOn) {
            dialogs().passingMessage(this, windowTitle(), platform::notAnsweringText(heldOn),
                                     QStringLiteral("The images are made once it answers."));
        });
}

void WindowMovieToImages::followQueued(const BatchItemPtr& item)
{
    // The job runs once the scheduler has a place for it.
    m_waiting = item;
    // The window already counts as running while the item is only queued, so that "Cancel" is on
    // offer during the wait.
    showRunning(true);
    // The signal reports each job the scheduler starts, of whatever kind. The cast drops other
    // kinds, and the comparison drops exports of other items.
    connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, [this](JobController* started) {
        auto* job = dynamic_cast<MovieToImagesMainEngine*>(started);
        if (!job || job->item() != m_waiting.lock())
            return;
        m_waiting.reset();
        // Removes every jobStarted connection this window holds, including one left over from an
        // earlier start that was taken off the queue. followQueued connects anew for the next one.
        disconnect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, nullptr);
        // The signal carries a bare pointer, while followJob needs the shared one to keep a weak
        // reference, so it is fetched from the item.
        followJob(job->item()->MTIEngine);
    });
}

void WindowMovieToImages::followJob(const std::shared_ptr<MovieToImagesMainEngine>& job)
{
    m_job = job;
    connect(job.get(), &MovieToImagesMainEngine::progress, this, [this](qint64 maximum, double value) {
        // A maximum of 0 would turn the bar into Qt's endless busy display, so it is raised to 1.
        // The value is cut to a whole number: 41.9 shows as 41.
        MovieToImagesProgressBar->setMaximum(int(qMax<qint64>(maximum, 1)));
        MovieToImagesProgressBar->setValue(int(value));
    });
    // The connection belongs to the job, so a shared pointer captured here would make the job keep
    // itself alive. The weak one is locked only to read the report.
    connect(job.get(), &MovieToImagesMainEngine::finished, this,
            [this, weak = std::weak_ptr(job)](bool ok, bool stopped) {
                if (stopped)
                    MovieToImagesProgressBar->setValue(0);
                // The idle state is restored before hiding, so the window is ready for another
                // export when it is shown again.
                showRunning(false);
                hide();
                // The run ends with a word on what it wrote where.
                const auto ended = weak.lock();
                // The message hangs on the parent, because this window is hidden by now. A failed
                // or stopped run, or one with an empty report, ends without it.
                if (ok && !stopped && ended && !ended->report().isEmpty())
                    showMessageBox(ended->report(), QString(), parentWidget());
            });
}

void WindowMovieToImages::imageCloseButton_Action()
{
    close();
}

// Refusing the event matters beyond the display: an accepted close deletes the window, and with it
// the connections that follow the job.
void WindowMovieToImages::closeEvent(QCloseEvent* event)
{
    toolwindow::closeWhileButtonShows(event, imageCloseButton);
}

// The helper gets both buttons and answers whether it took the key. Keys it leaves go on to the
// base class.
void WindowMovieToImages::keyPressEvent(QKeyEvent* event)
{
    if (!toolwindow::dialogKey(this, event, imageCloseButton, imageStartButton))
        SingleWindow::keyPressEvent(event);
}

WindowImagesToMovie::WindowImagesToMovie() : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowImagesToMovie"));
    setShownTitle(*this, QStringLiteral("Images to Movie"));
    setFixedSize(582, 304);
    setAttribute(Qt::WA_DeleteOnClose);
    const Qt::Alignment right = Qt::AlignRight;
    // No setTabOrder call follows in this constructor, so Tab moves through the controls in the
    // order they are created. Moving one of these blocks changes the keyboard order.
    imageStartButton = placed(new PushButton(QStringLiteral("Create"), this), "imageStartButton", {449, 258, 113, 26});
    imageStartButton->setDefault(true);
    imageCloseButton = placed(new PushButton(QStringLiteral("Close"), this), "imageCloseButton", {342, 258, 95, 26});
    ImagesToMovieProgressBar = placed(new QProgressBar(this), "ImagesToMovieProgressBar", {20, 259, 298, 22});
    ImagesToMovieProgressBar->setRange(0, 100);
    ImagesToMovieProgressBar->setValue(0);
    ImagesToMovieProgressBar->setTextVisible(false);
    ImagesToMovieProgressBar->hide();
    ImageSourceCounterFormat = placed(new ComboBox(this), "ImageSourceCounterFormat", {211, 12, 130, 20});
    // Row index and counter width differ by one, which initialise() relies on. Width 4 is row 3
    // and reads "%04d": the first percent sign stays, and "%1" is replaced by the width padded to
    // two digits.
    for (int width = 1; width <= 20; ++width)
        ImageSourceCounterFormat->addRow(QStringLiteral("%%1d").arg(width, 2, 10, QLatin1Char('0')));
    ImageSourceCounterFormat->setSelectedRowIndex(0);
    CountFormatLabel = label(this, "CountFormatLabel", QStringLiteral("Count format"), {69, 13, 130, 20}, right);
    ImageTimeLabel = label(this, "ImageTimeLabel", QStringLiteral("Image Time"), {69, 109, 130, 20}, right);
    const QStringList seconds{QStringLiteral("0.5 seconds"), QStringLiteral("1 second"),  QStringLiteral("2 seconds"),
                              QStringLiteral("3 seconds"),   QStringLiteral("4 seconds"), QStringLiteral("5 seconds")};
    ImageSourceFrameDuration = placed(new ComboBox(this), "ImageSourceFrameDuration", {211, 107, 130, 20});
    // The start reads this box and the length box by their text, not by row, so the wording of the
    // rows is part of what the job receives.
    ImageSourceFrameDuration->addRows(QStringList{QStringLiteral("Disabled")} + seconds);
    ImageSourceFrameDuration->setSelectedRowIndex(0);
    ImageSourceStart = placed(new TextField(this), "ImageSourceStart", {211, 45, 80, 24});
    ImageSourceEnd = placed(new TextField(this), "ImageSourceEnd", {417, 45, 80, 24});
    StartImageLabel = label(this, "StartImageLabel", QStringLiteral("Start Image"), {69, 46, 130, 20}, right);
    EndImageLabel = label(this, "EndImageLabel", QStringLiteral("End Image"), {303, 46, 102, 20}, right);
    ImageSourceLength = placed(new ComboBox(this), "ImageSourceLength", {211, 171, 130, 20});
    ImageSourceLength->addRows(QStringList{QStringLiteral("Disabled")} + seconds
                               + QStringList{QStringLiteral("10 seconds"), QStringLiteral("20 seconds"),
                                             QStringLiteral("30 seconds"), QStringLiteral("60 seconds")});
    ImageSourceLength->setSelectedRowIndex(0);
    ImageSourceLoop = placed(new CheckBox(QStringLiteral("Loop Images"), this), "ImageSourceLoop", {211, 78, 254, 20});
    MovieLengthLabel = label(this, "MovieLengthLabel", QStringLiteral("Movie Length"), {69, 173, 130, 20}, right);
    ImageSourceFPS = placed(new ComboBox(this), "ImageSourceFPS", {211, 139, 130, 20});
    for (int fps = 1; fps <= 30; ++fps)
        ImageSourceFPS->addRow(QString::number(fps));
    // The rows begin at 1, so row 24 is "25", the same rate initialise() falls back to.
    ImageSourceFPS->setSelectedRowIndex(24);
    FramesPerSecondLabel =
        label(this, "FramesPerSecondLabel", QStringLiteral("Frames Per Second"), {57, 141, 142, 20}, right);
    ImageSourceTransparancy = placed(new CheckBox(QStringLiteral("Use transparency (only for webm)"), this),
                                     "ImageSourceTransparancy", {211, 203, 254, 20});
    LabelStartNotice = label(this, "LabelStartNotice", QString(), {20, 228, 542, 24}, Qt::AlignHCenter);

    connect(imageStartButton, &PushButton::clicked, this, &WindowImagesToMovie::imageStartButton_Action);
    connect(imageCloseButton, &PushButton::clicked, this, &WindowImagesToMovie::imageCloseButton_Action);

    applySecondaryWindowBackground(this);
}

// Fills the window from the first two batch items, whose names together give the sequence: its
// first and last number, counter width and pattern. Earlier settings are dropped before the count
// is checked, so a batch with fewer than two items leaves none behind.
void WindowImagesToMovie::initialise()
{
    toolfiles::lookAtSaveDialogFolder();
    mainWindowHost().selectBatchRow(0);
    m_settings.drop();
    if (BatchItems.count() < 2)
        return;
    m_settings.take(BatchItems.at(0));
    const itm::Sequence sequence = itm::readSequence(BatchItems.at(0)->sourcePath, BatchItems.at(1)->sourcePath);
    m_sequence = sequence;
    ImageSourceStart->setText(sequence.start);
    ImageSourceEnd->setText(sequence.end);
    ImageSourceCounterFormat->setSelectedRowIndex(sequence.counterWidth - 1);
    CounterWidth = sequence.counterWidth;
    // Text that is not a whole number becomes 0 here, while the fields keep the text as it was
    // read.
    StartNumber = sequence.start.toLongLong();
    EndNumber = sequence.end.toLongLong();
    const auto video = BatchItems.at(0)->video();
    const double fps = video ? video->fps.toDouble() : 0;
    // A missing video record, an unreadable rate and a rate of 0 all end up as "25". Others are
    // shown with at most six significant digits, so "23.976023" appears as "23.976", which need
    // not be one of the rows.
    ImageSourceFPS->setText(fps > 0 ? QString::number(fps) : QStringLiteral("25"));
    InputFileForImagesToMovie = sequence.pattern;
    ImagesToMovieProgressBar->hide();
}

void WindowImagesToMovie::imageStartButton_Action()
{
    if (BatchItems.count() < 2 || lookingAtImages())
        return;
    const BatchItemPtr first = BatchItems.at(0);
    if (!first->sourcePath)
        return;
    // The cast gives null when the item's engine is of another kind, so only an images-to-movie
    // job that has not ended blocks a new start.
    if (const auto job = std::dynamic_pointer_cast<ImagesToMovieMainEngine>(first->Engine); job && !job->hasEnded())
        return;
    if (batchScheduler().isQueued(first))
        return;
    const std::optional<QString> chosen =
        dialogs().saveFileName(this,
                               {toolfiles::saveDialogFolder(*first), itm::suggestedSaveName(first->sourcePath->name()),
                                QStringLiteral("Images to Movie")});
    // The batch can change while the dialog is open, so its size and first item are tested again,
    // along with the name.
    if (!chosen || chosen->isEmpty() || BatchItems.count() < 2 || BatchItems.at(0) != first)
        return;
    // The settings may have been dropped by a cancelled start or belong to another item, so they
    // are taken afresh when they do not match.
    if (m_settings.item() != first)
        m_settings.take(first);
    // The movie's name and rate are its own settings', never the item's.
    BatchItem& settings = *m_settings.settings();
    settings.outputFile = makeFile(toolfiles::withExtension(*chosen, settings.EncodeFileExtension));
    settings.Suffix.clear();
    settings.Prefix.clear();
    if (const auto video = settings.video())
        video->fps = ImageSourceFPS->text().trimmed();
    // The counter format shown is the one the movie reads the images by.
    static const QRegularExpression counterFormat(QStringLiteral("^%0?[1-9][0-9]?d$"));
    const QString format = ImageSourceCounterFormat->text().trimmed();
    if (!m_sequence.stem.isEmpty())
        InputFileForImagesToMovie = m_sequence.patternWith(
            counterFormat.match(format).hasMatch() ? format
                                                   : QStringLiteral("%%1d").arg(CounterWidth, 2, 10, QLatin1Char('0')));

    ImagesToMovieSettings s;
    s.fpsText = ImageSourceFPS->text();
    s.frameDurationText = ImageSourceFrameDuration->text();
    s.startText = ImageSourceStart->text();
    s.endText = ImageSourceEnd->text();
    s.loop = ImageSourceLoop->value();
    s.lengthText = ImageSourceLength->text();
    s.transparency = ImageSourceTransparancy->value();
    s.inputPattern = InputFileForImagesToMovie;
    // The images are looked for beside the window, which stays live
    // meanwhile; the start goes on once they answer.
    m_lookingAtImages = true;
    // The request is made now, at the click, and the settings are copied into the callback. What
    // the user changes in the window while the images are looked for does not alter this start.
    lookAtMovieImages(this, s, [this, request = startRequestAtClick(first), s](const QString& imagesRefusal) {
        m_lookingAtImages = false;
        startMovie(request, s, imagesRefusal);
    });
}

// Second half of the start, run once the images have been looked for. A refusal is not judged here
// but passed on to startImagesToMovie with the rest.
void WindowImagesToMovie::startMovie(const StartRequest& request, const ImagesToMovieSettings& s,
                                     const QString& imagesRefusal)
{
    const BatchItemPtr& first = request.item;
    // The batch or the window changed while the images were looked at.
    if (BatchItems.count() < 2 || BatchItems.at(0) != first || m_settings.item() != first)
        return;
    // The start looks at its folders beside the window and answers on a
    // later turn.
    m_starting = first;
    startImagesToMovie(
        request, s, imagesRefusal,
        [window = QPointer<WindowImagesToMovie>(this), first](StartOutcome outcome) {
            if (window && window->m_starting.lock() == first)
                window->startAnswered(first, outcome);
        },
        m_settings.lender(first));
}

void WindowImagesToMovie::showStartNotice(const BatchItemPtr& item, const QString& notice)
{
    // The test for a null item is needed: once m_starting is empty it locks to null, and a null
    // item would then count as a match.
    if (item && m_starting.lock() == item)
        LabelStartNotice->setText(notice);
}

// Ends the wait for one start. Cancelling drops the settings and hides the window, a queued start
// turns to following the job, and any other outcome leaves the window open as it was, ready for
// another try.
void WindowImagesToMovie::startAnswered(const BatchItemPtr& first, StartOutcome outcome)
{
    m_starting.reset();
    LabelStartNotice->clear();
    if (outcome == StartOutcome::Cancelled) {
        m_settings.drop();
        hide();
        runningJobState().LeftPaneBusy = false;
        return;
    }
    if (outcome != StartOutcome::Queued)
        return;
    ImagesToMovieProgressBar->setValue(0);
    ImagesToMovieProgressBar->show();
    // The start button stays visible and keeps its text here. Clicks on it come to nothing while
    // the item is queued or its job has not ended, through the checks at the top of
    // imageStartButton_Action.
    imageCloseButton->hide();
    // The job runs once the scheduler has a place for it.
    m_waiting = first;
    connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, [this](JobController* started) {
        auto* job = dynamic_cast<ImagesToMovieMainEngine*>(started);
        if (!job || job->item() != m_waiting.lock())
            return;
        m_waiting.reset();
        disconnect(&batchScheduler().events(), &SchedulerEvents::jobStarted, this, nullptr);
        // The bare pointer is enough, because followJob only connects to the job and does not
        // store it.
        followJob(job);
    });
}

void WindowImagesToMovie::followJob(ImagesToMovieMainEngine* job)
{
    connect(job, &ImagesToMovieMainEngine::progress, this, [this](qint64 maximum, double value) {
        ImagesToMovieProgressBar->setMaximum(int(qMax<qint64>(maximum, 1)));
        ImagesToMovieProgressBar->setValue(int(value));
    });
    connect(job, &ImagesToMovieMainEngine::jobEnded, this, [this](bool failed) {
        // Comes before the test for failure, so that the window can be closed after either ending.
        imageCloseButton->show();
        // After an error the window stays, with the bar where it stopped.
        if (failed)
            return;
        ImagesToMovieProgressBar->setValue(0);
        ImagesToMovieProgressBar->hide();
        hide();
    });
}

void WindowImagesToMovie::imageCloseButton_Action()
{
    close();
}

void WindowImagesToMovie::closeEvent(QCloseEvent* event)
{
    toolwindow::closeWhileButtonShows(event, imageCloseButton);
}

void WindowImagesToMovie::keyPressEvent(QKeyEvent* event)
{
    if (!toolwindow::dialogKey(this, event, imageCloseButton, imageStartButton))
        SingleWindow::keyPressEvent(event);
}

} // namespace kestrova
