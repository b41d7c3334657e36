#pragma once

// Text that a person reads: a message, a question, a title, a name proposed
// in a dialog. A file name keeps each of its bytes that is not UTF-8 as a
// private use character (platform/native_names.h); a ShownText, however it
// is made, holds every such byte as its Latin-1 character, as the batch row
// shows the name. The message boxes and file dialogs (app/dialogs.h) take
// their texts only as ShownText, so that no path reaches them unshown.

#include "platform/native_names.h"

#include <QString>

#include <concepts>

namespace kestrova::platform {

class ShownText {
public:
    ShownText() = default;
    // Every text is shown through here, a built one (a QStringBuilder's) as
    // well as a QString. Not explicit: a dialog's caller hands its text on
    // as it is, and the dialog can only take it shown.
    template <typename Text>
    requires std::convertible_to<const Text&, QString>
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    ShownText(const Text& text) : m_text(shownName(QString(text)))
    {}

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

} // namespace kestrova::platform
