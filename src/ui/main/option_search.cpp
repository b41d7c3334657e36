// The ffmpeg option search: half a second after the last key release in
// the search field, a list under the field shows every row of the option
// table that holds the field's text; a chosen row opens the settings
// window, and page, where that option is set. A field left empty or blank
// lists nothing (every row holds an empty text), and Escape starts no
// search: the results it closed stay closed.

#include "ui/main/main_window.h"

#include "app/shown_title.h"
#include "batch/state_reset.h"
#include "controls/page_panel.h"
#include "controls/screen_geometry.h"
#include "controls/screen_keeper.h"
#include "ui/main/option_search.h"
#include "ui/main/option_table.h"
#include "ui/main/search_field.h"
#include "ui/main/search_results.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace kestrova {

OptionSearch& optionSearch()
{
    static OptionSearch search;
    return search;
}

static const ModuleStateReset resetOptionSearch([] { optionSearch() = {}; });

namespace {

void showWindow(QWidget& window)
{
    window.show();
    window.raise();
}

void showAdvancedPage(int row)
{
    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    advanced.AdvancedPageSelector->setSelectedRowIndex(row);
    showWindow(advanced);
}

// Opens what the row's category names; a row holds at most one category.
void openWindowOfRow(const QString& row)
{
    auto has = [&row](const char* category) { return row.contains(QLatin1String(category), Qt::CaseInsensitive); };
    if (has("[VIDEO OPTIONS]"))
        showWindow(WindowVideoSettings::instance());
    if (has("[AUDIO OPTIONS]"))
        showWindow(WindowAudioSettings::instance());
    if (has("[GENERAL OPTIONS]")) {
        WindowSettings& settings = WindowSettings::instance();
        settings.PagePanelSettings->setSelectedPanelIndex(1);
        resizeWindow(settings, 520, 620);
        setShownTitle(settings, QStringLiteral("General"));
        showWindow(settings);
    }
    if (has("[ADVANCED/GENERAL OPTIONS]"))
        showAdvancedPage(0);
    if (has("[ADVANCED/GENERIC OPTIONS]"))
        showAdvancedPage(1);
    if (has("[ADVANCED/MPEG OPTIONS]"))
        showAdvancedPage(2);
    if (has("[ADVANCED/GOP+TS OPTIONS]"))
        showAdvancedPage(3);
    if (has("[ADVANCED/ MOTION ESTIMATION OPTIONS]"))
        showAdvancedPage(4);
    if (has("[ADVANCED/QUANTIZER OPTIONS]"))
        showAdvancedPage(5);
    if (has("[ADVANCED OPTIONS/H264]"))
        showAdvancedPage(6);
    if (has("[ADVANCED OPTIONS/H265]"))
        showAdvancedPage(8);
}

} // namespace

void MainWindow::initialiseSearchDataBase()
{
    optionSearch().SearchDataBase.clear();
    for (const QString& row : optionSearchRows())
        optionSearch().SearchDataBase.append(row);
}

void MainWindow::OptionSearchField_TextChanged() {}

void MainWindow::OptionSearchField_keyUp(const QString& key)
{
    const bool blank = OptionSearchField->text().trimmed().isEmpty();
    if (blank || key == QString(QChar(27))) {
        m_searchDelay->stop();
        if (blank && m_searchMenu)
            m_searchMenu->close();
        return;
    }
    // Every other key release starts the delay again.
    m_searchDelay->start();
}

bool MainWindow::searchPending() const
{
    return m_searchDelay->isActive();
}

SearchResults* MainWindow::searchMenu() const
{
    return m_searchMenu;
}

namespace {

// Closes the results when a dialog shows: the dialog gets the keys, and the
// results do not stand over it.
class CloseOnDialog : public QObject {
public:
    explicit CloseOnDialog(QWidget* menu) : QObject(menu), m_menu(menu) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched != m_menu && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && (qobject_cast<QDialog*>(widget) || widget->isModal()))
                m_menu->close();
        }
        return false;
    }

private:
    QWidget* m_menu;
};

} // namespace

void MainWindow::SearchMenuContent()
{
    if (m_searchMenu)
        m_searchMenu->close();
    // The text as it stands, blanks included; a blank text lists nothing.
    const QString text = OptionSearchField->text();
    if (text.trimmed().isEmpty())
        return;
    QStringList rows;
    for (const QString& row : std::as_const(optionSearch().SearchDataBase)) {
        if (row.contains(text, Qt::CaseInsensitive))
            rows << row;
    }
    auto* menu = new SearchResults(OptionSearchField);
    new CloseOnDialog(menu);
    m_searchMenu = menu;
    menu->setRows(rows);
    connect(menu, &SearchResults::chosen, this, [this](const QString& row) {
        openWindowOfRow(row);
        OptionSearchField->setText(QString());
    });
    // Just under the field, 4 pixels in from its left edge, down to the
    // foot of the screen at most.
    menu->popUp(OptionSearchField->mapToGlobal(QPoint(4, 25)), availableAreaFor(*this));
}

} // namespace kestrova
