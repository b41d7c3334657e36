/*
 * Extracts one subtitle stream, or the closed captions, of an item into a file by running ffmpeg.
 * The path is a chain of callbacks: ExtractButton_Action asks for a name, outputChosen looks
 * whether the file exists, outputLookedAt asks about replacing it, run starts the process and
 * runEnded judges the output and closes the window. File access happens beside the window, which
 * can be closed between these steps, so the callbacks hold it through a QPointer and do nothing
 * once it is gone. m_busy covers the process run alone, and closing is refused during it.
 */
#include "ui/tools/window_extract_subtitles.h"

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "records/batch_item.h"
#include "tools/subtitle_extraction.h"
#include "tools/wizard_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStandardPaths>

namespace kestrova {

namespace {

Label* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

PushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new PushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Return and Escape press neither button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// The window flags leave out the close button of the title bar; Cancel is the user's way out.
WindowExtractSubtitles::WindowExtractSubtitles()
    : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowExtractSubtitles"));
    setShownTitle(*this, QStringLiteral("Extract Subtitles"));
    setFixedSize(500, 152);
    setWindowModality(Qt::ApplicationModal);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);

    ListSubtitlesStreams = new PopupMenu(this);
    ListSubtitlesStreams->setObjectName(QStringLiteral("ListSubtitlesStreams"));
    ListSubtitlesStreams->setGeometry(167, 27, 313, 20);
    ExtractToFormat = new PopupMenu(this);
    ExtractToFormat->setObjectName(QStringLiteral("ExtractToFormat"));
    ExtractToFormat->setGeometry(167, 66, 148, 20);
    ExtractToFormat->addRows(subtitleExtractFormatRows());
    ExtractToFormat->setSelectedRowIndex(0);
    ExtractButton = makeButton(this, "ExtractButton", QStringLiteral("Extract Subtitles"), QRect(356, 118, 122, 26));
    StreamLabel = makeLabel(this, "StreamLabel", QStringLiteral("Subtitles Stream"), QRect(11, 28, 144, 20));
    FormatLabel = makeLabel(this, "FormatLabel", QStringLiteral("Subtitle Format"), QRect(11, 67, 144, 20));
    CancelButton = makeButton(this, "CancelButton", QStringLiteral("Cancel"), QRect(253, 116, 91, 26));
    ExtractProgressBar = new QProgressBar(this);
    ExtractProgressBar->setObjectName(QStringLiteral("ExtractProgressBar"));
    ExtractProgressBar->setGeometry(20, 118, 212, 22);
    // No maximum: the bar shows that work goes on, not how far it is.
    ExtractProgressBar->setRange(0, 0);
    ExtractProgressBar->setTextVisible(false);
    ExtractProgressBar->hide();

    connect(ListSubtitlesStreams, &PopupMenu::changed, this, &WindowExtractSubtitles::ListSubtitlesStreams_Change);
    connect(ExtractToFormat, &PopupMenu::changed, this, &WindowExtractSubtitles::ExtractToFormat_Change);
    connect(ExtractButton, &QPushButton::clicked, this, &WindowExtractSubtitles::ExtractButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &WindowExtractSubtitles::CancelButton_Action);
    // This comes last because it selects a row of ExtractToFormat, which must be filled by then.
    // The change handler is connected already, and preselectFormat keeps it quiet.
    Event_Open();
}

WindowExtractSubtitles::~WindowExtractSubtitles() = default;

void WindowExtractSubtitles::Event_Open()
{
    applySecondaryWindowBackground(this);
    preselectFormat(subtitleExtraction().ExtractSubtitlesFormat);
}

void WindowExtractSubtitles::openForSelectedItem(QWidget* parent)
{
    const BatchItemPtr handle = selectedItem();
    if (!handle)
        return;
    const BatchItem& item = *handle;
    WindowExtractSubtitles& window = instance();
    // The extraction reads this item, wherever the selection moves.
    window.m_item = handle;
    // The single instance may still hold the rows of an earlier item.
    window.ListSubtitlesStreams->deleteAllRows();
    window.ListSubtitlesStreams->addRows(subtitleStreamRows(item.SubtitlesStreams));
    // Closed captions travel inside the video stream and are not listed as a subtitle stream, so
    // they are looked for in the video's description and get a row of their own. The run method
    // knows that row again by its text.
    if (item.VideoStreams.contains(QLatin1String("Closed Captions"), Qt::CaseInsensitive))
        window.ListSubtitlesStreams->addRow(QLatin1String(ClosedCaptionsRow));
    // With nothing to extract the message belongs to the parent, as this window is not shown.
    if (window.ListSubtitlesStreams->rowCount() == 0) {
        showMessageBox(QStringLiteral("No subtitles found."), QString(), parent);
        return;
    }
    window.ListSubtitlesStreams->setSelectedRowIndex(0);
    const QString first = window.ListSubtitlesStreams->rowText(0);
    // Picture subtitles (DVD, Blu-ray) are written as pictures only.
    if (first.contains(QLatin1String("dvd_subtitle"), Qt::CaseInsensitive)
        || first.contains(QLatin1String("pgs"), Qt::CaseInsensitive))
        window.preselectFormat(3);
    else
        window.preselectFormat(subtitleExtraction().ExtractSubtitlesFormat);
    window.showWithin(parent);
}

void WindowExtractSubtitles::preselectFormat(qint64 row)
{
    // The flag is up while the row is set, so that ExtractToFormat_Change does not take it for the
    // user's choice. Preselecting row 3 for a DVD stream thus leaves a stored format of 1 as it
    // was. A row of -1, or one past the last, becomes row 0.
    const FlagScope byCode(m_selectingByCode);
    ExtractToFormat->setSelectedRowIndex(row >= 0 && row < ExtractToFormat->rowCount() ? int(row) : 0);
}

void WindowExtractSubtitles::ListSubtitlesStreams_Change() {}

void WindowExtractSubtitles::ExtractToFormat_Change()
{
    // Choosing the stored row again writes no settings.
    if (m_selectingByCode || subtitleExtraction().ExtractSubtitlesFormat == ExtractToFormat->selectedRowIndex())
        return;
    subtitleExtraction().ExtractSubtitlesFormat = ExtractToFormat->selectedRowIndex();
    saveSettingsSoon();
}

void WindowExtractSubtitles::CancelButton_Action()
{
    close();
}

void WindowExtractSubtitles::ExtractButton_Action()
{
    // m_item is a weak handle. If its item is gone, the selected one is taken; either must still
    // be in the batch list.
    BatchItemPtr item = m_item.lock();
    if (!item)
        item = selectedItem();
    if (m_busy || !item || !BatchItems.contains(item))
        return;
    const QString name = item->sourcePath ? item->sourcePath->nameWithoutExtension() : QString();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The answer may come after the window was deleted, which the QPointer shows. The item is
    // captured as a full handle and so lives until then.
    QPointer<WindowExtractSubtitles> self(this);
    dialogs().askSaveFileName(this, desktop, name, QStringLiteral("Extract Subtitles"),
                              [self, item](const QString& path) {
                                  if (self)
                                      self->outputChosen(item, path);
                              });
}

void WindowExtractSubtitles::outputChosen(const BatchItemPtr& item, const QString& chosenPath)
{
    // An empty path means that no file was chosen, and the whole window closes with the dialog.
    if (chosenPath.isEmpty()) {
        windUp();
        return;
    }
    // The extension is added to the chosen name and replaces nothing: "film.en" with the extension
    // "srt" becomes "film.en.srt". The file dialog did not see this full name, so the question
    // about replacing is asked here.
    const QString output = chosenPath + QLatin1Char('.') + extractFormatExtension(ExtractToFormat->selectedRowIndex());
    // The output's folder may not answer: whether a file stands there is
    // looked at beside the window, which waits for the answer (Cancel
    // closes it meanwhile, and the answer then goes unused).
    ExtractButton->setEnabled(false);
    const QPointer<WindowExtractSubtitles> self(this);
    // QFileInfo::exists follows links and is false for a link whose target is missing; isSymLink
    // makes such a link count as taken too.
    platform::valueBeside<bool>(
        this, {output}, [output] { return QFileInfo::exists(output) || QFileInfo(output).isSymLink(); },
        [self, item, output](bool there) {
            if (self)
                self->outputLookedAt(item, output, there);
        },
        [self](const QString& heldOn) {
            if (self)
                self->tellNotAnswering(heldOn);
        });
}

void WindowExtractSubtitles::outputLookedAt(const BatchItemPtr& item, const QString& output, bool there)
{
    if (!there) {
        run(item, output);
        return;
    }
    // ffmpeg would replace it without asking.
    const int replace = askQuestionBox(this, QFileInfo(output).fileName() + QStringLiteral(" already exists."),
                                       QStringLiteral("Do you want to replace it?"),
                                       {QStringLiteral("Replace"), QStringLiteral("Cancel")}, 1, 1);
    // The answer is the index of the button: 0 is Replace, and anything else ends the extraction
    // and closes the window.
    if (replace != 0) {
        windUp();
        return;
    }
    // What stands there after the run is then this run's.
    const QPointer<WindowExtractSubtitles> self(this);
    platform::workBeside(
        this, {output}, [output] { QFile::remove(output); },
        [self, item, output] {
            if (self)
                self->run(item, output);
        },
        [self](const QString& heldOn) {
            if (self)
                self->tellNotAnswering(heldOn);
        });
}

void WindowExtractSubtitles::tellNotAnswering(const QString& heldOn)
{
    dialogs().passingMessage(this, QStringLiteral("Extract Subtitles"), platform::notAnsweringText(heldOn),
                             QStringLiteral("The subtitles are extracted once it answers."));
}

void WindowExtractSubtitles::run(const BatchItemPtr& item, const QString& output)
{
    // The captions row names no stream, so its arguments are built without the row's text; for a
    // stream that text tells which one to extract.
    const bool captions = ListSubtitlesStreams->selectedText() == QLatin1String(ClosedCaptionsRow);
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    const int format = ExtractToFormat->selectedRowIndex();
    const QStringList arguments = captions
        ? captionExtractionArguments(source, format, output)
        : streamExtractionArguments(source, ListSubtitlesStreams->selectedText(), format, output);
    // Without arguments or an ffmpeg the case is passed on as exit code -1, just as a failed start
    // is, so that one method reports the outcome.
    if (arguments.isEmpty() || !ffmpegCapabilities().CurrentFFmpegExecutable) {
        runEnded(-1, false, output, captions);
        return;
    }
    // From here until runEnded, Extract and Cancel are off and closeEvent refuses to close.
    setBusy(true);
    m_runner = platform::ProcessRunner::create();
    // Both signals are connected before the start, so that a failure reported at once is not
    // missed.
    connect(m_runner.get(), &platform::ProcessRunner::finished, this,
            [this, output, captions](int exitCode, bool crashed) { runEnded(exitCode, crashed, output, captions); });
    connect(m_runner.get(), &platform::ProcessRunner::startFailed, this,
            [this, output, captions](const QString&) { runEnded(-1, false, output, captions); });
    m_runner->start(ffmpegCapabilities().CurrentFFmpegExecutable->path(), arguments);
}

void WindowExtractSubtitles::runEnded(int exitCode, bool crashed, const QString& output, bool captions)
{
    // There is no runner when run gave up before starting one.
    if (m_runner) {
        // The runner is the sender: it goes once its signal has returned.
        m_runner.release()->deleteLater();
    }
    // The output is read, and a failed one removed, beside the window;
    // the window may be closed meanwhile.
    setBusy(false);
    // setBusy(false) has just turned the button on again. It stays off until the output is judged,
    // while Cancel works, since m_busy no longer holds the window open.
    ExtractButton->setEnabled(false);
    const QPointer<WindowExtractSubtitles> self(this);
    // The work captures copies and not the window, which may be deleted while it runs.
    platform::valueBeside<bool>(
        this, {output},
        [exitCode, crashed, output] {
            const bool succeeded = extractionSucceeded(exitCode, crashed, output);
            if (!succeeded)
                QFile::remove(output);
            return succeeded;
        },
        [self, captions](bool succeeded) {
            if (!self)
                return;
            if (!succeeded)
                showMessageBox(captions ? captionExtractionFailedText() : streamExtractionFailedText(), QString(),
                               self);
            self->windUp();
        },
        [self](const QString& heldOn) {
            if (self)
                self->tellNotAnswering(heldOn);
        });
}

void WindowExtractSubtitles::setBusy(bool busy)
{
    m_busy = busy;
    ExtractProgressBar->setEnabled(busy);
    ExtractProgressBar->setVisible(busy);
    ExtractButton->setEnabled(!busy);
    CancelButton->setEnabled(!busy);
}

void WindowExtractSubtitles::windUp()
{
    // The flag has to fall first, because closeEvent ignores a close while m_busy is set.
    setBusy(false);
    close();
}

void WindowExtractSubtitles::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken and does nothing; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    SingleWindow::keyPressEvent(event);
}

void WindowExtractSubtitles::closeEvent(QCloseEvent* event)
{
    // Closing now would destroy the runner and the handlers that wait for its end.
    if (m_busy) {
        event->ignore();
        return;
    }
    event->accept();
    // The deletion waits for the event loop, so a callback that called close can still return
    // through this object. Later answers then find their QPointer null.
    deleteLater();
}

} // namespace kestrova
