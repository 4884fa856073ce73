// Writing the viewer page: the data as inert script elements, then the viewer's script that reads them.
#include "tools/grow/ViewerPage.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "tools/grow/Mesh.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// What the page shows besides the plant: its title, the parameter file and the colour of each kind of axis.
// The page's script takes the title from here, so no text of the run stands in the markup.
std::string pageJson(const ViewerPageContent& content)
{
    nlohmann::json kinds = nlohmann::json::array();
    for (int k = 0; k < axisKindCount; ++k) {
        const KindColour& colour = kindColour(kindAt(k));
        std::string name = colour.name;
        for (char& c : name) c = c == '_' ? ' ' : c;
        kinds.push_back({{"name", name}, {"rgb", {colour.rgb[0], colour.rgb[1], colour.rgb[2]}}});
    }
    const nlohmann::json page = {{"title", content.title}, {"parameterFile", content.parameterFile}, {"kinds", kinds}};
    return page.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string viewerPageLeftOut(const std::vector<Snapshot>& snapshots)
{
    const Snapshot* largest = nullptr;
    for (const Snapshot& s : snapshots) {
        if (!largest || s.elements.size() > largest->elements.size()) largest = &s;
    }
    if (!largest || largest->elements.size() <= viewerElementLimit) return "";
    return "the stand has " + std::to_string(largest->elements.size()) + " elements at time " +
           timeLabel(largest->time) + ", more than the " + std::to_string(viewerElementLimit) +
           " a browser without a graphics card turns smoothly";
}

std::string base64(std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += rest == 2 ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string scriptElementText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
    }
    return out;
}

void writeViewerPage(std::ostream& out, const ViewerPageContent& content, std::string_view script)
{
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Plant viewer</title>\n</head>\n<body>\n"
        << "<noscript>This page shows the plant in 3D with JavaScript and WebGL.</noscript>\n"
        << "<script type=\"application/json\" id=\"pemlo-page\">" << scriptElementText(pageJson(content)) << "</script>\n"
        << "<script type=\"application/json\" id=\"pemlo-summary\">" << scriptElementText(content.summaryJson)
        << "</script>\n"
        << "<script type=\"application/octet-stream\" id=\"pemlo-glb\">" << base64(content.glb) << "</script>\n"
        << "<script>\n" << scriptElementText(script) << "\n</script>\n</body>\n</html>\n";
}

}  // namespace grow
