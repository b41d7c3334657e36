/*
 * Lays out a fixed-size modal dialog whose buttons either open a web page or lead to an ffmpeg
 * executable being registered. The three build buttons meet in addBuild, which has the executable
 * found and examined beside the window and takes up the result in a callback that shows a message.
 * AddExecutableButton hands over to the shared add window instead. The dialog listens to the
 * registered signal of executableRegistrations(), so it closes the same way whichever path did the
 * work. While a look is under way, m_adding turns further requests down and the buttons that could
 * start one are disabled.
 */
#include "ui/ffmpeg/window_install_ffmpeg.h"

#include "app/file_types.h"
#include "app/fonts.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "ffmpeg/package_builds.h"
#include "ffmpeg/registration_notice.h"
#include "platform/path_look.h"
#include "ui/ffmpeg/window_add_ffmpeg.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <exception>

namespace kestrova {

namespace {

// A transparent canvas that draws part of an image asset scaled into its box.
class AssetCanvas : public QWidget {
public:
    // Takes the asset as a function and not as a picture, so the picture is fetched anew at each
    // paint. `target` is in the canvas's own coordinates, `source` in those of the asset.
    AssetCanvas(QWidget* parent, PictureRef (*asset)(), QRectF target, QRectF source)
        : QWidget(parent), m_asset(asset), m_target(target), m_source(source)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PictureRef picture = m_asset();
        // Without a picture nothing is drawn and the canvas stays transparent.
        if (!picture)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        picture->draw(painter, m_target, m_source);
    }

private:
    PictureRef (*m_asset)();
    QRectF m_target;
    QRectF m_source;
};

// The position counts from the parent's top-left corner, so callers holding window coordinates
// subtract the parent's position first. Without `font` the button keeps the font it inherits.
PushButton* makeButton(const QString& caption, QWidget* parent, int x, int y, int w, int h, const QFont* font = nullptr)
{
    auto* button = new PushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take the Return key from the dialog's default button.
    button->setAutoDefault(false);
    if (font)
        button->setFont(*font);
    return button;
}

} // namespace

// The constructor pairs these with its button list by index, so a change of order or number here
// needs the same change there.
QStringList WindowInstallFFmpeg::pageAddresses()
{
    return {QStringLiteral("https://github.com/BtbN/FFmpeg-Builds/releases"),
            QStringLiteral("https://johnvansickle.com/ffmpeg/"),
            QStringLiteral("https://ffmpeg.org/download.html"),
            QStringLiteral("https://www.videohelp.com/software/ffmpeg"),
            QStringLiteral("https://github.com/markus-perl/ffmpeg-build-script"),
            QStringLiteral("https://trac.ffmpeg.org/wiki/CompilationGuide/Ubuntu")};
}

void WindowInstallFFmpeg::showModal(QWidget* parent)
{
    // The window lives on the stack: exec() runs its own event loop until the window closes, and
    // the window with its children is gone when this returns.
    WindowInstallFFmpeg window(parent);
    window.exec();
}

WindowInstallFFmpeg::~WindowInstallFFmpeg() = default;

// Frameless means there is no title bar to close the window by, which leaves CancelButton and a
// finished registration as its own ways out.
WindowInstallFFmpeg::WindowInstallFFmpeg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    setFixedSize(506, 604);

    const QFont light14 = designFont(QStringLiteral("Helvetica Neue Light"), 14);
    const QFont light13 = designFont(QStringLiteral("Helvetica Neue Light"), 13);
    QFont small = font();
    small.setPointSize(11);
    QFont bold = font();
    bold.setBold(true);

    // The 120 x 120 source is scaled down to fill the 80 x 80 canvas.
    LogoCanvas = new AssetCanvas(this, &ImageAssets::logo_ffmpeg, QRectF(0, 0, 80, 80), QRectF(0, 0, 120, 120));
    LogoCanvas->setGeometry(213, 8, 80, 80);
    TitleLabel = new Label(QStringLiteral("Installing an FFmpeg File."), this);
    // The label reaches 11 past both window edges (-11 + 528 = 517 = 506 + 11), so text centred in
    // it is centred in the window.
    TitleLabel->setGeometry(-11, 92, 528, 20);
    TitleLabel->setFont(bold);
    TitleLabel->setAlignment(Qt::AlignCenter);

    // The group boxes carry no caption; their children are placed in window
    // coordinates as the design gives them.
    DownloadGroupBox = new QGroupBox(this);
    DownloadGroupBox->setGeometry(19, 113, 469, 269);
    DownloadGroupBox->setFont(light13);
    const QPoint g1 = DownloadGroupBox->pos();
    // Turns window coordinates into those of the group box, which its children need. With the box
    // at (19, 113), a label given at (29, 129) lands at (10, 16) inside it.
    auto inGroup1 = [&](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x - g1.x(), y - g1.y(), width, height);
    };
    NeedFFmpegLabel = new Label(
        QStringLiteral("• To extend the functionality of Kestrova so that you can also edit/convert media files, "
                       "you need an FFmpeg file."),
        DownloadGroupBox);
    inGroup1(NeedFFmpegLabel, 29, 129, 454, 50);
    CompileLabel = new Label(
        QStringLiteral("• You can compile FFmpeg yourself. There are several tutorials or scripts available online."),
        DownloadGroupBox);
    inGroup1(CompileLabel, 29, 235, 451, 53);
    // The picture takes the upper left 60 x 45 of a 64 x 60 canvas; the rest stays transparent.
    ExecutableIconCanvas =
        new AssetCanvas(DownloadGroupBox, &ImageAssets::FFmpegExeIcon, QRectF(0, 0, 60, 45), QRectF(0, 0, 120, 90));
    inGroup1(ExecutableIconCanvas, 221, 174, 64, 60);
    DownloadLabel =
        new Label(QStringLiteral("• You can also download ready Static compiled versions from different places."),
                  DownloadGroupBox);
    inGroup1(DownloadLabel, 29, 306, 454, 51);
    for (Label* label : {NeedFFmpegLabel, CompileLabel, DownloadLabel}) {
        label->setWordWrap(true);
        label->setFont(light14);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    GitHubBuildsButton =
        makeButton(QStringLiteral("Download 1"), DownloadGroupBox, 49 - g1.x(), 345 - g1.y(), 80, 23, &small);
    StaticBuildsButton =
        makeButton(QStringLiteral("Download 2"), DownloadGroupBox, 141 - g1.x(), 345 - g1.y(), 80, 23, &small);
    FFmpegDownloadsButton =
        makeButton(QStringLiteral("Download 3"), DownloadGroupBox, 233 - g1.x(), 345 - g1.y(), 80, 23, &small);
    BuildScriptButton =
        makeButton(QStringLiteral("Scripts"), DownloadGroupBox, 49 - g1.x(), 272 - g1.y(), 80, 23, &small);
    VideoHelpButton =
        makeButton(QStringLiteral("Download 4"), DownloadGroupBox, 325 - g1.x(), 345 - g1.y(), 80, 23, &small);
    CompileGuideButton =
        makeButton(QStringLiteral("Scripts"), DownloadGroupBox, 141 - g1.x(), 272 - g1.y(), 80, 23, &small);

    AddGroupBox = new QGroupBox(this);
    AddGroupBox->setGeometry(19, 381, 469, 217);
    AddGroupBox->setFont(light13);
    const QPoint g2 = AddGroupBox->pos();
    AddExecutableButton = makeButton(QStringLiteral("Add an ffmpeg executable\u2026 (Recommended)"), AddGroupBox,
                                     39 - g2.x(), 401 - g2.y(), 429, 35);
    // Puts back the window's own font, as the button would otherwise inherit the lighter one set
    // on the group box.
    AddExecutableButton->setFont(font());
    AddExecutableButton->setDefault(true);
    // Undoes what makeButton switched off: this is the button that Return presses.
    AddExecutableButton->setAutoDefault(true);
    CancelButton = makeButton(QStringLiteral("Cancel"), AddGroupBox, 39 - g2.x(), 555 - g2.y(), 429, 35);
    DistributionBuildButton = makeButton(packageBuildTextsFor(PackageBuild::Distribution).caption, AddGroupBox,
                                         39 - g2.x(), 440 - g2.y(), 429, 35);
    PathBuildButton =
        makeButton(packageBuildTextsFor(PackageBuild::OnPath).caption, AddGroupBox, 39 - g2.x(), 479 - g2.y(), 429, 35);
    LocalBuildButton =
        makeButton(packageBuildTextsFor(PackageBuild::Local).caption, AddGroupBox, 39 - g2.x(), 517 - g2.y(), 429, 35);
    // Each "?" lies over the right end of its button, 6 points below its top.
    DistributionHelpButton = makeButton(QStringLiteral("?"), DistributionBuildButton, 425 - 39, 6, 28, 22);
    // The "?" is a child of the button it lies on, so its x is counted from that button: 425 - 39
    // = 386 of 429. A click on it goes to the "?" and does not press the button below.
    PathHelpButton = makeButton(QStringLiteral("?"), PathBuildButton, 425 - 39, 6, 28, 22);
    LocalHelpButton = makeButton(QStringLiteral("?"), LocalBuildButton, 425 - 39, 6, 28, 22);

    const QStringList pages = pageAddresses();
    // Must follow the order of pageAddresses(), which is not the order of creation above: index 3
    // is "Download 4", index 4 the left "Scripts".
    const QList<PushButton*> pageButtons = {GitHubBuildsButton, StaticBuildsButton, FFmpegDownloadsButton,
                                            VideoHelpButton,    BuildScriptButton,  CompileGuideButton};
    for (int i = 0; i < pageButtons.size(); ++i)
        connect(pageButtons[i], &QPushButton::clicked, this, [address = pages[i]] { openWebPage(address); });
    // As children of the build buttons, the "?" buttons are disabled along with them while
    // addBuild is at work.
    connect(DistributionHelpButton, &QPushButton::clicked, this,
            [] { openWebPage(packageBuildTextsFor(PackageBuild::Distribution).helpUrl); });
    connect(PathHelpButton, &QPushButton::clicked, this,
            [] { openWebPage(packageBuildTextsFor(PackageBuild::OnPath).helpUrl); });
    connect(LocalHelpButton, &QPushButton::clicked, this,
            [] { openWebPage(packageBuildTextsFor(PackageBuild::Local).helpUrl); });
    connect(AddExecutableButton, &QPushButton::clicked, this, &WindowInstallFFmpeg::AddExecutableButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &WindowInstallFFmpeg::CancelButton_Action);
    connect(DistributionBuildButton, &QPushButton::clicked, this, &WindowInstallFFmpeg::DistributionBuildButton_Action);
    connect(PathBuildButton, &QPushButton::clicked, this, &WindowInstallFFmpeg::PathBuildButton_Action);
    connect(LocalBuildButton, &QPushButton::clicked, this, &WindowInstallFFmpeg::LocalBuildButton_Action);
    // Its work is done once an executable is registered, here or in the add window.
    connect(&executableRegistrations(), &ExecutableRegistrations::registered, this, &WindowInstallFFmpeg::close);
}

void WindowInstallFFmpeg::AddExecutableButton_Action()
{
    // This window stays open behind the add window; the registered signal closes it if an
    // executable is added there.
    WindowAddFFmpeg::instance().SelectFFmpeg();
}

void WindowInstallFFmpeg::CancelButton_Action()
{
    close();
}

// An empty `chosen` asks for the build to be searched for with packageBuildPath; otherwise
// `chosen` is the file to look at. The method returns at once and the outcome arrives in the
// callbacks.
void WindowInstallFFmpeg::addBuild(PackageBuild build, const QString& chosen)
{
    if (m_adding)
        return;
    // The build is found, looked at and run for its check beside the
    // window (the PATH's folders and the chosen file's may not answer);
    // the buttons wait meanwhile, and the window says which folder does.
    m_adding = true;
    // CancelButton is not in the list, so the window can still be left while a folder keeps the
    // look waiting.
    for (PushButton* button : {DistributionBuildButton, PathBuildButton, LocalBuildButton, AddExecutableButton})
        button->setEnabled(false);
    // Kept because the last callback may replace the title with its waiting text; the result
    // callback puts this one back.
    const QString title = TitleLabel->text();
    // The work function captures plain values and not `this`, as it runs beside the main thread
    // and must not touch widgets. The two callbacks do use the window, which is passed as the
    // first argument.
    platform::valueBeside<PackageBuildLook>(
        this, chosen.isEmpty() ? QStringList{} : QStringList{chosen},
        [build, chosen] { return lookAtPackageBuild(chosen.isEmpty() ? packageBuildPath(build) : chosen); },
        [this, build, title](const PackageBuildLook& look) {
            // The state is restored before anything else, so the early return and the message
            // boxes below leave the window ready for another try.
            m_adding = false;
            TitleLabel->setText(title);
            for (PushButton* button : {DistributionBuildButton, PathBuildButton, LocalBuildButton, AddExecutableButton})
                button->setEnabled(true);
            // A chosen name that is no file is dropped, as the chooser would.
            if (build == PackageBuild::Local && !look.isFile)
                return;
            // A failure to add the build comes as an exception and is shown as that build's own
            // "not found" text. The exception's own wording is not shown.
            try {
                showMessageBox(addLookedPackageBuild(build, look).message);
            } catch (const std::exception&) {
                showMessageBox(packageBuildTextsFor(build).notFound);
            }
        },
        [this, chosen](const QString& heldOn) {
            // Only a chosen file's folder can be named: a search of the
            // PATH names none.
            if (!chosen.isEmpty())
                TitleLabel->setText(platform::notAnsweringText(heldOn));
        });
}

void WindowInstallFFmpeg::DistributionBuildButton_Action()
{
    addBuild(PackageBuild::Distribution, QString());
}

void WindowInstallFFmpeg::PathBuildButton_Action()
{
    addBuild(PackageBuild::OnPath, QString());
}

void WindowInstallFFmpeg::LocalBuildButton_Action()
{
    const QStringList chosen = chooseFilesToOpen(this, localBuildStartFolder(), localBuildChooserTitle(),
                                                 QString::fromLatin1(ExecutableFileTypeName), false);
    // An empty name has to stop here, since addBuild would take it as a request to search and not
    // as a cancelled choice.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    addBuild(PackageBuild::Local, chosen.first());
}

void WindowInstallFFmpeg::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close the window on Escape. Accepting the event ends it here and keeps it from
    // going on to the parent; other keys, Return among them, get the usual dialog handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WindowInstallFFmpeg::showEvent(QShowEvent* event)
{
    applySecondaryWindowBackground(this);
    // Centres the window at each showing in the part of the primary screen that panels leave free.
    // For a free area of 1920 x 1080 at the origin the centres are (959, 539) and (252, 301), so
    // the window moves to (707, 238). Without a screen it stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace kestrova
