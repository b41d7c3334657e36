#pragma once

// What the images-to-movie start is refused with, as the window's look at
// the images beside it finds it, and the start made with it (each waited
// for here, as the window does on its event loop).

#include "support/start_support.h"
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

// The movie's start as its window makes it once the images are looked at,
// and its answer waited for.
inline std::optional<StartOutcome> movieStart(const StartRequest& request, const ImagesToMovieSettings& settings)
{
    const QString refusal = lookedAtMovieImages(settings);
    return toolStartAnswer([&](std::function<void(StartOutcome)> answered) {
        startImagesToMovie(request, settings, refusal, std::move(answered));
    });
}

} // namespace kestrova::test
