// The soft subtitle and hard-burn pages: each control stores its value at
// once into the target subtitle record.

#include "ui/settings/window_settings.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrova {

namespace {

// A file type for the subtitle choosers, registered under its name so that
// the chooser's filter text can name it.
QString subtitleFilter(const QString& extensions)
{
    auto type = std::make_shared<FileType>();
    // The name and Mac type stay fixed, while the extension list is the part that differs between
    // the soft and the hard-burn chooser.
    type->setName(QStringLiteral("image/ass"));
    type->setMacType(QStringLiteral("ass"));
    // Splitting and joining again gives each extension its own dot: "ass;srt" becomes ".ass;.srt".
    // The caller passes the extensions bare, since one that already had a dot would end up with
    // two.
    QStringList dotted;
    for (const QString& extension : extensions.split(QLatin1Char(';')))
        dotted << QLatin1Char('.') + extension;
    type->setExtensions(dotted.join(QLatin1Char(';')));
    return type->toName();
}

// The file chosen in an open-file dialog that starts in the Documents
// folder; empty when cancelled.
QString chooseSubtitleFile(QWidget* parent, const QString& title, const QString& extensions)
{
    // The dialog returns a list although one file is wanted, so the first entry is used. An empty
    // list becomes an empty string, which both callers test before they change anything.
    const QStringList chosen =
        chooseFilesToOpen(parent, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), title,
                          subtitleFilter(extensions), false);
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

// ---------------------------------------------------------------- soft subtitle

void WindowSettings::Convert_SubtitleStreams_Change()
{
    // Rows below 1 leave the radio button alone, but the row is handed on for storing in either
    // case. With row 2 chosen while the button is off, the button is switched on first and 2 then
    // goes to StreamCopy; with row 0 just the store is left.
    const qint64 row = Convert_SubtitleStreams->selectedRowIndex();
    // A source stream chosen is the embedded stream's choice, also while a
    // loader fills the page (it sets the radio buttons afterwards).
    if (row >= 1 && !Convert_SubtitleCopyEmbendedSubtitleFile->value())
        Convert_SubtitleCopyEmbendedSubtitleFile->setValue(true);
    storeField(subtitle(), &SubtitleObject::StreamCopy, row);
}

// The checks come before the first write, so a cancelled dialog or a file refused for its
// container leaves the record, the text field and the radio button as they were.
void WindowSettings::SetSoftSubtitleButton_Action()
{
    const QString path = chooseSubtitleFile(this, QStringLiteral("Select an .ass, .srt, .sub, .idx or .mks file."),
                                            QStringLiteral("ass;srt;mks;sub;idx"));
    if (path.isEmpty())
        return;
    // Without an item there is no container to compare, and the test is skipped. For a container
    // name holding "VOB" in upper or lower case, "film.SUB" passes, while "film.srt" brings up the
    // message and ends the method.
    const BatchItemPtr item = m_subtitle.item();
    if (item && item->EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)
        && !path.right(4).endsWith(QLatin1String(".sub"), Qt::CaseInsensitive)) {
        showMessageBox(QStringLiteral("FFmpeg does not support adding text based soft subtitles for VOB containers."),
                       QStringLiteral("Please use hardburn subtitles instead."), this);
        return;
    }
    // The file goes into the record before the radio button is switched, so whatever reacts to the
    // button already finds the new file there.
    if (const auto record = subtitle())
        record->ExternalSoftSubtitleFile = makeFile(path);
    // Native separators are for display; the record's file was made from the path as the dialog
    // gave it. The two source flags are not written here but in
    // Convert_SubtitleAddExternalSubtitleFile_Action.
    Convert_SubtitleExternalFile->setText(QDir::toNativeSeparators(path));
    Convert_SubtitleAddExternalSubtitleFile->setValue(true);
}

void WindowSettings::Convert_SubtitleExternalFile_TextChange()
{
    // The field only shows the chosen file; the record keeps the file itself.
}

// This button and the external file button share two flags. The one being switched on writes both,
// so one flag is true and the other false afterwards; the one going off returns early and cannot
// undo that. While LoadingSettings is raised nothing is written, so filling the page leaves the
// record's flags alone.
void WindowSettings::Convert_SubtitleCopyEmbendedSubtitleFile_Action()
{
    if (LoadingSettings || !Convert_SubtitleCopyEmbendedSubtitleFile->value())
        return;
    if (const auto record = subtitle()) {
        record->SoftUseExternalFile = false;
        record->SoftCopyEmbededSubtitleStream = true;
    }
}

// The counterpart of the embedded button, with the two flags the other way round. StreamCopy is
// not touched, so the stream row chosen earlier is still in the record if the user switches back.
void WindowSettings::Convert_SubtitleAddExternalSubtitleFile_Action()
{
    if (LoadingSettings || !Convert_SubtitleAddExternalSubtitleFile->value())
        return;
    if (const auto record = subtitle()) {
        record->SoftUseExternalFile = true;
        record->SoftCopyEmbededSubtitleStream = false;
    }
}

void WindowSettings::Convert_SubtitleFixDuration_Action()
{
    storeField(subtitle(), &SubtitleObject::FixDuration, Convert_SubtitleFixDuration->value());
}

// The wording of the selected row is stored, not its index. Rows can therefore change places
// without harm, but renaming one changes what ends up in the record.
void WindowSettings::Convert_SubtitleExternalCharsetEncoding_Change()
{
    storeField(subtitle(), &SubtitleObject::ExternalSubtitleCharEncoding,
               Convert_SubtitleExternalCharsetEncoding->selectedText());
}

// The offset is passed on as typed, as text and without a range or number check, so code that
// reads it has to cope with an empty or half-typed value.
void WindowSettings::Convert_Subtitleitoffset_TextChange()
{
    storeField(subtitle(), &SubtitleObject::SubtitleOffset, Convert_Subtitleitoffset->text());
}

void WindowSettings::Convert_SubtitleMetaDataName_TextChange()
{
    storeField(subtitle(), &SubtitleObject::StreamName, Convert_SubtitleMetaDataName->text());
}

void WindowSettings::Convert_SubtitleLanguage_Change()
{
    storeField(subtitle(), &SubtitleObject::StreamLangauge, Convert_SubtitleLanguage->selectedText());
}

void WindowSettings::Convert_SubtitleSetAsDefault_Action()
{
    storeField(subtitle(), &SubtitleObject::setasdefault, Convert_SubtitleSetAsDefault->value());
}

// Independent of the default flag: neither handler changes the other's field, so a stream can be
// marked as both.
void WindowSettings::Convert_SubtitleSetAsForced_Action()
{
    storeField(subtitle(), &SubtitleObject::setasforced, Convert_SubtitleSetAsForced->value());
}

void WindowSettings::Convert_SubtitleForcedOnly_Action()
{
    storeField(subtitle(), &SubtitleObject::ForcedSubsOnly, Convert_SubtitleForcedOnly->value());
}

// ---------------------------------------------------------------- hard-burn subtitle

void WindowSettings::Convert_HardburningUseExternalFile_Action()
{
    if (LoadingSettings || !Convert_HardburningUseExternalFile->value())
        return;
    if (const auto record = subtitle()) {
        record->HardburningUseEmbededStream = false;
        record->HardburningUseExternalFile = true;
    }
}

void WindowSettings::Convert_HardburningUseEmbedded_Action()
{
    if (LoadingSettings || !Convert_HardburningUseEmbedded->value())
        return;
    if (const auto record = subtitle()) {
        record->HardburningUseEmbededStream = true;
        record->HardburningUseExternalFile = false;
    }
}

// Stores the file without choosing it as the source: unlike the soft subtitle chooser, this one
// leaves the radio buttons and their flags alone. It also offers just .ass and .srt and makes no
// container check.
void WindowSettings::SetHardburnSubtitleButton_Action()
{
    const QString path =
        chooseSubtitleFile(this, QStringLiteral("Select an .ass or .srt file."), QStringLiteral("ass;srt"));
    if (path.isEmpty())
        return;
    if (const auto record = subtitle())
        record->ExternalHardburningSubtitleFile = makeFile(path);
    Convert_HardburningSubtitleExternalFile->setText(QDir::toNativeSeparators(path));
}

void WindowSettings::Convert_SubtitleCharsetEncoding_Change()
{
    storeField(subtitle(), &SubtitleObject::CharsetEncoding, Convert_SubtitleCharsetEncoding->selectedText());
}

// The field receives the row's index, so the order of the rows in this menu is part of the stored
// value's meaning.
void WindowSettings::Convert_HardburningSubtitleStream_Change()
{
    storeField(subtitle(), &SubtitleObject::StreamHardBurnStreamID,
               qint64(Convert_HardburningSubtitleStream->selectedRowIndex()));
}

void WindowSettings::Convert_HardburningScaler_Action()
{
    storeField(subtitle(), &SubtitleObject::HardburningScaler, Convert_HardburningScaler->value());
}

// The font, size, colour, background and alignment handlers do not look at this flag, so their
// values can be set and kept while it is off.
void WindowSettings::Convert_HardburningForceStyle_Action()
{
    storeField(subtitle(), &SubtitleObject::HardburnForceStyle, Convert_HardburningForceStyle->value());
}

void WindowSettings::Convert_HardburningFont_Change()
{
    storeField(subtitle(), &SubtitleObject::HardburnForceFont, Convert_HardburningFont->selectedText());
}

// The size is kept as the row's text, not as a number.
void WindowSettings::Convert_HardburningFontSize_Change()
{
    storeField(subtitle(), &SubtitleObject::HardburnForceSize, Convert_HardburningFontSize->selectedText());
}

// Shared by the font and outline colours; the member pointer says which field of the record
// receives the result. The swatch is set first and then read back, so record and swatch agree.
// After a cancel the old colour is simply stored again.
void WindowSettings::pickColor(ColorSwatch* swatch, const QString& prompt, Color SubtitleObject::*field)
{
    // Cancelling the picker gives back the colour it started at.
    swatch->setFillColor(dialogs().chooseColor(this, prompt, swatch->fillColor()));
    // Red, green and blue are carried over and alpha is dropped; transparency has its own slider
    // and its own field, HardburnForceTransparency.
    const QColor c = swatch->fillColor();
    storeField(subtitle(), field, Color::fromRgb(c.red(), c.green(), c.blue()));
}

void WindowSettings::Convert_HardburningFontColor_MouseUp()
{
    pickColor(Convert_HardburningFontColor, QStringLiteral("Choose a Font color"), &SubtitleObject::HardburnForceColor);
}

void WindowSettings::Convert_HardburningForceBackground_Action()
{
    storeField(subtitle(), &SubtitleObject::HardburningForceBackground, Convert_HardburningForceBackground->value());
}

void WindowSettings::Convert_HardburningOutlineColor_MouseUp()
{
    pickColor(Convert_HardburningOutlineColor, QStringLiteral("Choose Outline color"),
              &SubtitleObject::HardburnForceOutlineColor);
}

void WindowSettings::Convert_HardburningTransparency_valueChanged()
{
    storeField(subtitle(), &SubtitleObject::HardburnForceTransparency, Convert_HardburningTransparency->value());
}

void WindowSettings::Convert_HardburningAlignment_Change()
{
    storeField(subtitle(), &SubtitleObject::HardburnForceAlignment,
               qint64(Convert_HardburningAlignment->selectedRowIndex()));
}

} // namespace kestrova
