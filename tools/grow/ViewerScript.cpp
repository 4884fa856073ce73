// The bundled viewer script, linked into the program as read-only bytes.
#include "tools/grow/ViewerPage.h"

// PEMLO_VIEWER_SCRIPT_FILE names the file tools/viewer builds.
__asm__(
    ".pushsection .rodata\n"
    ".global pemloViewerScriptStart\n.hidden pemloViewerScriptStart\n"
    ".global pemloViewerScriptEnd\n.hidden pemloViewerScriptEnd\n"
    "pemloViewerScriptStart:\n"
    ".incbin \"" PEMLO_VIEWER_SCRIPT_FILE
    "\"\n"
    "pemloViewerScriptEnd:\n"
    ".popsection\n");

extern "C" const char pemloViewerScriptStart[];
extern "C" const char pemloViewerScriptEnd[];

namespace grow {

std::string_view viewerScript()
{
    return std::string_view(pemloViewerScriptStart,
                            static_cast<std::size_t>(pemloViewerScriptEnd - pemloViewerScriptStart));
}

}  // namespace grow
