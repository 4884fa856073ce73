// The viewer page's writer: its script-safe text and what the page holds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/grow/ViewerPage.h"

namespace {

// Finds the first `open` and the first `close` after it. A missing `open` yields a marker that no
// expected text equals, so the comparison fails visibly.
std::string between(const std::string& text, const std::string& open, const std::string& close)
{
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return "<missing>";
    const std::size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

TEST(ViewerPage, ScriptTextCannotCloseItsElement)
{
    struct Case {
        std::string text;
        std::string safe;
    };
    // A backslash goes in only where "<" stands directly before "/", so in "<<//" just the second
    // "<" is affected. Inside a JavaScript string "\/" still means "/", so the script's meaning is
    // kept.
    const Case cases[] = {
        {"", ""},
        {"a < b && c > d", "a < b && c > d"},
        {"\"</script>\"", "\"<\\/script>\""},
        {"</SCRIPT></", "<\\/SCRIPT><\\/"},
        {"<", "<"},
        {"<<//", "<<\\//"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grow::scriptElementText(c.text), c.safe) << "text '" << c.text << "'";
}

TEST(ViewerPage, HoldsTheDataAndTheScriptOnce)
{
    grow::ViewerPageContent content;
    content.title = "Plant <1> & \"2\"";
    content.parameterFile = "leaf</script><b>.param";
    // The length is given because the text holds zero bytes; without it the string would end after
    // the fifth byte.
    content.glb = std::string("glTF\x02\x00\x00\x00", 8);
    content.summaryJson = R"({"note":"</script>"})";
    std::ostringstream out;
    grow::writeViewerPage(out, content, "run(\"</script>\");");
    const std::string page = out.str();

    // Eight bytes make eleven base64 characters and one "=" of padding, so the zero bytes are seen
    // to survive.
    EXPECT_EQ(between(page, "id=\"pemlo-glb\">", "</script>"), "Z2xURgIAAAA=");
    // No "<" at all in a data block: neither "</script" nor "<!--" can change how the page parses.
    EXPECT_EQ(between(page, "id=\"pemlo-summary\">", "</script>"), R"({"note":"\u003c/script>"})");
    const std::string meta = between(page, "id=\"pemlo-page\">", "</script>");
    EXPECT_NE(meta.find(R"("parameterFile":"leaf\u003c/script>\u003cb>.param")"), std::string::npos) << meta;
    EXPECT_NE(meta.find(R"("title":"Plant \u003c1> & \"2\"")"), std::string::npos) << meta;
    EXPECT_NE(meta.find(R"({"name":"main stem","rgb":[)"), std::string::npos) << meta;
    EXPECT_EQ(between(page, "<script>\n", "\n</script>"), "run(\"<\\/script>\");");
    // Four script elements, each closed where it should be.
    std::size_t closes = 0;
    // The file name, the summary and the script each contain a closing tag of their own, so one
    // left unescaped would raise the count above four.
    for (std::size_t at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1))
        ++closes;
    EXPECT_EQ(closes, 4u);
}

TEST(ViewerPage, CarriesTheBuiltScript)
{
    const std::string_view script = grow::viewerScript();
    // The size bound fails on an empty or stub script, and ASSERT then ends the test before the
    // searches.
    ASSERT_GT(script.size(), 100000u);
    EXPECT_NE(script.find("pemloViewer"), std::string_view::npos);
    EXPECT_NE(script.find("SPDX-License-Identifier: MIT"), std::string_view::npos);
}

}  // namespace
