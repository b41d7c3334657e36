// The logic of the pages: the MPEG-TS placeholders and PID ranges, the
// OP-Atom check, colours from the source, the GOP switch and placeholders,
// time codes, ProRes couplings, the pixel formats the pages choose, the
// segment switch, the hardware encoder families and the DASH page.

#include "advanced_fixture.h"

#include "batch/flag_scope.h"
#include "controls/canvas.h"
#include "rules/rule_controls.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"
#include "ui/settings/settings_rules_host.h"

using namespace kestrova;
using namespace kestrova::test;

// Two kinds of check are pinned here: one that runs on every text change and one that waits until
// the field loses the focus. In both cases the field's text and the item's record must end up
// equal.
TEST_F(AdvancedWindowTest, MpegTsFieldsKeepTheirRangesAndPlaceholders)
{
    // The load has finished and lowered LoadingSettings by the time loaded() returns, so the
    // control changes below count as the user's and are written to the item's record.
    WindowAdvancedSettings& w = loaded();
    // The PMT's first PID: above 7936 it turns "-" at once.
    for (auto [typed, shown] : {std::pair{"7936", "7936"}, {"7937", "-"}, {"5", "5"}, {"15", "15"}}) {
        // No loseFocus follows, because this field's check runs within the text change itself.
        // With 7937, both the field and the record hold "-" as soon as setText returns, and the
        // next round can type over it.
        w.VideoMpegTSPMTStart->setText(QString::fromLatin1(typed));
        EXPECT_EQ(w.VideoMpegTSPMTStart->text(), QString::fromLatin1(shown)) << typed;
        EXPECT_EQ(advanced().EncodeOption_MpegTSPMTStart, QString::fromLatin1(shown)) << typed;
    }
    // The streams' first PID keeps what is typed and is checked when the
    // field is left: 256 to 3840, or one or two digits.
    for (auto [typed, left] :
         {std::pair{"255", "-"}, {"99", "99"}, {"256", "256"}, {"3840", "3840"}, {"3841", "-"}, {"", "-"}}) {
        w.VideoMpegTSStart_pid->setText(QString::fromLatin1(typed));
        // Before the focus leaves, the record holds even a text that will be refused, such as
        // "255" or the empty one. Refusing it earlier would make "256" impossible to type, since
        // its beginnings are not all valid.
        EXPECT_EQ(advanced().EncodeOption_MpegTSStart_pid, QString::fromLatin1(typed));
        loseFocus(w.VideoMpegTSStart_pid);
        // Three digits below 256 are refused while two digits pass: "255" becomes "-", but "99"
        // stays. Both ends of the range, 256 and 3840, are allowed.
        EXPECT_EQ(w.VideoMpegTSStart_pid->text(), QString::fromLatin1(left)) << typed;
        EXPECT_EQ(advanced().EncodeOption_MpegTSStart_pid, QString::fromLatin1(left)) << typed;
    }
    // An emptied field shows "-" once left; the item holds the empty text
    // until then.
    w.VideoMpegTSPayloadSize->setText(QString());
    EXPECT_EQ(advanced().EncodeOption_MpegTSPayloadSize, QString());
    loseFocus(w.VideoMpegTSPayloadSize);
    EXPECT_EQ(advanced().EncodeOption_MpegTSPayloadSize, QStringLiteral("-"));
    // Only digits can be typed, up to the field's length.
    int at = 0;
    QString text = QStringLiteral("12345");
    // The validator judges only the characters and their number, not the PID range: "12345" is
    // acceptable here although it is above 7936. The range is the text handler's job.
    // QValidator::validate takes the text and the position by reference, so both need variables.
    EXPECT_EQ(w.VideoMpegTSPMTStart->validator()->validate(text, at), QValidator::Acceptable);
    text = QStringLiteral("123456");
    EXPECT_EQ(w.VideoMpegTSPMTStart->validator()->validate(text, at), QValidator::Invalid);
    text = QStringLiteral("12a");
    EXPECT_EQ(w.Videompegtsmuxrate->validator()->validate(text, at), QValidator::Invalid);
}

TEST_F(AdvancedWindowTest, OpAtomTakesOnlyAnItemWithOneStream)
{
    WindowAdvancedSettings& w = loaded();
    // Without an audio stream the item would already be down to one stream, and the refusal below
    // would not be exercised.
    ASSERT_FALSE(item->EncodeAudioStreamsObjects.empty());
    w.VideoDNXHDopatom->setValue(true);
    // The fake dialog records the message instead of waiting for a person. The handler then takes
    // the tick back, so neither the switch nor the record may stay on.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("More then one stream found to encode.\n\nThere must be exactly one "
                                         "stream for MXF OP-Atom.")});
    EXPECT_FALSE(w.VideoDNXHDopatom->value());
    EXPECT_FALSE(advanced().EncodeOption_DNXHDOPAtom);

    // With the audio streams gone, the same tick is accepted. The message list is never cleared
    // within a test, so a count that is still 1 shows that no second message appeared.
    item->EncodeAudioStreamsObjects.clear();
    w.VideoDNXHDopatom->setValue(true);
    EXPECT_TRUE(advanced().EncodeOption_DNXHDOPAtom);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(AdvancedWindowTest, ColoursFromTheSourceChooseTheirRows)
{
    WindowAdvancedSettings& w = loaded();
    // The source's texts are changed after the load, so the rows checked below can only come from
    // ticking the switch, which reads the item at that moment.
    item->VideoColorRange = QStringLiteral("Limited");
    item->VideoMatrixCoefficients = QStringLiteral("BT.2020 non-constant");
    item->VideoColorPrimaries = QStringLiteral("BT.2020");
    item->VideoTransferCharacteristics = QStringLiteral("PQ");
    w.Convert_VideoUseColorsFromSource->setValue(true);
    EXPECT_EQ(advanced().EncodeOption_ColorRange, 1);
    // "BT.2020 non-constant" contains the word "constant", yet it must give row 4, while "BT.2020
    // constant" in the cases below gives row 5. A change to how these texts are matched has to
    // keep the two apart.
    EXPECT_EQ(advanced().EncodeOption_ColorSpace, 4);
    EXPECT_EQ(advanced().EncodeOption_ColorPrimaries, 7);
    EXPECT_EQ(advanced().EncodeOption_ColorTransfert, 14);
    EXPECT_EQ(w.VideoColorSpace->selectedText(), QStringLiteral("BT.2020 NCL"));
    EXPECT_TRUE(advanced().EncodeOption_ColorUseSource);

    // The source's range, matrix, primaries and transfer texts, and the
    // rows they choose (-1: the popup is left on its row 0).
    const struct {
        // The texts and the rows share one order: range, matrix, primaries, transfer. In the third
        // case "Limited and Full" names both ranges and gives row 1, so Limited wins. In the last
        // case "BT.601" chooses no row as a transfer, although it gives row 6 as a matrix.
        const char* texts[4];
        qint64 rows[4];
    } cases[] = {
        {{"full", "BT.601", "BT.601 NTSC", "HLG"}, {2, 6, 4, 16}},
        {{"", "BT.2020 constant", "BT.601 PAL", "ARIB-STD-B67"}, {-1, 5, 3, 16}},
        {{"Limited and Full", "", "", "xvYCC"}, {1, -1, -1, 12}},
        {{"", "", "", "BT.601"}, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        // Unticking first makes the later tick a real change. The rows go back to 0 so that one
        // left by the previous case cannot pass for a choice of this one.
        w.Convert_VideoUseColorsFromSource->setValue(false);
        w.VideoColorRange->setSelectedRowIndex(0);
        w.VideoColorSpace->setSelectedRowIndex(0);
        w.VideoColorPrimaries->setSelectedRowIndex(0);
        w.VideoColorTransfert->setSelectedRowIndex(0);
        item->VideoColorRange = QString::fromLatin1(c.texts[0]);
        item->VideoMatrixCoefficients = QString::fromLatin1(c.texts[1]);
        item->VideoColorPrimaries = QString::fromLatin1(c.texts[2]);
        item->VideoTransferCharacteristics = QString::fromLatin1(c.texts[3]);
        w.Convert_VideoUseColorsFromSource->setValue(true);
        // The record is read rather than the popups, which also proves that the chosen rows were
        // stored. The array follows the order of the case's rows, so one index serves both.
        const qint64 stored[] = {advanced().EncodeOption_ColorRange, advanced().EncodeOption_ColorSpace,
                                 advanced().EncodeOption_ColorPrimaries, advanced().EncodeOption_ColorTransfert};
        // A -1 is compared as 0, the row set before the tick. For the second case the stored rows
        // must therefore be 0, 5, 3 and 16.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored[i], c.rows[i] < 0 ? 0 : c.rows[i]) << c.texts[i];
    }
    // Unticking keeps the rows.
    w.Convert_VideoUseColorsFromSource->setValue(false);
    EXPECT_FALSE(advanced().EncodeOption_ColorUseSource);
    // The 0 comes from the last case, whose transfer text chose no row.
    EXPECT_EQ(advanced().EncodeOption_ColorTransfert, 0);
}

TEST_F(AdvancedWindowTest, GopSwitchPlaceholdersAndTimeCodes)
{
    WindowAdvancedSettings& w = loaded();
    // The switch trades one control for the other: with the automatic GOP on, the size and its
    // label are disabled and the multiplier is enabled. Unticking has to undo both halves.
    w.Convert_AdvancedGOPAutoSet->setValue(true);
    EXPECT_FALSE(w.VideoGOPSize->isEnabled());
    EXPECT_FALSE(w.GOPSizeLabel->isEnabled());
    EXPECT_TRUE(w.Convert_AdvancedGOPAutoMultiplier->isEnabled());
    EXPECT_TRUE(w.AutoGOPMultiplierLabel->isEnabled());
    w.Convert_AdvancedGOPAutoSet->setValue(false);
    EXPECT_TRUE(w.VideoGOPSize->isEnabled());
    EXPECT_FALSE(w.Convert_AdvancedGOPAutoMultiplier->isEnabled());

    // The empty text is stored as it stands while the field has the focus, and only leaving the
    // field turns it into "Auto", in the field and in the record. A number such as the 120 below
    // survives the focus change.
    w.VideoGOPSize->setText(QString());
    EXPECT_EQ(advanced().EncodeOption_GOPSize, QString());
    loseFocus(w.VideoGOPSize);
    EXPECT_EQ(w.VideoGOPSize->text(), QStringLiteral("Auto"));
    EXPECT_EQ(advanced().EncodeOption_GOPSize, QStringLiteral("Auto"));
    w.VideoRCLookAhead->setText(QStringLiteral("120"));
    loseFocus(w.VideoRCLookAhead);
    EXPECT_EQ(advanced().EncodeOption_RCLookAhead, QStringLiteral("120"));

    // This time code is typed only to be overwritten: choosing a type by hand replaces it with a
    // fixed start. Row 1 writes a semicolon before the frames, the usual mark of drop-frame time
    // code, and row 0 writes a colon. Within a load the item's own time code is kept instead, as
    // the loader test shows with row 2.
    w.VideoTimeCodeStart->setText(QStringLiteral("01:02:03:04"));
    w.VideoTimecodeType->setSelectedRowIndex(1);
    EXPECT_EQ(advanced().EncodeOption_TimecodeType, 1);
    EXPECT_EQ(advanced().EncodeOption_TimeCodeStart, QStringLiteral("09:57:00;00"));
    w.VideoTimecodeType->setSelectedRowIndex(0);
    EXPECT_EQ(advanced().EncodeOption_TimeCodeStart, QStringLiteral("09:57:00:00"));
}

TEST_F(AdvancedWindowTest, ProResCouplingsAndTheVendorPlaceholder)
{
    WindowAdvancedSettings& w = loaded();
    // Starting from encoder row 2 makes the coupling visible: profile row 5 has to move the
    // encoder to row 1, in the popup and in the record.
    w.VideoProresEncoder->setSelectedRowIndex(2);
    w.VideoProresProfile->setSelectedRowIndex(5);
    EXPECT_EQ(w.VideoProresEncoder->selectedText(), QStringLiteral("Prores_Orvisk"));
    EXPECT_EQ(advanced().EncodeOption_ProresEncoder, 1);
    EXPECT_EQ(advanced().EncodeOption_ProresProfile, 5);
    // The coupling works in one direction only. Going back to profile row 4 does not restore the
    // encoder row 2 chosen earlier.
    w.VideoProresProfile->setSelectedRowIndex(4);
    EXPECT_EQ(advanced().EncodeOption_ProresEncoder, 1);

    w.VideoProresVendor->setText(QStringLiteral("apl0"));
    EXPECT_EQ(advanced().EncodeOption_ProresVendor, QStringLiteral("apl0"));
    // Unlike the GOP size, the vendor field gets its placeholder within the text change, so no
    // loseFocus is needed before the check.
    w.VideoProresVendor->setText(QString());
    EXPECT_EQ(w.VideoProresVendor->text(), QStringLiteral("-"));
    EXPECT_EQ(advanced().EncodeOption_ProresVendor, QStringLiteral("-"));
}

TEST_F(AdvancedWindowTest, PagesChooseTheVideoWindowsPixelFormat)
{
    WindowAdvancedSettings& w = loaded();
    struct Case {
        // The action captures the window by reference and runs only when the loop calls it, so
        // building the table changes nothing.
        std::function<void()> act;
        const char* format;
    };
    // The order matters: each format differs from the one before it, so an action that did nothing
    // would leave the previous format in the record and fail. That is also why the alpha switch is
    // turned on before it is turned off.
    const Case cases[] = {
        {[&] { w.VideoDNxHRProfile->setSelectedRowIndex(3); }, "YUV422p10le"},
        {[&] { w.VideoDNxHRProfile->setSelectedRowIndex(4); }, "YUV444p10le"},
        {[&] { w.VideoVP8AlphaMode->setValue(true); }, "YUVA420p"},
        {[&] { w.VideoVP8AlphaMode->setValue(false); }, "YUV420p"},
        {[&] { w.X264Panel->Videox264Profile->setSelectedRowIndex(5); }, "YUV422p"},
        {[&] { w.X264Panel->Videox264Profile->setSelectedRowIndex(6); }, "YUV444p"},
        {[&] { w.X265Panel->Videox265Profile->setSelectedRowIndex(7); }, "YUV420p10le"},
        {[&] { w.X265Panel->Videox265Profile->setSelectedRowIndex(13); }, "YUV420p12le"},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(video().PixelFormat, QString::fromLatin1(c.format)) << c.format;
    }
    // Other rows leave the pixel format alone.
    w.VideoDNxHRProfile->setSelectedRowIndex(1);
    // The format expected next is the one the last case stored, which shows that neither of these
    // two rows wrote anything.
    w.X264Panel->Videox264Profile->setSelectedRowIndex(4);
    EXPECT_EQ(video().PixelFormat, QStringLiteral("YUV420p12le"));

    // The x265 profile rows and their pixel-format rows (also no row).
    PopupMenuAdv& formats = *WindowVideoSettings::instance().Convert_VideoPixFormat;
    // The index is the profile row and the value is the row of the video window's format popup.
    // Profile row 7 gives format row 4, for example, and row 13 gives 33. The 19 entries cover
    // profile rows 0 to 18.
    const int expected[] = {3, 3, 3, 3, 8, 8, 8, 4, 4, 6, 6, 9, 9, 33, 33, 35, 35, 37, 37};
    for (int profile = -1; profile < 19; ++profile) {
        // Row 0 occurs nowhere among the expected rows, so a profile that chose nothing would be
        // caught instead of passing on the row left by the previous one.
        formats.setSelectedRowIndex(0);
        w.X265Panel->Videox265Profile->setSelectedRowIndex(profile);
        // For profile -1, no selection, std::max turns the index into 0. The expected format row
        // is then 3, the same as for profile row 0, and the array is not read before its start.
        EXPECT_EQ(formats.selectedRowIndex(), expected[std::max(profile, 0)]) << profile;
    }
    // A load changes no other window: neither the popup nor the records.
    w.X265Panel->Videox265Profile->setSelectedRowIndex(0);
    // Both the record's text and the popup's text are kept, because a handler could change either
    // one alone.
    const QString stored = video().PixelFormat;
    const QString shown = formats.selectedText();
    LoadingSettings = true;
    // Outside a load, profile row 17 would choose format row 37. With the flag raised, the handler
    // must leave the other window alone and must not store the profile either, so the record still
    // holds row 0 at the end.
    w.X265Panel->Videox265Profile->setSelectedRowIndex(17);
    LoadingSettings = false;
    EXPECT_EQ(formats.selectedText(), shown);
    EXPECT_EQ(video().PixelFormat, stored);
    EXPECT_EQ(advanced().EncodeOption_265Profile, 0);
}

TEST_F(AdvancedWindowTest, SegmentSwitchAndHardwareFamilies)
{
    WindowAdvancedSettings& w = loaded();
    w.Convert_SegmentTime->setText(QStringLiteral("30"));
    EXPECT_EQ(advanced().EncodeOption_SegmentTime, QStringLiteral("30"));
    // Turning segments on by hand replaces the 30 typed before with "2", in the field and in the
    // record.
    w.Convert_UseSegment->setValue(true);
    EXPECT_EQ(w.Convert_SegmentTime->text(), QStringLiteral("2"));
    EXPECT_EQ(advanced().EncodeOption_SegmentTime, QStringLiteral("2"));
    EXPECT_TRUE(advanced().EncodeOption_SegmentsUse);

    // Row 7 is chosen first so that the reset is visible: ticking the Intel encoder by hand moves
    // the depth to row 3 and stores it. A load keeps a stored 7, as the loader test checks.
    w.VideoHWAsyncDepth->setSelectedRowIndex(7);
    w.VideoHWIntelQEncoding->setValue(true);
    EXPECT_TRUE(w.VideoHWQSVPreset->isEnabled());
    EXPECT_TRUE(w.AsyncDepthLabel->isEnabled());
    EXPECT_EQ(w.VideoHWAsyncDepth->selectedRowIndex(), 3);
    EXPECT_EQ(advanced().EncodeOption_HWAsyncDepth, 3);
    EXPECT_TRUE(advanced().EncodeOption_HWEncodingQuickIntel);

    // The families exclude one another. Ticking one clears the flag of the previous one in the
    // record, so at most one of the three is set.
    w.VideoHWNVEncEncoding->setValue(true);
    EXPECT_TRUE(advanced().EncodeOption_HWEncodingNVEnc);
    EXPECT_FALSE(advanced().EncodeOption_HWEncodingQuickIntel);
    EXPECT_TRUE(w.VideoHWNVENCTune->isEnabled());
    EXPECT_FALSE(w.VideoNoHW->value());

    w.VideoHWAMFEncoding->setValue(true);
    EXPECT_TRUE(w.VideoHWAMFUsage->isEnabled());
    EXPECT_FALSE(w.AMFUsageLabel->isEnabled());
    EXPECT_TRUE(advanced().EncodeOption_HWEncodingAMF);
    EXPECT_FALSE(advanced().EncodeOption_HWEncodingNVEnc);

    w.VideoNoHW->setValue(true);
    EXPECT_FALSE(w.VideoHWIntelQEncoding->value() || w.VideoHWNVEncEncoding->value() || w.VideoHWAMFEncoding->value());
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one from the different control classes.
    for (QWidget* control : {static_cast<QWidget*>(w.VideoHWAsyncDepth), static_cast<QWidget*>(w.VideoHWTier),
                             static_cast<QWidget*>(w.VideoHWNVENCProfile), static_cast<QWidget*>(w.VideoHWAMFTier),
                             static_cast<QWidget*>(w.NVENCProfileLabel)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // "No hardware encoder" has no field of its own in the record. It is stored as all three
    // family flags being false.
    EXPECT_FALSE(advanced().EncodeOption_HWEncodingAMF || advanced().EncodeOption_HWEncodingNVEnc
                 || advanced().EncodeOption_HWEncodingQuickIntel);
    // The decoding switches do not belong to the encoder families and stay usable.
    EXPECT_TRUE(w.VideoHWDecodingDXVA2->isEnabled());
}

TEST_F(AdvancedWindowTest, DashSwitchPreparesTheItemAndTheListEditsTheRepresentations)
{
    WindowAdvancedSettings& w = loaded();
    // A constant quality is set first so that the -1 checked below can only come from the DASH
    // switch, which turns it off.
    video().CRF = 23;
    w.VideoDashEnable->setValue(true);
    DashList& list = *w.Convert_DashListbox;
    ASSERT_EQ(list.rowCount(), 4);
    const char* const expected[4][3] = {
        {"1", "1280x720", "1500k"}, {"2", "640x360", "750k"}, {"3", "320x180", "500k"}, {"4", "160x90", "250k"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list.cellText(row, column), QString::fromLatin1(expected[row][column]));
    EXPECT_EQ(video().CRF, -1);
    // The GOP length is stored twice, as a text in one field and as a number in the other. During
    // a load the window shows 150 while the record keeps its own GOP size; ticking by hand writes
    // both fields.
    EXPECT_EQ(advanced().EncodeOption_GOPSize, QStringLiteral("150"));
    EXPECT_EQ(advanced().EncodeOption_KeyintMin, 150);
    EXPECT_TRUE(advanced().EncodeOption_CreateDash);
    for (QWidget* control : {static_cast<QWidget*>(w.VideoDashManifestFile), static_cast<QWidget*>(w.VideoDashMinTime),
                             static_cast<QWidget*>(w.DashMinTimeLabel), static_cast<QWidget*>(w.DashRemoveButton)})
        EXPECT_TRUE(control->isEnabled());
    // The list keeps one representation per row, in row order, and each later step checks both
    // sides so that they cannot drift apart.
    ASSERT_EQ(list.representations().size(), 4u);
    EXPECT_EQ(list.representations()[1].size, QStringLiteral("640x360"));

    // The add button: "5", a size with its blank, a bitrate that cannot be
    // edited.
    w.DashAddButton->onMouseUp(3, 3);
    ASSERT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.cellText(4, 0), QStringLiteral("5"));
    EXPECT_EQ(list.cellText(4, 1), QStringLiteral("1024x700 "));
    EXPECT_EQ(list.cellText(4, 2), QStringLiteral("512k"));
    // A row added by the button differs from a default one in its cells: the size may be edited,
    // the bitrate may not.
    EXPECT_TRUE(list.item(4, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(list.item(4, 2)->flags() & Qt::ItemIsEditable);
    ASSERT_EQ(list.representations().size(), 5u);
    EXPECT_EQ(list.representations()[4].size, QStringLiteral("1024x700 "));

    // Editing a cell edits the representation; removing the second row
    // keeps the others' numbers.
    list.setCellText(0, 2, QStringLiteral("2000k"));
    EXPECT_EQ(list.representations()[0].bitrate, QStringLiteral("2000k"));
    // The remove button acts on the selected row, so the selection has to come first. Of the
    // numbers 1 to 5, row index 1 holds "2"; once it is gone, "3" moves up to that index without
    // being renumbered.
    list.selectRow(1);
    w.DashRemoveButton->onMouseUp(3, 3);
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.cellText(1, 0), QStringLiteral("3"));
    EXPECT_EQ(list.representations().size(), 4u);
    EXPECT_EQ(list.representations()[1].size, QStringLiteral("320x180"));

    // Ticking again adds nothing; unticking disables the page and keeps the rows.
    w.VideoDashEnable->setValue(true);
    // The defaults are added only to an empty list. With four rows present, the count has to stay
    // at 4 rather than grow to 8.
    EXPECT_EQ(list.rowCount(), 4);
    w.VideoDashEnable->setValue(false);
    EXPECT_FALSE(w.VideoDashOneFile->isEnabled());
    EXPECT_FALSE(w.DashAddButton->isEnabled());
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_FALSE(advanced().EncodeOption_CreateDash);

    // An emptied list gets the defaults again, counted from 1.
    while (list.rowCount() > 0) {
        // Row 0 is selected anew in each round, as the rows move up after every removal.
        list.selectRow(0);
        w.DashRemoveButton->onMouseUp(3, 3);
    }
    EXPECT_TRUE(list.representations().empty());
    // The switch was left unticked above, so this is a real change and meets an empty list. The
    // numbering starts again at "1" even though the list had reached "5" before.
    w.VideoDashEnable->setValue(true);
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.cellText(0, 0), QStringLiteral("1"));
}

TEST_F(AdvancedWindowTest, FormatRulesReachTheWindowsAndPanelsControls)
{
    loaded();
    RulesHost& host = settingsWindowsRulesHost();
    // The host has to be given its item before any rule can set a control; the calls below go
    // through that target.
    ASSERT_TRUE(host.setTarget(item, 0));
    struct Case {
        RuleControl control;
        // The first function sets a control through the host and reports whether the host could do
        // it. The second reads the item's record, because a control that changed without its
        // handler storing the value would still be a failure.
        std::function<bool()> set;
        std::function<bool()> stored;
    };
    // The cases cover the window itself and the x264 and x265 panels, with popups, texts, switches
    // and sliders. The Qcompress slider counts in hundredths, so 29 has to be stored as exactly
    // 0.29.
    const Case cases[] = {
        {ctl::VideoBFrames, [&] { return host.selectRow(ctl::VideoBFrames, 18); },
         [&] { return advanced().EncodeOption_BFrames == 18; }},
        {ctl::VideoGOPSize, [&] { return host.setText(ctl::VideoGOPSize, QStringLiteral("150")); },
         [&] { return advanced().EncodeOption_GOPSize == QStringLiteral("150"); }},
        {ctl::Convert_AdvancedLoop, [&] { return host.setCheck(ctl::Convert_AdvancedLoop, true); },
         [&] { return advanced().EncodeOption_Loop; }},
        {ctl::Convert_AdvancedQcompress, [&] { return host.setValue(ctl::Convert_AdvancedQcompress, 29); },
         [&] { return advanced().EncodeOption_Qcompress == 0.29; }},
        {ctl::Convert_GIFLoops, [&] { return host.setText(ctl::Convert_GIFLoops, QStringLiteral("3")); },
         [&] { return advanced().EncodeOption_GIFLoops == QStringLiteral("3"); }},
        {ctl::VideoDirectPrediction, [&] { return host.selectRow(ctl::VideoDirectPrediction, 2); },
         [&] { return advanced().EncodeOption_DirectPrediction == 2; }},
        {ctl::Videox264ForceConstantFPS, [&] { return host.setCheck(ctl::Videox264ForceConstantFPS, true); },
         [&] { return advanced().EncodeOption_264ForceConstantFPS; }},
        {ctl::VideoX265ME, [&] { return host.selectRow(ctl::VideoX265ME, 3); },
         [&] { return advanced().EncodeOption_265ME == 3; }},
        {ctl::VideoX265EMRange, [&] { return host.setValue(ctl::VideoX265EMRange, 40); },
         [&] { return advanced().EncodeOption_265EMRange == 40; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set()) << c.control.name;
        EXPECT_TRUE(c.stored()) << c.control.name;
    }
    EXPECT_EQ(host.selectedRow(ctl::VideoX265ME), 3);
    // The host's selectedText also answers for a text field, not only for a popup.
    EXPECT_EQ(host.selectedText(ctl::Convert_GIFLoops), QStringLiteral("3"));
    EXPECT_TRUE(host.setEnabled(ctl::VideoDirectPrediction, false));
    EXPECT_FALSE(WindowAdvancedSettings::instance().X264Panel->VideoDirectPrediction->isEnabled());

    // A control the window does not have, or one asked of the wrong panel or
    // of the wrong kind, ends the rule.
    EXPECT_FALSE(host.setCheck(RuleControl{RuleWindow::Advanced, "NoSuchControl"}, true));
    EXPECT_FALSE(host.setEnabled(RuleControl{RuleWindow::AV1Panel, "NoSuchControl"}, false));
    // VideoX265ME exists and was set above, but on the x265 panel. The window named in the control
    // is part of the lookup, so asking the x264 panel for it fails.
    EXPECT_FALSE(host.selectRow(RuleControl{RuleWindow::X264Panel, "VideoX265ME"}, 1));
    EXPECT_FALSE(host.setText(ctl::VideoBFrames, QStringLiteral("4")));
    // Row 18 is still the one from the first case: the refused text left the popup's stored row as
    // it was.
    EXPECT_EQ(advanced().EncodeOption_BFrames, 18);
}
