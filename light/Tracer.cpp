#include "light/Tracer.h"

namespace light {

struct Tracer::Impl {
    TraceOptions options;
};

Tracer::Tracer(const Mesh&, const TraceOptions& options) : impl(std::make_unique<Impl>(Impl{options})) {}
Tracer::~Tracer() = default;
LightResult Tracer::trace(const Illumination&) const { throw LightError("not built yet"); }
std::vector<double> Tracer::gapFractions(const std::vector<double>&) const { throw LightError("not built yet"); }
const TraceOptions& Tracer::options() const { return impl->options; }
double Tracer::rayDensity() const { return impl->options.rayDensity; }
double defaultRayDensity(const Mesh&) { return 1.0; }

}  // namespace light
