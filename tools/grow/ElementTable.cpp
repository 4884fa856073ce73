// The CSV table of every element at every time.
#include <cmath>
#include <iomanip>
#include <locale>
#include <ostream>
#include <sstream>

#include "tools/grow/Writers.h"

namespace grow {

namespace {
constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;
}

std::string timeLabel(double time)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(6) << time;
    return text.str();
}

void writeElementTable(std::ostream& out, const std::vector<Snapshot>& snapshots)
{
    out.imbue(std::locale::classic());
    out << std::setprecision(9);
    out << "time,plant,axis,kind,category,index,axis_age,internode_age,length,diameter,"
           "x,y,z,main_x,main_y,main_z,bending_deg,torsion_deg\n";
    for (const Snapshot& s : snapshots) {
        for (const AxisRecord& a : s.axes) {
            for (int i = 0; i < a.elements; ++i) {
                const ElementRecord& e = s.elements[a.firstElement + i];
                out << s.time << ',' << a.plant << ',' << a.axis << ',' << axisKindName(a.kind) << ',' << a.category
                    << ',' << e.index << ',' << a.age << ',' << e.internodeAge << ',' << e.length << ','
                    << e.diameter << ',' << e.frame.position.x << ',' << e.frame.position.y << ','
                    << e.frame.position.z << ',' << e.frame.main.x << ',' << e.frame.main.y << ','
                    << e.frame.main.z << ',' << e.bending * degreesPerRadian << ','
                    << e.torsion * degreesPerRadian << '\n';
            }
        }
    }
}

}  // namespace grow
