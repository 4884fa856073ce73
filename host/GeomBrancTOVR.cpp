// The geometry of one branch.
#include "host/GeomBrancTOVR.h"

#include "host/HostCallLog.h"

using Felkan::Matrix4;
using Felkan::Vector3;

void GeomBrancTOVR::determine_plagio(Matrix4& frame, Vector3 mainDir, Vector3 vertical)
{
    logHostCall("GeomBrancTOVR::determine_plagio");
    Vector3 main = mainDir.normalized();
    if (main.norm() == 0.0f) main = Vector3(1.0f, 0.0f, 0.0f);
    Vector3 normal = main.cross(vertical).normalized();
    if (normal.norm() == 0.0f) {
        // Vertical main direction: any horizontal axis is a droop axis; take the
        // one orthogonal to main that lies in the y direction, or x if main is y.
        normal = Vector3(0.0f, 1.0f, 0.0f);
        if (main.cross(normal).norm() == 0.0f) normal = Vector3(1.0f, 0.0f, 0.0f);
        normal = (normal - main * main.dot(normal)).normalized();
    }
    frame = Matrix4::frame(main, normal, frame.getTranslation());
}
