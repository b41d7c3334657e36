#pragma once

// What the images-to-movie start is refused with, as the window's look at
// the images beside it finds it (waited for here, as the window does on its
// event loop).

#include "support/test_support.h"
#include "tools/images_to_movie_job.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace kestrova::test {

inline QString lookedAtMovieImages(const ImagesToMovieSettings& settings)
{
    auto found = std::make_shared<std::optional<QString>>();
    lookAtMovieImages(QCoreApplication::instance(), settings, [found](const QString& refusal) { *found = refusal; });
    if (!runEventsUntil([found] { return found->has_value(); }, 60000))
        return QStringLiteral("the images were not looked at");
    return **found;
}

} // namespace kestrova::test
