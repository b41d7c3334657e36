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

QPointer<WindowAddFFmpeg> g_instance;

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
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
        if (isVisible())
            close();
    });
}

void WindowAddFFmpeg::SelectFFmpeg()
{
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
    m_checksumPending = true;
    platform::valueBeside<QString>(
        this, {file}, [algorithm, file] { return GetFileChecksum(algorithm, makeFile(file)); },
        [this, reading, head](const QString& checksum) {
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

bool WindowAddFFmpeg::registerFile(const QString& file)
{
    const RegistrationResult result = registerFFmpegExecutable(file, QFileInfo(addFFmpegPath).fileName());
    if (result.refusedWhileImporting)
        return false;
    if (!result.registered) {
        // A file that is not ffmpeg is not registered; the check says why.
        showMessageBox(result.checkText, QString(), this);
        return false;
    }
    return true;
}

void WindowAddFFmpeg::UseAndCopyButton_Action()
{
    if (addFFmpegPath.isEmpty())
        return;
    // A file that is no ffmpeg is not copied either.
    const CheckJudgement check = checkExecutableFile(addFFmpegPath, false);
    if (!isFFmpegVersionText(check.text)) {
        showMessageBox(check.text, QString(), this);
        return;
    }
    const QString target = userFolderCopyPath(addFFmpegPath);
    const bool same = QFileInfo(target).canonicalFilePath() == QFileInfo(addFFmpegPath).canonicalFilePath();
    if (QFileInfo::exists(target) && !same) {
        const int answer = askQuestionBox(this, QFileInfo(addFFmpegPath).fileName() + QStringLiteral(" already exists"),
                                          QStringLiteral("Do you want to overwrite?"),
                                          {QStringLiteral("Overwrite"), QStringLiteral("Cancel")}, 0, 1);
        if (answer != 0)
            return;
    }
    const std::optional<QString> copy = copyExecutableToUserFolder(addFFmpegPath);
    if (!copy) {
        showMessageBox(notAnFFmpegFileText(), QString(), this);
        return;
    }
    registerFile(*copy);
}

void WindowAddFFmpeg::UseButton_Action()
{
    if (addFFmpegPath.isEmpty())
        return;
    registerFile(addFFmpegPath);
}

void WindowAddFFmpeg::CancelButton_Action()
{
    close();
}

void WindowAddFFmpeg::showEvent(QShowEvent* event)
{
    applySecondaryWindowBackground(this);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace kestrova
