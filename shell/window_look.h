// How the main window looks on every platform, in device-independent pixels
// (the Windows window scales them to the monitor's DPI).
#pragma once

namespace brenwick {

inline constexpr const char* kWindowCaption = "Skelmar IDE (POC) - standalone host";

// The client area when the window first appears.
inline constexpr int kClientWidth = 900;
inline constexpr int kClientHeight = 560;
// The smallest outer size, frame included, that the user can give the window.
inline constexpr int kMinWindowWidth = 680;
inline constexpr int kMinWindowHeight = 420;

inline constexpr int kStatusLineHeight = 28;
// Colours as 0xRRGGBB.
inline constexpr unsigned kWindowBackground = 0x000000;
inline constexpr unsigned kStatusBackground = 0x121212;
inline constexpr unsigned kStatusText = 0x00FF00;
// Fonts: face and character height in pixels.
inline constexpr const char* kWindowFont = "Segoe UI";
inline constexpr const char* kStatusFont = "Consolas";
inline constexpr int kFontHeight = 12;

}  // namespace brenwick
