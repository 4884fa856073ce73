// Host objects for one leaf axis and one tiller axis, and the notifications a
// host sends about them, for tests that drive a loaded plug-in.
#ifndef PEMLO_RELIABILITY_HOST_PLANT_H
#define PEMLO_RELIABILITY_HOST_PLANT_H

#include "framework/messages.h"
#include "host/HostBranch.h"

// What the plug-in wrote back for one round of notifications.
struct PlantAnswers {
    float frame[16];
    double length;
    double diameter;
    float leafParameter75;
    float leafParameter77;
    float tillerParameter78;
    float tillerParameter79;

    bool operator==(const PlantAnswers& other) const;  // bit for bit
};

// A leaf axis (category 3 of the example file) whose element `variant` selects
// among positions along the axis, inside and outside the bending zone, and a
// tiller axis (category 2).
class HostPlant {
public:
    explicit HostPlant(int variant);

    // Sends position, length, diameter and the four axis queries once, on the
    // channels of this process, with records of this plant's own.
    PlantAnswers sendRound();

    // The clock of every test that uses a HostPlant; set once, before any thread starts.
    static constexpr double clock = 50.0;

private:
    int variant;
    HostBranch leaf;
    HostBranch tiller;
};

#endif
