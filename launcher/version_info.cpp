// The version block of the resource script, in a file of its own: --version reads it without
// the dialog's resources and the icon's drawing.
#include "launcher/resources.h"

// The build's project version is the one version number.
const VersionInfo g_versionInfo = {
    {QUILLORY_VERSION_WORDS}, {QUILLORY_VERSION_WORDS}, "Quillory.exe", "Quillory.exe"};
