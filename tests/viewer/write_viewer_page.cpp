// Wraps a GLB file and a summary file into the viewer page, for the browser tests' own fixtures.
// Usage: write_viewer_page GLB SUMMARY_JSON TITLE PARAMETER_FILE_NAME OUT_HTML
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/grow/ViewerPage.h"

namespace {

bool readFile(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: write_viewer_page GLB SUMMARY_JSON TITLE PARAMETER_FILE_NAME OUT_HTML\n";
        return 2;
    }
    grow::ViewerPageContent content;
    content.title = argv[3];
    content.parameterFile = argv[4];
    if (!readFile(argv[1], content.glb) || !readFile(argv[2], content.summaryJson)) {
        std::cerr << "write_viewer_page: cannot read " << argv[1] << " or " << argv[2] << "\n";
        return 1;
    }
    std::ofstream out(argv[5], std::ios::binary);
    grow::writeViewerPage(out, content);
    out.close();
    return out ? 0 : 1;
}
