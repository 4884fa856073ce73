// A node of the host's plant hierarchy.
#include "host/Hierarc.h"

#include "host/HostCallLog.h"

Hierarc::Hierarc(BrancTOVR* branc_) : branc(branc_) {}

BrancTOVR* Hierarc::getBranc()
{
    logHostCall("Hierarc::getBranc");
    return branc;
}

void Hierarc::setBranc(BrancTOVR* branc_)
{
    branc = branc_;
}
