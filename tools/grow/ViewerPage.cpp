// Writing the viewer page: the data as inert script elements, then the viewer's script that reads them.
#include "tools/grow/ViewerPage.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/grow/Base64Out.h"
#include "tools/grow/GltfWriter.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/Summary.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// What the page shows besides the stand: its title, the parameter file and the colour of each kind of axis.
// The page's script takes the title from here, so no text of the run stands in the markup.
std::string pageJson(const ViewerPageContent& content)
{
    nlohmann::json kinds = nlohmann::json::array();
    for (int k = 0; k < axisKindCount; ++k) {
        const KindColour& colour = kindColour(kindAt(k));
        std::string name = colour.name;
        // Underscores become spaces for display, so a kind named "a_b" would be listed as "a b".
        for (char& c : name) c = c == '_' ? ' ' : c;
        kinds.push_back({{"name", name}, {"rgb", {colour.rgb[0], colour.rgb[1], colour.rgb[2]}}});
    }
    const nlohmann::json page = {
        {"title", content.title}, {"parameterFile", content.parameterFile}, {"kinds", kinds}};
    // The default error handler throws on text that is not valid UTF-8, so a title or parameter
    // file name with a stray byte would abort the page. With replace, such bytes come out as
    // U+FFFD.
    return page.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The run as the page tells of it: the parameter file by its name alone, in the
// panel and in the plant and summary the page holds, so that a page passed on
// gives away no folder of the machine that grew it.
RunContext pageContext(const RunContext& context)
{
    RunContext page = context;
    page.parameterFile = std::filesystem::path(context.parameterFile).filename().string();
    return page;
}

class ViewerPageWriter : public OutputWriter {
public:
    ViewerPageWriter(const RunContext& context, std::ostream& out_)
        : out(out_),
          page(pageContext(context)),
          glb(page, glbData, GltfWriter::Container::binary),
          summary(page, summaryData),
          title(page.title),
          parameterFile(page.parameterFile)
    {
    }

    void beginTime(double time, int timeIndex) override
    {
        glb.beginTime(time, timeIndex);
        summary.beginTime(time, timeIndex);
    }
    void axis(const AxisRow& axis) override
    {
        glb.axis(axis);
        summary.axis(axis);
    }
    void element(const ElementRow& element) override
    {
        glb.element(element);
        summary.element(element);
    }
    void endAxis(const AxisRow& axis) override
    {
        glb.endAxis(axis);
        summary.endAxis(axis);
    }
    void endTime(double time) override
    {
        glb.endTime(time);
        summary.endTime(time);
    }

    // At the end of the run (endRun): the GLB and the summary, then the page that holds them.
    void finish() override
    {
        // Both writers must finish before their buffers are read: the summary, for one, writes its
        // JSON only in finish.
        glb.finish();
        summary.finish();
        writeViewerPage(out, {title, parameterFile, glbData.str(), summaryData.str()});
    }

private:
    std::ostream& out;
    const RunContext page;  // before the writers, which keep a reference to it
    // The buffers must stay declared before the writers. Members are built in this order and
    // destroyed in reverse, so the streams the writers are given exist for the writers' whole
    // life.
    std::ostringstream glbData;
    std::ostringstream summaryData;
    GltfWriter glb;
    SummaryWriter summary;
    std::string title;
    std::string parameterFile;
};

}  // namespace

std::string viewerPageLeftOut(const Stand& stand, const std::vector<double>& times)
{
    long long most = 0;
    double at = 0.0;
    for (double t : times) {
        const long long n = elementsAtTime(stand, t);
        // The strict comparison keeps the earliest of equal peaks: counts 5, 9, 9 at times 1, 2, 3
        // report 9 at time 2.
        if (n > most) {
            most = n;
            at = t;
        }
    }
    // A count equal to the limit still gets a page; the empty string means there is no reason to
    // leave it out.
    if (most <= viewerElementLimit) return "";
    return "the stand has up to " + std::to_string(most) + " elements at time " + timeLabel(at) +
           ", more than the " + std::to_string(viewerElementLimit) +
           " a browser without a graphics card turns smoothly";
}

// Turns "</script>" into "<\/script>", so the HTML parser does not end the element early. In a
// JavaScript string or regular expression "\/" means "/", so the script may hold "</" only inside
// such literals.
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

std::string jsonElementText(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

void writeViewerPage(std::ostream& out, const ViewerPageContent& content, std::string_view script)
{
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Plant viewer</title>\n</head>\n<body>\n"
        << "<noscript>This page shows the plant in 3D with JavaScript and WebGL.</noscript>\n"
        << "<script type=\"application/json\" id=\"pemlo-page\">" << jsonElementText(pageJson(content))
        << "</script>\n"
        << "<script type=\"application/json\" id=\"pemlo-summary\">" << jsonElementText(content.summaryJson)
        << "</script>\n"
        << "<script type=\"application/octet-stream\" id=\"pemlo-glb\">";
    // Base64 has no '<' in its alphabet, so this data needs no escaping. Finish comes before the
    // closing tag so that the encoding ends inside the element.
    Base64Out glb(out);
    glb.write(content.glb.data(), content.glb.size());
    glb.finish();
    out << "</script>\n<script>\n" << scriptElementText(script) << "\n</script>\n</body>\n</html>\n";
}

std::unique_ptr<OutputWriter> makeViewerPage(const RunContext& context, std::ostream& out)
{
    // The writer keeps a reference to the stream, which must outlive it.
    return std::make_unique<ViewerPageWriter>(context, out);
}

}  // namespace grow
