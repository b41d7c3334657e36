#pragma once

// The program's version, as the application object carries it.

namespace kestrova::version {

inline constexpr int Major = 5;
inline constexpr int Minor = 3;
inline constexpr int Revision = 0;
inline constexpr int StageCode = 3; // a final release
inline constexpr int NonRelease = 1;
// The version the update check compares and the About window shows.
inline constexpr const char* ShortVersion = "5.3.0";
inline constexpr const char* LongVersion = "Quillmar";
inline constexpr const char* PackageInfo = "Kestrova, a media conversion tool built on FFmpeg";

} // namespace kestrova::version
