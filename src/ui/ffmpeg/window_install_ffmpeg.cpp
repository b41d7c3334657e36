#include "ui/ffmpeg/window_install_ffmpeg.h"

#include "app/file_types.h"
#include "app/fonts.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "ffmpeg/registration_notice.h"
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
    AssetCanvas(QWidget* parent, PictureRef (*asset)(), QRectF target, QRectF source)
        : QWidget(parent), m_asset(asset), m_target(target), m_source(source)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PictureRef picture = m_asset();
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

PushButton* makeButton(const QString& caption, QWidget* parent, int x, int y, int w, int h, const QFont* font = nullptr)
{
    auto* button = new PushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    button->setAutoDefault(false);
    if (font)
        button->setFont(*font);
    return button;
}

} // namespace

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
    WindowInstallFFmpeg window(parent);
    window.exec();
}

WindowInstallFFmpeg::~WindowInstallFFmpeg() = default;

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

    Canvas1 = new AssetCanvas(this, &ImageAssets::logo_ffmpeg, QRectF(0, 0, 80, 80), QRectF(0, 0, 120, 120));
    Canvas1->setGeometry(213, 8, 80, 80);
    Label1 = new Label(QStringLiteral("Installing an FFmpeg File."), this);
    Label1->setGeometry(-11, 92, 528, 20);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);

    // The group boxes carry no caption; their children are placed in window
    // coordinates as the design gives them.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(19, 113, 469, 269);
    GroupBox1->setFont(light13);
    const QPoint g1 = GroupBox1->pos();
    auto inGroup1 = [&](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x - g1.x(), y - g1.y(), width, height);
    };
    Label2 = new Label(
        QStringLiteral("• To extend the functionality of Kestrova so that you can also edit/convert media files, "
                       "you need an FFmpeg file."),
        GroupBox1);
    inGroup1(Label2, 29, 129, 454, 50);
    Label4 = new Label(
        QStringLiteral("• You can compile FFmpeg yourself. There are several tutorials or scripts available online."),
        GroupBox1);
    inGroup1(Label4, 29, 235, 451, 53);
    Canvas2 = new AssetCanvas(GroupBox1, &ImageAssets::FFmpegExeIcon, QRectF(0, 0, 60, 45), QRectF(0, 0, 120, 90));
    inGroup1(Canvas2, 221, 174, 64, 60);
    Label5 = new Label(QStringLiteral("• You can also download ready Static compiled versions from different places."),
                       GroupBox1);
    inGroup1(Label5, 29, 306, 454, 51);
    for (Label* label : {Label2, Label4, Label5}) {
        label->setWordWrap(true);
        label->setFont(light14);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    PushButton7 = makeButton(QStringLiteral("Download 1"), GroupBox1, 49 - g1.x(), 345 - g1.y(), 80, 23, &small);
    PushButton8 = makeButton(QStringLiteral("Download 2"), GroupBox1, 141 - g1.x(), 345 - g1.y(), 80, 23, &small);
    PushButton9 = makeButton(QStringLiteral("Download 3"), GroupBox1, 233 - g1.x(), 345 - g1.y(), 80, 23, &small);
    PushButton5 = makeButton(QStringLiteral("Scripts"), GroupBox1, 49 - g1.x(), 272 - g1.y(), 80, 23, &small);
    PushButton16 = makeButton(QStringLiteral("Download 4"), GroupBox1, 325 - g1.x(), 345 - g1.y(), 80, 23, &small);
    PushButton6 = makeButton(QStringLiteral("Scripts"), GroupBox1, 141 - g1.x(), 272 - g1.y(), 80, 23, &small);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setGeometry(19, 381, 469, 217);
    GroupBox2->setFont(light13);
    const QPoint g2 = GroupBox2->pos();
    PushButton1 = makeButton(QStringLiteral("Add an ffmpeg executable\u2026 (Recommended)"), GroupBox2, 39 - g2.x(),
                             401 - g2.y(), 429, 35);
    PushButton1->setFont(font());
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    PushButton4 = makeButton(QStringLiteral("Cancel"), GroupBox2, 39 - g2.x(), 555 - g2.y(), 429, 35);
    PushButton10 = makeButton(PackageBuildTextsFor(PackageBuild::Distribution).caption, GroupBox2, 39 - g2.x(),
                              440 - g2.y(), 429, 35);
    PushButton12 =
        makeButton(PackageBuildTextsFor(PackageBuild::OnPath).caption, GroupBox2, 39 - g2.x(), 479 - g2.y(), 429, 35);
    PushButton14 =
        makeButton(PackageBuildTextsFor(PackageBuild::Local).caption, GroupBox2, 39 - g2.x(), 517 - g2.y(), 429, 35);
    // Each "?" lies over the right end of its button, 6 points below its top.
    PushButton11 = makeButton(QStringLiteral("?"), PushButton10, 425 - 39, 6, 28, 22);
    PushButton13 = makeButton(QStringLiteral("?"), PushButton12, 425 - 39, 6, 28, 22);
    PushButton15 = makeButton(QStringLiteral("?"), PushButton14, 425 - 39, 6, 28, 22);

    const QStringList pages = pageAddresses();
    const QList<PushButton*> pageButtons = {PushButton7,  PushButton8, PushButton9,
                                            PushButton16, PushButton5, PushButton6};
    for (int i = 0; i < pageButtons.size(); ++i)
        connect(pageButtons[i], &QPushButton::clicked, this, [address = pages[i]] { OpenWebPage(address); });
    connect(PushButton11, &QPushButton::clicked, this,
            [] { OpenWebPage(PackageBuildTextsFor(PackageBuild::Distribution).helpUrl); });
    connect(PushButton13, &QPushButton::clicked, this,
            [] { OpenWebPage(PackageBuildTextsFor(PackageBuild::OnPath).helpUrl); });
    connect(PushButton15, &QPushButton::clicked, this,
            [] { OpenWebPage(PackageBuildTextsFor(PackageBuild::Local).helpUrl); });
    connect(PushButton1, &QPushButton::clicked, this, &WindowInstallFFmpeg::PushButton1_Action);
    connect(PushButton4, &QPushButton::clicked, this, &WindowInstallFFmpeg::PushButton4_Action);
    connect(PushButton10, &QPushButton::clicked, this, &WindowInstallFFmpeg::PushButton10_Action);
    connect(PushButton12, &QPushButton::clicked, this, &WindowInstallFFmpeg::PushButton12_Action);
    connect(PushButton14, &QPushButton::clicked, this, &WindowInstallFFmpeg::PushButton14_Action);
    // Its work is done once an executable is registered, here or in the add window.
    connect(&executableRegistrations(), &ExecutableRegistrations::registered, this, &WindowInstallFFmpeg::close);
}

void WindowInstallFFmpeg::PushButton1_Action()
{
    WindowAddFFmpeg::instance().SelectFFmpeg();
}

void WindowInstallFFmpeg::PushButton4_Action()
{
    close();
}

void WindowInstallFFmpeg::addBuild(PackageBuild build, const QString& path)
{
    try {
        const PackageBuildResult result = AddPackageBuild(build, path);
        ShowMessage(result.message);
    } catch (const std::exception&) {
        ShowMessage(PackageBuildTextsFor(build).notFound);
    }
}

void WindowInstallFFmpeg::PushButton10_Action()
{
    addBuild(PackageBuild::Distribution, PackageBuildPath(PackageBuild::Distribution));
}

void WindowInstallFFmpeg::PushButton12_Action()
{
    addBuild(PackageBuild::OnPath, PackageBuildPath(PackageBuild::OnPath));
}

void WindowInstallFFmpeg::PushButton14_Action()
{
    const QStringList chosen = ChooseFiles(this, LocalBuildStartFolder(), LocalBuildChooserTitle(),
                                           QString::fromLatin1(ExecutableFileTypeName), false);
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isFile())
        return;
    addBuild(PackageBuild::Local, chosen.first());
}

void WindowInstallFFmpeg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WindowInstallFFmpeg::showEvent(QShowEvent* event)
{
    ApplySecondaryWindowBackground(this);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace kestrova
