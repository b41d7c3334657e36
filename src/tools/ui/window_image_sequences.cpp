/*
 * Builds the two picture sequence windows and works out a sequence's numbering from the file names
 * of the first two batch items.
 */
#include "tools/ui/window_image_sequences.h"

#include "app/main_window_host.h"
#include "batch/module_state.h"

namespace kestrova {

namespace {

// The run of digits that ends a file's name (without its extension).
QString trailingDigits(const File& file)
{
    if (!file)
        return QString();
    const QString name = file->nameWithoutExtension();
    // Steps back from the end over digits: "img_0042" gives "0042", "shot7b" gives an empty text.
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return name.mid(start);
}

} // namespace

WindowMTI::WindowMTI() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowMTI"));
    setWindowTitle(QStringLiteral("Movie to Images"));
    resize(500, 300);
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
    // The width is taken from the text because the number loses its leading zeros: "0042" gives
    // width 4 and start 42. A missing item or a name without trailing digits leaves an empty text,
    // which counts as 0.
    CounterWidth = first.size();
    StartNumber = first.toLongLong();
    EndNumber = last.toLongLong();
    FrameRate->setText(QStringLiteral("25"));
    mainWindowHost().selectBatchRow(0);
    SelectedBatchIndex = 0;
}

} // namespace kestrova
