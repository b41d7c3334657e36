#pragma once

// The batch list's shared state and operations: the row under the pointer
// and the highlight flags of the row buttons (the painter draws by them, the
// click acts on them), the press position, the copy source of the settings
// paste, and the texts the large row composes.
//
// Everything here is main-thread state, touched only inside the list's
// events and the main window's timers.

#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPainter;
class QWidget;

namespace kestrova {

class OwnerDrawList;

// The row under the pointer, -1 when the pointer is on no row.
extern qint64 HoverBatchRow;
// The pointer is over the status button, the terminal button, the wizard
// button or the preset selector of row HoverBatchRow.
extern bool StatusButtonHighlighted;
extern bool TerminalButtonHighlighted;
extern bool WizardButtonHighlighted;
extern bool PresetSelectorHighlighted;
// y of the last press in the list.
extern qint64 BatchMouseDownY;

// Puts the pointer state, the press position and the copy source back to
// their start values (no row, no flag, nothing copied).
void resetBatchListViewState();

// The copy source of "Copy Settings" / Ctrl+C, held by its handle: its
// current row, or -1 when nothing was copied or the item has left the
// batch.
qint64 CopiedSettingsIndex();
// Makes the item of a row the copy source (-1 or a row outside the batch:
// nothing copied).
void setCopiedSettingsIndex(qint64 row);

// Gives the item at index the settings of the copy source and marks its
// row for repainting; true when it did. Does nothing without a valid copy
// source, for an index outside the batch, and for an item that is queued or
// converting: its job goes on with the settings it was started with.
bool PasteBatchSettings(qint64 index);
// PasteBatchSettings for every row, in row order; true when the item whose
// settings the right pane shows was pasted into.
bool PasteBatchSettingsToAll();

// The plan of the item's codec options that the row's summary shows
// (CodecLinePlan); none when the start refuses the item's choices.
std::optional<LinePlan> rowCodecPlan(const BatchItem& item);
// The summary lines of the large row's target column (the item has at
// least one record of that kind): the records' texts where the lines write
// them, what the lines write where it is another value (a quality held to
// the encoder's scale, a rate the encoder takes, the rate of PCM samples).
// Without a plan, the records' texts.
QString AudioSummaryText(const BatchItem& item);
QString AudioSummaryText(const BatchItem& item, const std::optional<LinePlan>& plan);
// A bit rate as those lines show it: a number in kbit/s, bare or with its
// unit in any spelling, as "128 kb/s"; any other text as it stands.
QString bitRateText(const QString& rate);
// A line of the source's facts with every rate in it as "69 kb/s".
QString bitRatesAsRead(const QString& text);
// The video line of a row whose output keeps the song's cover as its own
// ("MJPEG 300x300 cover").
QString coverSummaryText(const LinePlan& plan);
QString VideoSummaryText(const BatchItem& item);
QString VideoSummaryText(const BatchItem& item, const std::optional<LinePlan>& plan);

// The output file name the row shows, without extension, followed by the
// item's extension: the file of a job under way or done, else the name the
// item's next encode takes (ProposedOutputFile, the build's own rules). The
// look-up on disk (up to 101 names) is kept for the item until the place
// the name is looked for, "Always overwrite files", or that folder's content
// change. The look-up runs beside the window, which never waits for it:
// the name is the last one the disk gave (the plain candidate before its
// first answer, or while its folder does not answer), and the list is drawn
// again when a look brings a new one.
QString rowOutputName(const BatchItemPtr& item, qint64 row);
// Forgets every kept name.
void forgetRowOutputNames();
// How many answers of those look-ups brought something new so far, and
// whether one is under way: what a test waits on for the names to settle.
quint64 rowOutputNewAnswers();
bool rowOutputLooksUnderWay();
// How many of those look-ups have been asked for so far. A paint asks for
// none whose last answer holds: the folder's answer for
// kRowFolderAnswerFreshMs after it was asked, the name's while nothing it
// depends on has changed.
quint64 rowOutputLooksAsked();
inline constexpr qint64 kRowFolderAnswerFreshMs = 2000;

// What an idle row tells of its source beyond the output's settings: that
// the trash took it after its job (or that it stayed, and why), what the
// last preset picked reset of the user's own settings
// (presets/preset_resets.h), what the output leaves out (the streams and
// the transparency, as the line's build tells it, with a word that the
// trash takes the source afterwards where it will) and an interlaced source
// encoded as it stands (cmdline/common/kept_streams.h), joined; empty when
// nothing. Within a paint of the list (`paint`, its number) the row's codec
// plan is the one that paint built.
QString rowSourceNotice(const BatchItem& item, quint64 paint = 0);
// Where row `row` of a list W wide (its cell G wide) shows that notice, in
// the row's coordinates: right-aligned on its header strip, where a failed
// row shows its reason; empty when the row shows none. A click there opens
// the item's general options, where all streams can be kept.
QRect rowSourceNoticeArea(const BatchItem& item, int row, int W, int G, quint64 paint = 0);

// The Media Information window of the item's source; for a source the trash
// took after the item's job, the window says so.
void showSourceMediaInfo(const BatchItem& item);

// Where an idle large row of a list W wide shows its mark of the stored
// choices that its lines write otherwise (mended to what the encoders and
// the container take), in the row's coordinates; empty when none is.
QRect rowMendMarkArea(const BatchItem& item, int W);
// The mark's tooltip: the notes of the mended choices; empty for none.
QString rowMendNotes(const BatchItem& item);

// The progress the rows show: a value that is not a number (infinite, or
// NaN) counts as 99.
double shownProgress(double progress);

// What of a busy row changes while its job runs, in the row's coordinates
// for a list W wide: the header strip (the progress band, and the figures
// of a compact row) and the job's figures of a large row.
QRect rowProgressArea(int W);
QRect jobFiguresArea(int W);
// The lines of a large row's job figures, each as far as its texts reach,
// within JobFiguresArea: the stage, the sizes, the clock with the frame
// rate, and the percent.
enum class JobFigureLine { Stage, Size, Clock, Percent };
QRect jobFigureLineArea(int W, JobFigureLine line);
// The text a large row shows on a line of its job figures (the percent
// without its sign).
QString jobFigureLineText(const BatchItem& item, JobFigureLine line);
// The part of a line's area (JobFigureLineArea) that changes when its text
// `before` becomes `now`: the ink of the characters that changed, old and
// new, for each run of them, with some room; on to the row's end from a
// run after which what follows moves; the whole line when its length or
// its first character changed or where its glyphs are not known (a line
// not drawn yet, the stage, a list laid out from right to left); empty when
// nothing changed. `list` is the widget the row is painted on.
QRegion jobFigureChangeArea(int W, JobFigureLine line, const QString& before, const QString& now, QWidget& list);

// Whether the batch list draws the cell painted now from the row's kept
// picture, its background included (a paint of the whole row, or of all
// that the list's edge leaves of it, into the window or an image, at whole
// device pixels); then the cell's background is left to it.
bool rowPaintedFromPicture(const QPainter& g, const OwnerDrawList& list, int row, int column);
// The part of a batch row that its frame covers with opaque fills (its
// body and header strip) on every paint of the row, in the row's own
// coordinates: the cell's background there is drawn over at once. Empty
// when the frame's colours let the background show.
QRect batchRowOpaqueFrame(int W, bool large, bool selected, bool ffmpeg);
// For the tests: rows drawn without kept pictures (false), or with them
// again (true); either way the kept pictures are let go.
void setRowPicturesForTesting(bool on);
// For the tests and the memory figures: how many rows keep a picture.
int keptRowPictures();

// The menus and dialogs the two lists open (the batch list's context menu and
// output-file dialog, the settings list's codec menu). Unset members use the
// real ones; tests set their own.

QAction* popupListMenu(QMenu& menu, const QPoint& screenPosition);

} // namespace kestrova
