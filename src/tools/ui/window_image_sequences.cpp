#include "tools/ui/window_image_sequences.h"

#include "app/messages.h"
#include "ffmpeg/ui/ui_services.h"
#include "tools/ui/tool_window_controls.h"

#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

#include "batch/module_state.h"
#include "ui/main/owner_draw_list.h"
#include "ui/main/main_window.h"

namespace kestrova {

namespace {

// The run of digits that ends a file's name (without its extension).
QString trailingDigits(const File& file)
{
    if (!file)
        return QString();
    const QString name = file->nameWithoutExtension();
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return name.mid(start);
}

} // namespace

using toolwindow::label;
using toolwindow::placed;

WindowMTI::WindowMTI() : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowMTI"));
    setWindowTitle(QStringLiteral("Export to images"));
    setFixedSize(582, 172);
    setAttribute(Qt::WA_DeleteOnClose);
    StaticText212 = label(this, "StaticText212", QStringLiteral("Image Format"), {27, 19, 174, 20}, Qt::AlignRight);
    StaticText2121
        = label(this, "StaticText2121", QStringLiteral("Image Resolution"), {27, 49, 174, 20}, Qt::AlignRight);
    StaticText21211 = label(this, "StaticText21211", QStringLiteral("Time Frame"), {42, 81, 159, 20}, Qt::AlignRight);
    imageFormat = placed(new PopupMenu(this), "imageFormat", {213, 16, 134, 20});
    imageFormat->addRows(mti::FormatRows());
    imageFormat->setSelectedRowIndex(0);
    imageResolution = placed(new PopupMenu(this), "imageResolution", {213, 47, 134, 20});
    imageResolution->addRows({QStringLiteral("Original"), QStringLiteral("240x160"), QStringLiteral("320x240"),
                              QStringLiteral("480x272"), QStringLiteral("640x480"), QStringLiteral("720x480"),
                              QStringLiteral("852x480"), QStringLiteral("1280x720"), QStringLiteral("1920x1080")});
    imageResolution->setSelectedRowIndex(0);
    imageFrames = placed(new PopupMenu(this), "imageFrames", {213, 80, 134, 20});
    imageFrames->addRows({QStringLiteral("Every Frame"), QStringLiteral("x Frames"), QStringLiteral("Every x Seconds")});
    imageFrames->setSelectedRowIndex(0);
    imageStartButton
        = placed(new PushButton(QStringLiteral("Extract"), this), "imageStartButton", {449, 126, 113, 26});
    imageStartButton->setDefault(true);
    imageStartButton1
        = placed(new PushButton(QStringLiteral("Close"), this), "imageStartButton1", {342, 126, 95, 26});
    imagesWidth = placed(new TextField(this), "imagesWidth", {367, 47, 64, 25});
    imagesHeight = placed(new TextField(this), "imagesHeight", {443, 46, 60, 25});
    imagesFramesSecs = placed(new TextField(this), "imagesFramesSecs", {367, 80, 64, 25});
    MTIProgressBar = placed(new QProgressBar(this), "MTIProgressBar", {20, 126, 298, 20});
    MTIProgressBar->setRange(0, 100);
    MTIProgressBar->setValue(0);
    MTIProgressBar->setTextVisible(false);
    MTIProgressBar->hide();

    setTabOrder(imageFormat, imageResolution);
    setTabOrder(imageResolution, imageFrames);
    setTabOrder(imageFrames, imageStartButton);
    setTabOrder(imageStartButton, imageStartButton1);
    setTabOrder(imageStartButton1, imagesWidth);
    setTabOrder(imagesWidth, imagesHeight);
    setTabOrder(imagesHeight, imagesFramesSecs);

    connect(imageResolution, &PopupMenu::changed, this, &WindowMTI::imageResolution_Change);
    connect(imageStartButton, &PushButton::clicked, this, &WindowMTI::imageStartButton_Action);
    connect(imageStartButton1, &PushButton::clicked, this, &WindowMTI::imageStartButton1_Action);
    for (TextField* field : {imagesWidth, imagesHeight, imagesFramesSecs})
        field->installEventFilter(this);

    ApplySecondaryWindowBackground(this);
}

bool WindowMTI::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (TextField* field : {imagesWidth, imagesHeight, imagesFramesSecs}) {
            if (watched == field)
                correctNumberField(field);
        }
    }
    return SingleWindow::eventFilter(watched, event);
}

void WindowMTI::imageResolution_Change()
{
    const int row = imageResolution->selectedRowIndex();
    if (row == 0) {
        imagesWidth->setEnabled(false);
        imagesHeight->setEnabled(false);
        imagesWidth->setText(QString());
        imagesHeight->setText(QString());
    } else if (row > 0) {
        const QStringList size = imageResolution->selectedText().split(QLatin1Char('x'));
        imagesWidth->setText(size.value(0));
        imagesHeight->setText(size.value(1));
        imagesWidth->setEnabled(true);
        imagesHeight->setEnabled(true);
    }
}

void WindowMTI::correctNumberField(TextField* field)
{
    if (field->text().isEmpty())
        field->setText(QStringLiteral("1"));
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(field->text());
    if ((m.hasMatch() ? m.captured(1).toDouble() : 0) < 1)
        field->setText(QStringLiteral("1"));
}

mti::Choices WindowMTI::choices() const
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

void WindowMTI::showRunning(bool running)
{
    MTIProgressBar->setVisible(running);
    imageStartButton1->setVisible(!running);
    imageStartButton->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Extract"));
}

void WindowMTI::imageStartButton_Action()
{
    if (const auto job = m_job.lock(); job && job->isRunning()) {
        job->requestStop();
        return;
    }
    if (BatchItems.isEmpty() || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    QString error;
    if (!StartMTI(SelectedBatchIndex, choices(), &error)) {
        ShowMessage(QStringLiteral("The images could not be made."), error, this);
        return;
    }
    const auto job = BatchItems.at(SelectedBatchIndex)->MTIEngine;
    m_job = job;
    connect(job.get(), &MTIMainEngine::progress, this, [this](Integer maximum, double value) {
        MTIProgressBar->setMaximum(int(qMax<Integer>(maximum, 1)));
        MTIProgressBar->setValue(int(value));
    });
    connect(job.get(), &MTIMainEngine::finished, this, [this](bool, bool stopped) {
        if (stopped)
            MTIProgressBar->setValue(0);
        showRunning(false);
        hide();
    });
    showRunning(true);
}

void WindowMTI::imageStartButton1_Action()
{
    close();
}

void WindowMTI::closeEvent(QCloseEvent* event)
{
    if (!imageStartButton1->isVisible()) {
        event->ignore();
        return;
    }
    event->accept();
}

void WindowMTI::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (imageStartButton1->isVisible())
            close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        imageStartButton->click();
        return;
    }
    SingleWindow::keyPressEvent(event);
}

WindowITM::WindowITM() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowITM"));
    setWindowTitle(QStringLiteral("Images to Movie"));
    resize(500, 300);
    FrameRate = new TextField(this);
    FrameRate->setGeometry(20, 20, 80, 22);
}

void WindowITM::initialise()
{
    const QString first = BatchItems.count() > 0 ? trailingDigits(BatchItems.at(0)->sourcePath) : QString();
    const QString last = BatchItems.count() > 1 ? trailingDigits(BatchItems.at(1)->sourcePath) : QString();
    CounterWidth = first.size();
    StartNumber = first.toLongLong();
    EndNumber = last.toLongLong();
    FrameRate->setText(QStringLiteral("25"));
    if (MainWindow* window = MainWindow::existing()) {
        window->BatchListBox->selectRow(0);
        window->ClickedRow = 0;
    }
    SelectedBatchIndex = 0;
}

} // namespace kestrova
