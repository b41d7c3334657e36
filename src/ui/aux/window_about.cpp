/*
 * Builds a small window of centred labels and makes one of them act as a link. The constructor
 * lays the labels out by hand and then fills in the version line; the window stays hidden until
 * showOverOwner places and shows it. The link is a plain label, so an event filter on it catches
 * the mouse release, which brings the WindowDiscl instance to the front.
 */
#include "ui/aux/window_about.h"

#include "app/fonts.h"
#include "controls/window_focus.h"
#include "platform/version.h"
#include "ui/aux/aux_window.h"
#include "ui/aux/window_discl.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace kestrova {

namespace {

// Point sizes of the design, in the pixels the fonts here are given in.
qreal points(qreal size)
{
    // A point is 1/72 inch, reckoned here at 96 pixels to the inch: 12 points give 16 pixels, 26
    // give about 34.67. The callers of systemFont round the result, so 16 points (21.33) become
    // 21.
    return size * 96.0 / 72.0;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, int left, int top,
                  int width, int height)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setFont(font);
    label->setGeometry(left, top, width, height);
    aux::setDesignTextColour(label, Qt::black);
    return label;
}

} // namespace

WindowAbout::WindowAbout()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowAbout"), QStringLiteral("About"), true);
    // The labels sit at fixed coordinates with no layout to move them, so the window keeps one
    // size.
    setFixedSize(DesignWidth, DesignHeight);

    TitleLabel = makeLabel(this, "TitleLabel", QStringLiteral("Kestrova"),
                           designFont(QStringLiteral("Corbel Light"), points(26)), 8, 0, 422, 54);
    CreditsLabel = makeLabel(this, "CreditsLabel", QString(), aux::systemFont(qRound(points(12))), 8, 71, 422, 43);
    // A child of CreditsLabel, so its position counts from that label's corner: 0, 0 here is 8, 71
    // in the window.
    AuthorLabel = makeLabel(CreditsLabel, "AuthorLabel", QStringLiteral("Written by Quillmar"),
                            aux::systemFont(qRound(points(16))), 0, 0, 422, 30);
    VersionLabel = makeLabel(this, "VersionLabel", QString(), aux::systemFont(qRound(points(13))), 8, 52, 422, 20);
    TrademarkLabel = makeLabel(this, "TrademarkLabel", QStringLiteral("FFmpeg is a trademark of Fabrice Bellard"),
                               aux::systemFont(qRound(points(11))), 8, 110, 422, 24);
    DisclaimerLabel = makeLabel(this, "DisclaimerLabel", QStringLiteral("Disclaimer"), QFont(), 88, 142, 259, 20);
    aux::setDesignTextColour(DisclaimerLabel, QColor(0, 0, 255), true);
    DisclaimerLabel->setCursor(Qt::PointingHandCursor);
    DisclaimerLabel->installEventFilter(this);
    VersionLabel_Open();
}

WindowAbout& WindowAbout::instance()
{
    return reach([] { return new WindowAbout; });
}

void WindowAbout::showOverOwner()
{
    if (!m_placed) {
        // Only the first call centres the window; a later one leaves it where the user has moved
        // it.
        aux::centreOver(this, aux::ownerWindow());
        m_placed = true;
    }
    showInFront(*this);
}

void WindowAbout::VersionLabel_Open()
{
    VersionLabel->setText(QStringLiteral("Version ") + QString::fromLatin1(version::ShortVersion)
                          + QStringLiteral(" (64bit)"));
}

void WindowAbout::DisclaimerLabel_MouseUp()
{
    showInFront(WindowDiscl::instance());
}

bool WindowAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The link takes the press, so that its release comes back to it
    // wherever the pointer is then.
    if (watched == DisclaimerLabel) {
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            DisclaimerLabel_MouseUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrova
