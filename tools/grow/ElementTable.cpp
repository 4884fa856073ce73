// The CSV table of every element at every time, streamed row by row.
#include <iomanip>
#include <locale>
#include <ostream>
#include <sstream>

#include "tools/grow/FrameTurn.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/TextOut.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// "_cm", "_degree_day"; empty for a unit not named.
std::string unitSuffix(const std::string& unit)
{
    // "degree-day" gives "_degree_day", and an empty unit gives an empty suffix without the
    // underscore.
    std::string suffix = unit.empty() ? "" : "_" + unit;
    for (char& c : suffix) {
        if (c == '-') c = '_';
    }
    return suffix;
}

// Writes the header on construction and then a row per element as the run streams, keeping no rows
// itself. The light cursor is told of each time's start and end so that it can follow the rows.
class ElementTable : public OutputWriter {
public:
    ElementTable(const RunContext& context, std::ostream& out_) : light(context.light), out(out_)
    {
        // A unit the plant names goes into the names of the columns it measures, as
        // degrees do: length_cm, time_day. Without one the names stay as they were.
        const plant::Units& units = context.stand->units;
        const std::string t = unitSuffix(units.time);
        const std::string l = unitSuffix(units.length);
        // The order of these names must match the order in which element() writes its values;
        // nothing checks one against the other.
        out << "time" << t << ",plant,axis,parent,kind,kind_name,rank,element,category,axis_age" << t
            << ",internode_age" << t << ",length" << l << ",diameter" << l << ",x" << l << ",y" << l << ",z"
            << l
            << ",main_x,main_y,main_z,normal_x,normal_y,normal_z,face_x,face_y,face_z,bending_deg,"
               "torsion_deg,"
               "bending_sum_deg,torsion_sum_deg";
        // The same test guards the values in element(), so header and rows have the same number of
        // columns.
        if (light.on())
            out << ",light_direct,light_diffuse,light_total,light_absorbed,light_intercepted_share";
        out << '\n';
    }

    void beginTime(double time, int) override { light.beginTime(time); }
    void endTime(double) override { light.endTime(); }

    void element(const ElementRow& e) override
    {
        // The category and age come from the axis's row, which is valid only during this call, so
        // they are written at once. Angles arrive in radians and leave in degrees, as their column
        // names say.
        out << e.time << ',' << e.plant << ',' << e.axis << ',' << e.parent << ',' << int(kindCode(e.kind))
            << ',' << axisKindName(e.kind) << ',' << e.rank << ',' << e.element << ',' << e.axisRow->category
            << ',' << e.axisRow->age << ',' << e.internodeAge << ',' << e.length << ',' << e.diameter << ','
            << e.position.x << ',' << e.position.y << ',' << e.position.z << ',' << e.main.x << ','
            << e.main.y << ',' << e.main.z << ',' << e.normal.x << ',' << e.normal.y << ',' << e.normal.z
            << ',' << e.third.x << ',' << e.third.y << ',' << e.third.z << ',' << e.bending * degreesPerRadian
            << ',' << e.torsion * degreesPerRadian << ',' << e.bendingSum * degreesPerRadian << ','
            << e.torsionSum * degreesPerRadian;
        if (light.on()) {
            // Taken once for each element, in the order of the rows.
            const ElementLight& l = light.take(e);
            out << ',' << l.direct << ',' << l.diffuse << ',' << l.total() << ',' << l.absorbed << ','
                << l.interceptedShare;
        }
        out << '\n';
    }

    void finish() override { out.flush(); }

private:
    LightCursor light;
    TextOut out;
};

}  // namespace

std::string timeLabel(double time)
{
    std::ostringstream text;
    // Keeps the decimal point a point and the digits ungrouped, whatever global locale the program
    // has set.
    text.imbue(std::locale::classic());
    // Six significant digits, without trailing zeros: 12.50 gives "12.5" and 1234.567 gives
    // "1234.57", so times that differ only beyond the sixth digit share a label.
    text << std::setprecision(6) << time;
    return text.str();
}

std::unique_ptr<OutputWriter> makeElementTable(const RunContext& context, std::ostream& out)
{
    return std::make_unique<ElementTable>(context, out);
}

}  // namespace grow
