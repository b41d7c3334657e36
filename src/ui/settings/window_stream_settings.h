#pragma once

// The video and audio stream settings windows and their loaders.

#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"
