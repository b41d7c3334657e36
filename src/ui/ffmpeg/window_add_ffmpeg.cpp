/*
 * Lets the user choose an ffmpeg file, shows its checksum and registers the file or a copy of it,
 * with the slow file work done beside the window. SelectFFmpeg leads through prepareFor to the
 * modal dialog; a button then runs lookThen, a check and registerChecked, with copyAndRegister in
 * between for the copy. Answers arrive later, so two counters tell current ones from stale ones:
 * m_checksumRead for the checksum and m_registration for the registration. Work notes the counter
 * when it starts, and its answer is dropped if the counter has moved on. The window closes on the
 * registered signal, not in the button code.
 */
#include "ui/ffmpeg/window_add_ffmpeg.h"

#include "app/file_types.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/ffmpeg_check.h"
#include "ffmpeg/registration_notice.h"
#include "platform/path_look.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace kestrova {

namespace {

// The QPointer turns null if the dialog is destroyed, so instance() then makes a new one instead
// of returning a dangling reference.
QPointer<WindowAddFFmpeg> g_instance;

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A desktop folder that does not exist or cannot be determined gives way to the home folder,
    // so the file dialog has a place to start.
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

} // namespace

WindowAddFFmpeg& WindowAddFFmpeg::instance()
{
    if (!g_instance)
        g_instance = new WindowAddFFmpeg;
    return *g_instance;
}

WindowAddFFmpeg::WindowAddFFmpeg() : QDialog(nullptr, Qt::Sheet | Qt::FramelessWindowHint)
{
    setModal(true);
    setFixedSize(600, 214);

    LabelChecksum = new Label(this);
    LabelChecksum->setGeometry(20, 4, 560, 66);
    QFont bold = LabelChecksum->font();
    bold.setBold(true);
    LabelChecksum->setFont(bold);
    LabelChecksum->setWordWrap(true);
    LabelChecksum->setAlignment(Qt::AlignCenter);
    LabelChecksum->setTextInteractionFlags(Qt::TextSelectableByMouse);

    UseAndCopyButton = new PushButton(QStringLiteral("Use and Copy to User Data Folder (Recommended)"), this);
    UseAndCopyButton->setGeometry(20, 92, 560, 26);
    UseAndCopyButton->setDefault(true);
    UseButton = new PushButton(QStringLiteral("Use"), this);
    UseButton->setGeometry(20, 130, 560, 26);
    CancelButton = new PushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(20, 168, 560, 26);

    connect(UseAndCopyButton, &QPushButton::clicked, this, &WindowAddFFmpeg::UseAndCopyButton_Action);
    connect(UseButton, &QPushButton::clicked, this, &WindowAddFFmpeg::UseButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &WindowAddFFmpeg::CancelButton_Action);
    // Done once an executable is registered, through this window or another.
    connect(&executableRegistrations(), &ExecutableRegistrations::registered, this, [this] {
        // The object stays alive after it is closed and still hears of registrations made
        // elsewhere, so it may well be hidden here.
        if (isVisible())
            close();
    });
}

void WindowAddFFmpeg::SelectFFmpeg()
{
    // Cleared first, so that a dismissed file dialog leaves no earlier choice behind; both Use
    // actions return at once on an empty path.
    addFFmpegPath.clear();
    const QStringList chosen =
        chooseFilesToOpen(parentWidget(), desktopFolder(), QStringLiteral("Choose a working ffmpeg executable."),
                          QString::fromLatin1(ExecutableFileTypeName), false);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    prepareFor(chosen.first());
    exec();
}

void WindowAddFFmpeg::prepareFor(const QString& path)
{
    // Made absolute so that the later check and copy do not depend on the current directory.
    addFFmpegPath = QFileInfo(path).absoluteFilePath();
    const QString algorithm = chosenChecksumAlgorithm();
    const QString file = addFFmpegPath;
    const QString head =
        QDir::toNativeSeparators(file) + QStringLiteral("\r\n\r\n") + algorithm + QStringLiteral(" Checksum: ");
    LabelChecksum->setText(head);
    // The whole file is read for its checksum beside the window: it may be
    // large, or lie in a folder that does not answer. A later choice drops
    // this answer.
    const quint64 reading = ++m_checksumRead;
    // A new file also drops a registration still under way for the previous one. Its answer will
    // return early without freeing the buttons, so they are freed here.
    ++m_registration;
    setRegistering(false);
    m_checksumPending = true;
    platform::valueBeside<QString>(
        this, {file}, [algorithm, file] { return GetFileChecksum(algorithm, makeFile(file)); },
        [this, reading, head](const QString& checksum) {
            // With two files chosen in quick succession, the first read holds 1 and the second 2;
            // when the first answer comes, the counter is 2 and its checksum is not put beside the
            // wrong path.
            if (reading != m_checksumRead)
                return;
            m_checksumPending = false;
            LabelChecksum->setText(head + checksum);
        },
        [this, reading, head](const QString& heldOn) {
            if (reading == m_checksumRead)
                LabelChecksum->setText(head + QLatin1Char('\n') + platform::notAnsweringText(heldOn));
        });
}

bool WindowAddFFmpeg::registerChecked(const QString& file, const CheckJudgement& check)
{
    // The name comes from the file the user chose, even when `file` is its copy in the user
    // folder.
    const RegistrationResult result = registerCheckedFFmpegExecutable(file, QFileInfo(addFFmpegPath).fileName(), check);
    if (result.refusedWhileImporting)
        return false;
    if (!result.registered) {
        // A file that is not ffmpeg is not registered; the check says why.
        showMessageBox(result.checkText, QString(), this);
        return false;
    }
    return true;
}

void WindowAddFFmpeg::setRegistering(bool registering)
{
    // The flag stops a second start from code that calls the actions directly; the disabled
    // buttons stop one by mouse or key. Cancel stays enabled so that a long wait can be left.
    m_registering = registering;
    UseAndCopyButton->setEnabled(!registering);
    UseButton->setEnabled(!registering);
}

void WindowAddFFmpeg::tellHeld(const QString& heldOn)
{
    // The notice is added below the path and checksum, and once only, however often the same
    // folder is reported.
    if (!LabelChecksum->text().contains(platform::notAnsweringText(heldOn)))
        LabelChecksum->setText(LabelChecksum->text() + QLatin1Char('\n') + platform::notAnsweringText(heldOn));
}

void WindowAddFFmpeg::lookThen(const QString& file, std::function<void()> then)
{
    // The look alone is bounded: a check runs the file twice, which takes
    // its time on a busy machine without anything waiting on a folder.
    platform::workBeside(this, {file}, {}, std::move(then), [this](const QString& heldOn) { tellHeld(heldOn); });
}

void WindowAddFFmpeg::UseAndCopyButton_Action()
{
    if (addFFmpegPath.isEmpty() || m_registering)
        return;
    // The file is run for its check, and looked at beside the copy it would
    // replace, beside the window: it may lie in a folder that does not
    // answer. A file that is no ffmpeg is not copied either.
    struct Look {
        CheckJudgement check;
        bool targetThere = false;
        bool sameFile = false;
    };
    const QString source = addFFmpegPath;
    setRegistering(true);
    const quint64 turn = ++m_registration;
    // The worker lambdas capture `source` by value and leave the window's members alone; those are
    // touched in the answer lambdas, after the turn has been compared.
    lookThen(source, [this, source, turn] {
        platform::valueBeside<Look>(
            this, {},
            [source] {
                Look look;
                look.check = checkExecutableFile(source, false);
                const QString target = userFolderCopyPath(source);
                // Canonical paths resolve symbolic links, so a file chosen from the user folder
                // itself, even through a link, counts as the same file and brings no question
                // about overwriting it.
                look.sameFile = QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath();
                look.targetThere = QFileInfo::exists(target);
                return look;
            },
            [this, source, turn](const Look& look) {
                // Compared before setRegistering(false): a stale answer must not free the buttons
                // while a later registration is running.
                if (turn != m_registration)
                    return;
                if (!isFFmpegVersionText(look.check.text)) {
                    setRegistering(false);
                    showMessageBox(look.check.text, QString(), this);
                    return;
                }
                if (look.targetThere && !look.sameFile) {
                    const int answer =
                        askQuestionBox(this, QFileInfo(source).fileName() + QStringLiteral(" already exists"),
                                       QStringLiteral("Do you want to overwrite?"),
                                       {QStringLiteral("Overwrite"), QStringLiteral("Cancel")}, 0, 1);
                    // 0 is "Overwrite"; whatever else comes back leaves the existing file as it
                    // is.
                    if (answer != 0) {
                        setRegistering(false);
                        return;
                    }
                }
                copyAndRegister(source, turn);
            });
    });
}

// Second half of UseAndCopyButton_Action, reached once the source has passed as ffmpeg and
// overwriting is settled. It keeps the caller's `turn` instead of taking a new one, so a single
// Cancel drops the whole chain.
void WindowAddFFmpeg::copyAndRegister(const QString& source, quint64 turn)
{
    struct Copy {
        // Empty when no copy could be made; `check` then stays at its default and is not used.
        std::optional<QString> copy;
        CheckJudgement check;
    };
    platform::valueBeside<Copy>(
        this, {},
        [source] {
            Copy made;
            made.copy = copyExecutableToUserFolder(source);
            // The copy is run for a check of its own, so the judgement that is registered belongs
            // to the file that will be used.
            if (made.copy)
                made.check = checkExecutableFile(*made.copy, false);
            return made;
        },
        [this, turn](const Copy& made) {
            if (turn != m_registration)
                return;
            setRegistering(false);
            if (!made.copy) {
                showMessageBox(notAnFFmpegFileText(), QString(), this);
                return;
            }
            registerChecked(*made.copy, made.check);
        });
}

void WindowAddFFmpeg::UseButton_Action()
{
    if (addFFmpegPath.isEmpty() || m_registering)
        return;
    // The file is run for its check beside the window.
    const QString file = addFFmpegPath;
    setRegistering(true);
    // If this takes turn 5 and Cancel then makes it 6, the check's answer still carries 5 and
    // registers nothing.
    const quint64 turn = ++m_registration;
    lookThen(file, [this, file, turn] {
        platform::valueBeside<CheckJudgement>(
            this, {}, [file] { return checkExecutableFile(file, false); },
            [this, file, turn](const CheckJudgement& check) {
                if (turn != m_registration)
                    return;
                setRegistering(false);
                registerChecked(file, check);
            });
    });
}

void WindowAddFFmpeg::CancelButton_Action()
{
    // A check under way registers nothing once the window is cancelled.
    ++m_registration;
    // The dropped answer returns before it reaches its own setRegistering(false), so without this
    // the buttons would stay disabled the next time the window opens.
    setRegistering(false);
    close();
}

void WindowAddFFmpeg::showEvent(QShowEvent* event)
{
    applySecondaryWindowBackground(this);
    // The constructor sets no parent, so the window is centred only if it has been given one
    // since. For a parent centred at (800, 500), the 600 by 214 window has its own centre at (299,
    // 106) and moves to (501, 394).
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace kestrova
