// Pemlo: bends, twists and shrinks the leaf elements of a growing plant. The
// handlers look up what the host holds and hand it to the laws in model/.
#ifndef PEMLO_H
#define PEMLO_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "framework/messages.h"
#include "framework/notifier.h"
#include "model/Shrink.h"  // geomType
#include "model/Table.h"   // couple, Pemloparameter

class PemloPlugin;

class PositionPlugin : public Felkan::subscriber<messageFelkanElemPosition> {
public:
    PositionPlugin(void* owner, PemloPlugin* plugin);
    ~PositionPlugin() override;
    void on_notify(const messageFelkanElemPosition& msg, Felkan::paramMsg* param) override;

    PemloPlugin* plugin;
};

class DiamPlugin : public Felkan::subscriber<messageFelkanElemDiameter> {
public:
    DiamPlugin(void* owner, PemloPlugin* plugin);
    ~DiamPlugin() override;
    void on_notify(const messageFelkanElemDiameter& msg, Felkan::paramMsg* param) override;

    PemloPlugin* plugin;
};

class LengthPlugin : public Felkan::subscriber<messageFelkanElemLength> {
public:
    LengthPlugin(void* owner, PemloPlugin* plugin);
    ~LengthPlugin() override;
    void on_notify(const messageFelkanElemLength& msg, Felkan::paramMsg* param) override;

    PemloPlugin* plugin;
};

class ParameterPlugin : public Felkan::subscriber<messageAxeRef> {
public:
    ParameterPlugin(void* owner, PemloPlugin* plugin);
    ~ParameterPlugin() override;
    void on_notify(const messageAxeRef& msg, Felkan::paramMsg* param) override;

    PemloPlugin* plugin;
};

struct ParameterReadReport;

class PemloPlugin {
public:
    // Registers the four handlers under `owner`, then reads the parameter file
    // named by `param`. A file that is missing or malformed is reported on
    // standard error; the object is built all the same.
    PemloPlugin(const std::string& param, void* owner);
    // The same from an open stream, reporting nothing: tools read `report`.
    PemloPlugin(std::istream& parameters, void* owner, ParameterReadReport& report);
    virtual ~PemloPlugin();

    PemloPlugin(const PemloPlugin&) = delete;
    PemloPlugin& operator=(const PemloPlugin&) = delete;

    bool isLeaf(int category) const;
    bool isTiller(int category) const;

    float computeBending(int category, float position, float elemLength, float axisLength, float age) const;
    float computeTorsion(int category, float position, float elemLength, float axisLength, float age) const;

    void shrink(const geomType& kind, Felkan::paramMsg* param) const;

    PositionPlugin* positionPlugin;
    DiamPlugin* diamPlugin;
    LengthPlugin* lengthPlugin;
    ParameterPlugin* parameterPlugin;
    std::int64_t leafMaxCategory;
    std::int64_t leafMinCategory;
    float bendZoneCenter;
    float bendZoneShare;
    Pemloparameter bendAngle;
    Pemloparameter bendZoneLength;
    Pemloparameter torsionAngle;
    float torsionStart;
    float torsionPeak;
    std::int64_t tillerMaxCategory;
    std::int64_t tillerMinCategory;
    Pemloparameter tillerAngle;
    Pemloparameter tillerValue;
    float shrinkStart;
    float shrinkDuration;
    float diamShrinkRatio;
    float lengthShrinkRatio;

private:
    // Creates and registers the handlers and sets every field to its initial value.
    explicit PemloPlugin(void* owner);
};

// The plug-in's entry point, looked up by the host under this plain name.
extern "C" PemloPlugin* StartPlugin(const std::string& param, void* owner);

#endif
