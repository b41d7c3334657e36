// The search field's clear button: there once the field has been shown, and
// it empties the field.

#include "ui/main/search_field.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

namespace kestrova::test {
namespace {

// The action of the clear button (Qt names it for its line edits).
QAction* clearAction(const SearchField& field)
{
    for (QAction* action : field.findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction"))
            return action;
    }
    return nullptr;
}

TEST(SearchFieldTest, TheClearButtonComesWithTheFirstShowingAndEmptiesTheField)
{
    SearchField field;
    field.setText(QStringLiteral("x264"));
    field.show();
    ASSERT_TRUE(field.isClearButtonEnabled());
    QAction* clear = clearAction(field);
    ASSERT_TRUE(clear);
    // Its button, as a click reaches it.
    QToolButton* button = nullptr;
    for (QToolButton* candidate : field.findChildren<QToolButton*>()) {
        if (candidate->defaultAction() == clear)
            button = candidate;
    }
    ASSERT_TRUE(button);
    button->click();
    EXPECT_TRUE(field.text().isEmpty());

    // Hidden and shown again, it keeps its one button.
    field.hide();
    field.show();
    int buttons = 0;
    for (QAction* action : field.findChildren<QAction*>())
        buttons += action->objectName() == QLatin1String("_q_qlineeditclearaction");
    EXPECT_EQ(buttons, 1);
}

} // namespace
} // namespace kestrova::test
