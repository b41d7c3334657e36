// The ffmpeg option search: half a second after the last key release in
// the search field, a menu lists every row of the option table that holds
// the field's text; a chosen row opens the settings window, and page, where
// that option is set.

#include "ui/main/main_window.h"

#include "batch/state_reset.h"
#include "controls/page_panel.h"
#include "ui/main/option_search.h"
#include "ui/main/option_table.h"
#include "ui/main/search_field.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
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
        settings.PagePanel1->setSelectedPanelIndex(1);
        resizeWindow(settings, 520, 620);
        settings.setWindowTitle(QStringLiteral("General"));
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
    for (const QString& row : OptionSearchRows())
        optionSearch().SearchDataBase.append(row);
}

void MainWindow::SearchField1_TextChanged() {}

void MainWindow::SearchField1_keyUp(const QString&)
{
    // Every key release starts the delay again.
    m_searchDelay->start();
}

bool MainWindow::searchPending() const
{
    return m_searchDelay->isActive();
}

QMenu* MainWindow::searchMenu() const
{
    return m_searchMenu;
}

namespace {

// Closes the results when a dialog shows: the dialog gets the keys, and the
// results do not stand over it.
class CloseOnDialog : public QObject {
public:
    explicit CloseOnDialog(QMenu* menu) : QObject(menu), m_menu(menu) { qApp->installEventFilter(this); }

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
    QMenu* m_menu;
};

} // namespace

void MainWindow::SearchMenuContent()
{
    if (m_searchMenu)
        m_searchMenu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SearchResultsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    new CloseOnDialog(menu);
    m_searchMenu = menu;

    // The text as it stands, blanks included; an empty text is in every row.
    const QString text = SearchField1->text();
    for (const QString& row : std::as_const(optionSearch().SearchDataBase)) {
        if (row.contains(text, Qt::CaseInsensitive)) {
            QAction* action = menu->addAction(row);
            action->setData(row);
        }
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        openWindowOfRow(action->data().toString());
        SearchField1->setText(QString());
    });
    // Just under the field, 4 pixels in from its left edge.
    menu->popup(SearchField1->mapToGlobal(QPoint(4, 25)));
}

} // namespace kestrova
