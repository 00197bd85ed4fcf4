// The launcher's resource ids and the data of its resource script.
#pragma once

#include "demos/demo_index.h"
#include "platform/window.h"

inline constexpr UINT IDD_LAUNCHER = 102;
inline constexpr UINT IDI_LAUNCHER = 128;
inline constexpr UINT IDC_DEMO01 = 1000;
// "Demo32", the start-up demo, is the one button created enabled.
inline constexpr UINT IDC_DEMO32 = IDC_DEMO01 + 31;

extern const DialogTemplate g_launcherDialog;
extern const IconTemplate g_launcherIcon;
// Fills the icon's pixels; once, before the icon is first loaded.
void DrawLauncherIcon();
// The icon's picture at any size, RGB, top row first, its colours quantised as an icon image of
// that depth (4, 8 or 24 bits a pixel) has them. The desktop's icon is drawn by it at build time.
void DrawFountainIcon(unsigned char* rgb, int size, int bitsPerPixel);

// The shell reads this to learn that the program handles high-resolution screens itself.
extern const WORD g_hiResAware;

struct VersionInfo {
    WORD fileVersion[4];
    WORD productVersion[4];
    const char* internalName;
    const char* originalFilename;
};
extern const VersionInfo g_versionInfo;

extern const ResourceEntry g_resourceScript[];
extern const int g_resourceScriptCount;
