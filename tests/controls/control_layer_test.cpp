/*
 * Pins when the wrapped Qt controls report a change and what value they hold at that moment. For
 * each rule a new Controls is arranged first, then its handlers are connected, then one action
 * runs; the number of handler runs, the value seen inside the last one and the final state are
 * compared with the rule. Arranging before connecting matters, since many setters report even when
 * nothing changes. Two further tests follow the order of reports in PopupMenuAdv's text lookup and
 * a handler that rebuilds another popup.
 */
#include "controls/control_layer.h"
#include "controls/popup_menu_adv.h"
#include "controls/slider_hud.h"

#include "gui_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova;
using kestrova::test::typeKey;

namespace {

// One control of each kind on a window, each handler counting its runs and
// noting the value the control held while it ran.
struct Controls {
    // Declared first because the controls below take its address as their parent. As their parent
    // it also deletes them, so Controls needs no destructor.
    QWidget window;
    PopupMenu* popup = new PopupMenu(&window);
    ComboBox* combo = new ComboBox(&window);
    CheckBox* check = new CheckBox(QStringLiteral("Check"), &window);
    RadioButton* radioA = new RadioButton(QStringLiteral("A"), &window);
    RadioButton* radioB = new RadioButton(QStringLiteral("B"), &window);
    TextField* field = new TextField(&window);
    TextArea* area = new TextArea(&window);
    SliderHUD* slider = new SliderHUD(&window);
    int calls = 0; // of the control under test
    QString seen;  // its value inside the last handler run

    Controls()
    {
        // The range is set before the value, so that 50 lies inside it. The slider rules build on
        // these numbers: setting 50 again still reports, and 150 ends at 100.
        slider->setGeometry(0, 0, 245, 22);
        slider->setMinimum(0);
        slider->setMaximum(100);
        slider->setValue(50);
        slider->open();
    }

    template <class C, class Signal, class Read>
    void watch(C* control, Signal signal, Read read)
    {
        // The value is read while the signal is being delivered, so a control that reported before
        // updating itself would show its old value in seen. The lambda keeps this, so a Controls
        // must stay where it was built.
        QObject::connect(control, signal, &window, [this, control, read] {
            ++calls;
            seen = read(control);
        });
    }
};

// One row of the rule table. The after function and the reader in connectAll may format a control
// differently: a combo box is seen as "MP3" but ends as "MP3/1".
struct Rule {
    const char* what;
    std::function<void(Controls&)> arrange; // before the handlers are connected
    std::function<void(Controls&)> act;
    int calls;                               // handler runs caused by act
    const char* seen;                        // value seen in the (last) handler run, when it ran
    std::function<QString(Controls&)> after; // value after act
    const char* expected;
};

// Index and text together, such as "2:FLAC", catch a selection whose index moved without its text
// or the reverse. "-1:" means that no row is selected.
QString popupState(PopupMenu* p)
{
    return QString::number(p->selectedRowIndex()) + QLatin1Char(':') + p->selectedText();
}

// Connects all the controls, not just the one a rule acts on. They share one counter, so an
// unwanted report from a neighbour raises the count too: selecting radio B while A is on must give
// 1, not 2.
void connectAll(Controls& c)
{
    c.watch(c.popup, &PopupMenu::changed, popupState);
    c.watch(c.combo, &ComboBox::changed, [](ComboBox* b) { return b->text(); });
    c.watch(c.check, &CheckBox::changed, [](CheckBox* b) { return QString::number(b->value()); });
    c.watch(c.radioA, &RadioButton::changed,
            [](RadioButton* b) { return QStringLiteral("A") + QString::number(b->value()); });
    c.watch(c.radioB, &RadioButton::changed,
            [](RadioButton* b) { return QStringLiteral("B") + QString::number(b->value()); });
    c.watch(c.field, &TextField::changed, [](TextField* f) { return f->text(); });
    c.watch(c.area, &TextArea::changed, [](TextArea* a) { return a->text(); });
    c.watch(c.slider, &SliderHUD::valueChanged, [](SliderHUD* s) { return QString::number(s->value()); });
}

const QStringList rows = {QStringLiteral("AAC"), QStringLiteral("MP3"), QStringLiteral("FLAC")};
auto noop = [](Controls&) {};
auto fill = [](Controls& c) { c.popup->addRows(rows); };
auto fillSelect1 = [](Controls& c) {
    c.popup->addRows(rows);
    c.popup->setSelectedRowIndex(1);
};
auto popup = [](Controls& c) { return popupState(c.popup); };
auto combo = [](Controls& c) {
    return c.combo->text() + QLatin1Char('/') + QString::number(c.combo->selectedRowIndex());
};
auto check = [](Controls& c) { return QString::number(c.check->value()); };
// A's digit comes first, so "01" means that B alone is on and "00" that both are off.
auto radios = [](Controls& c) { return QString::number(c.radioA->value()) + QString::number(c.radioB->value()); };
auto field = [](Controls& c) { return c.field->text(); };
auto area = [](Controls& c) { return c.area->text(); };
auto slider = [](Controls& c) { return QString::number(c.slider->value()); };

} // namespace

// The event rules every window relies on, one row per rule.
TEST(ControlLayer, EventRules)
{
    // Setting an unchanged value differs by control: a popup row, a combo box text, a check box
    // and a slider report it with one run, while a text field and a text area stay silent. Rows
    // moving around a selection are silent as well: with MP3 selected at 1, inserting a row at 0
    // gives "2:MP3" without a run.
    const Rule table[] = {
        // Popup rows come and go silently and leave no row selected.
        {"first row added to an empty popup", noop, [](Controls& c) { c.popup->addRow(QStringLiteral("AAC")); }, 0, "",
         popup, "-1:"},
        {"rows added to an empty popup", noop, fill, 0, "", popup, "-1:"},
        {"refill after deleteAllRows", fillSelect1,
         [](Controls& c) {
             // The same rows come back, yet the selection does not: a remembered index would show
             // as "1:MP3" instead of "-1:".
             c.popup->deleteAllRows();
             c.popup->addRows(rows);
         },
         0, "", popup, "-1:"},
        {"row inserted before the selected one", fillSelect1,
         [](Controls& c) { c.popup->insertRow(0, QStringLiteral("PCM")); }, 0, "", popup, "2:MP3"},
        {"row removed before the selected one", fillSelect1, [](Controls& c) { c.popup->removeRow(0); }, 0, "", popup,
         "0:MP3"},
        {"selected row removed", fillSelect1, [](Controls& c) { c.popup->removeRow(1); }, 0, "", popup, "-1:"},
        {"row removed after the selected one", fillSelect1, [](Controls& c) { c.popup->removeRow(2); }, 0, "", popup,
         "1:MP3"},
        // A row selected from code runs the handler once, changed or not.
        {"row selected", fill, [](Controls& c) { c.popup->setSelectedRowIndex(2); }, 1, "2:FLAC", popup, "2:FLAC"},
        {"same row selected again", fillSelect1, [](Controls& c) { c.popup->setSelectedRowIndex(1); }, 1, "1:MP3",
         popup, "1:MP3"},
        {"selection cleared", fillSelect1, [](Controls& c) { c.popup->setSelectedRowIndex(-1); }, 1, "-1:", popup,
         "-1:"},
        {"row past the end selected", fillSelect1, [](Controls& c) { c.popup->setSelectedRowIndex(3); }, 1,
         "-1:", popup, "-1:"},
        {"user steps to the next row", fillSelect1, [](Controls& c) { typeKey(c.popup, Qt::Key_Down); }, 1, "2:FLAC",
         popup, "2:FLAC"},
        // Combo boxes: rows silent, the text is the value.
        {"rows added to a combo box keep its text", [](Controls& c) { c.combo->setText(QStringLiteral("128")); },
         [](Controls& c) { c.combo->addRows(rows); }, 0, "", combo, "128/-1"},
        {"combo box text set, unchanged", [](Controls& c) { c.combo->setText(QStringLiteral("128")); },
         [](Controls& c) { c.combo->setText(QStringLiteral("128")); }, 1, "128", combo, "128/-1"},
        {"combo box row selected", [](Controls& c) { c.combo->addRows(rows); },
         [](Controls& c) { c.combo->setSelectedRowIndex(1); }, 1, "MP3", combo, "MP3/1"},
        {"user types into a combo box", noop,
         [](Controls& c) { typeKey(c.combo->lineEdit(), Qt::Key_9, QStringLiteral("9")); }, 1, "9", combo, "9/-1"},
        // Check boxes and radio buttons.
        {"check box set", noop, [](Controls& c) { c.check->setValue(true); }, 1, "1", check, "1"},
        {"check box set to its value", [](Controls& c) { c.check->setValue(true); },
         [](Controls& c) { c.check->setValue(true); }, 1, "1", check, "1"},
        {"check box cleared", [](Controls& c) { c.check->setValue(true); },
         [](Controls& c) { c.check->setValue(false); }, 1, "0", check, "0"},
        {"user clicks the check box", noop, [](Controls& c) { c.check->click(); }, 1, "1", check, "1"},
        {"radio button selected clears its sibling silently", [](Controls& c) { c.radioA->setValue(true); },
         [](Controls& c) { c.radioB->setValue(true); }, 1, "B1", radios, "01"},
        {"user selects a radio button", [](Controls& c) { c.radioA->setValue(true); },
         [](Controls& c) { c.radioB->click(); }, 1, "B1", radios, "01"},
        {"selected radio button cleared leaves both off", [](Controls& c) { c.radioA->setValue(true); },
         [](Controls& c) { c.radioA->setValue(false); }, 1, "A0", radios, "00"},
        {"radio button selected after both were cleared",
         [](Controls& c) {
             // Leaves the pair with neither button on, a state that clicking alone does not reach
             // in an exclusive group. Selecting B from here must still work and report once.
             c.radioA->setValue(true);
             c.radioA->setValue(false);
         },
         [](Controls& c) { c.radioB->setValue(true); }, 1, "B1", radios, "01"},
        // Text fields and areas.
        {"text set", noop, [](Controls& c) { c.field->setText(QStringLiteral("x")); }, 1, "x", field, "x"},
        // Writing the text a field already holds changes nothing and runs nothing.
        {"same text set", [](Controls& c) { c.field->setText(QStringLiteral("x")); },
         [](Controls& c) { c.field->setText(QStringLiteral("x")); }, 0, "", field, "x"},
        {"user types a character", noop, [](Controls& c) { typeKey(c.field, Qt::Key_A, QStringLiteral("a")); }, 1, "a",
         field, "a"},
        {"text area set, unchanged", [](Controls& c) { c.area->setText(QStringLiteral("-i in")); },
         [](Controls& c) { c.area->setText(QStringLiteral("-i in")); }, 0, "", area, "-i in"},
        {"text area set, changed", [](Controls& c) { c.area->setText(QStringLiteral("-i in")); },
         [](Controls& c) { c.area->setText(QStringLiteral("-i out")); }, 1, "-i out", area, "-i out"},
        {"text appended to a text area", [](Controls& c) { c.area->setText(QStringLiteral("a")); },
         [](Controls& c) { c.area->appendText(QStringLiteral("b")); }, 1, "ab", area, "ab"},
        // Sliders report every value set from code.
        {"slider value set to its value", noop, [](Controls& c) { c.slider->setValue(50); }, 1, "50", slider, "50"},
        {"slider value clamped", noop, [](Controls& c) { c.slider->setValue(150); }, 1, "100", slider, "100"},
    };

    for (const Rule& rule : table) {
        SCOPED_TRACE(rule.what);
        // New controls for each rule, so no selection, text or connection carries over from the
        // row before.
        Controls c;
        rule.arrange(c);
        connectAll(c);
        c.calls = 0;
        rule.act(c);
        EXPECT_EQ(c.calls, rule.calls);
        // Without a run, seen is still the empty string it started as, so there is nothing to
        // compare; the "" in those rows is a filler.
        if (rule.calls > 0) {
            EXPECT_EQ(c.seen.toStdString(), rule.seen);
        }
        EXPECT_EQ(rule.after(c).toStdString(), rule.expected);
    }
}

// The loaders' text lookup on the settings windows' popups.
TEST(ControlLayer, PopupMenuAdvSetString)
{
    // The reports list holds one entry per handler run, in order, so it checks intermediate
    // selections as well as the final one in selected.
    struct Case {
        QStringList rows;
        int before;
        QString text;
        int selected;
        QList<int> reports; // the rows each handler run saw
    };
    const QStringList codecs = {QStringLiteral("AAC"), QStringLiteral("MP3"), QStringLiteral("FLAC")};
    const QStringList channels = {QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("1")};
    // The lookup selects row 0 first and then the match, so FLAC reports 0 and 2, and AAC at row 0
    // reports 0 twice. Case is ignored, and the first of two equal rows wins: "1" gives row 1, not
    // 2. Text without a match stays on row 0 after one report. An empty text matches an empty row
    // if there is one, and with no rows at all the selection is -1.
    const Case cases[] = {
        {codecs, 1, QStringLiteral("FLAC"), 2, {0, 2}},
        {codecs, 1, QStringLiteral("flac"), 2, {0, 2}},
        {channels, -1, QStringLiteral("1"), 1, {0, 1}},
        {channels, 2, QStringLiteral("Opus"), 0, {0}},
        {codecs, 2, QString(), 0, {0}},
        {{QStringLiteral("x"), QString()}, 0, QString(), 1, {0, 1}},
        {codecs, 0, QStringLiteral("AAC"), 0, {0, 0}},
        {{}, -1, QStringLiteral("AAC"), -1, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " on " + c.rows.join(',').toStdString());
        PopupMenuAdv popup;
        popup.addRows(c.rows);
        popup.setSelectedRowIndex(c.before);
        QList<int> reports;
        // Connected after the starting row is selected, so reports holds only what setString
        // causes.
        QObject::connect(&popup, &PopupMenu::changed, [&] { reports << popup.selectedRowIndex(); });
        popup.setString(c.text);
        EXPECT_EQ(popup.selectedRowIndex(), c.selected);
        EXPECT_EQ(reports, c.reports);
    }
}

// A handler that refills its own popup (as the format rules do) sees the
// new rows, and the refill runs no handler of its own.
TEST(ControlLayer, HandlerRefillsItsPopup)
{
    PopupMenu popup;
    popup.addRows({QStringLiteral("H264"), QStringLiteral("H265")});
    PopupMenu rates;
    int rateRuns = 0;
    QObject::connect(&rates, &PopupMenu::changed, [&] { ++rateRuns; });
    // Runs inside popup's setSelectedRowIndex, so rates is already rebuilt when that call returns.
    // The new index must be readable here: row 1 of popup selects "25" in rates.
    QObject::connect(&popup, &PopupMenu::changed, [&] {
        rates.deleteAllRows();
        rates.addRows({QStringLiteral("Auto"), QStringLiteral("25")});
        rates.setSelectedRowIndex(popup.selectedRowIndex());
    });
    popup.setSelectedRowIndex(1);
    EXPECT_EQ(rates.selectedText(), QStringLiteral("25"));
    // Of the three calls in the handler, deleting and adding rows are silent; the one run comes
    // from selecting the row.
    EXPECT_EQ(rateRuns, 1);
    // The lookup ignores case, so "h265" finds H265, and a text that is not there gives -1.
    EXPECT_EQ(popup.indexOfRow(QStringLiteral("h265")), 1);
    EXPECT_EQ(popup.indexOfRow(QStringLiteral("VP9")), -1);
}
