#pragma once

// Compiled-in application configuration, read once at start. It sits at the bottom of the
// dependency order because the window, the welcome screen and the update check all read it.
namespace tc::config {

inline constexpr const char* kProductName = "Tinctora";
inline constexpr const char* kVersion = "1.0.5";
inline constexpr const char* kApplicationId = "app.tinctora.editor";
inline constexpr const char* kOrganizationDomain = "tinctora.app";
// The product web site and the public code-hosting site: the only places links may open.
inline constexpr const char* kWebSite = "tinctora.app";
inline constexpr const char* kCodeSite = "github.com";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Tinctora \u2014 Image Editor";
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 800;
inline constexpr int kWindowMinHeight = 600;

} // namespace tc::config
