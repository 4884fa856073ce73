// A node of the host's plant hierarchy, holding one branch.
#ifndef TOVR_HIERARC_H
#define TOVR_HIERARC_H

class BrancTOVR;

class Hierarc {
public:
    explicit Hierarc(BrancTOVR* branc = nullptr);

    BrancTOVR* getBranc();
    void setBranc(BrancTOVR* branc);

private:
    BrancTOVR* branc;
};

#endif
