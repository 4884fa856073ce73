// A golden-section search for the minimum of a function of one variable.
#ifndef PEMLO_FIT_GOLDEN_SECTION_H
#define PEMLO_FIT_GOLDEN_SECTION_H

namespace fit {

// The two inner points the search ends with, and the function's values there.
struct GoldenBracket {
    double a, fa, b, fb;
};

// Narrows [low, high] `steps` times around a minimum of `f` (taken to be
// unimodal there), evaluating it once a step after the first two.
template <class Function>
GoldenBracket narrowGoldenSection(Function f, double low, double high, int steps)
{
    const double golden = 0.6180339887498949;
    double a = high - golden * (high - low);
    double b = low + golden * (high - low);
    double fa = f(a);
    double fb = f(b);
    for (int step = 0; step < steps; ++step) {
        if (fa < fb) {
            high = b;
            b = a;
            fb = fa;
            a = high - golden * (high - low);
            fa = f(a);
        } else {
            low = a;
            a = b;
            fa = fb;
            b = low + golden * (high - low);
            fb = f(b);
        }
    }
    return {a, fa, b, fb};
}

}  // namespace fit

#endif
