// Median, mean and 90th percentile of leaf errors, overall and per age class.
#include "tools/fit/ErrorSummary.h"

#include <algorithm>
#include <cmath>

namespace fit {

double quantile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty()) return 0.0;
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (rank - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

ErrorSummary summarise(std::vector<double> values)
{
    ErrorSummary s;
    s.count = static_cast<int>(values.size());
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double sum = 0.0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    s.median = quantile(values, 0.5);
    s.p90 = quantile(values, 0.9);
    return s;
}

ErrorSummary summariseSet(const Calibration& c, bool test, const LeafMeasure& measure)
{
    std::vector<double> values;
    for (const LeafOutcome& leaf : c.leaves) {
        if (leaf.test == test) values.push_back(measure(leaf));
    }
    return summarise(values);
}

std::map<int, ErrorSummary> summarisePerClass(const Calibration& c, bool test, const LeafMeasure& measure)
{
    std::map<int, std::vector<double>> values;
    for (const LeafOutcome& leaf : c.leaves) {
        if (leaf.test == test) values[ageClass(leaf.age)].push_back(measure(leaf));
    }
    std::map<int, ErrorSummary> out;
    for (auto& [k, v] : values) out[k] = summarise(v);
    return out;
}

std::vector<ComparedModel> comparedModels(bool perLeaf)
{
    std::vector<ComparedModel> models = {
        {"fitted file", "fitted", [](const LeafOutcome& l) { return l.fitted.errorPercent; }},
        {"straight leaf, best angle", "straight", [](const LeafOutcome& l) { return l.straight.errorPercent; }},
        {"age-class median midrib, best turn", "ageClassMedian",
         [](const LeafOutcome& l) { return l.classMedian.errorPercent; }},
    };
    if (perLeaf) {
        models.push_back({"the law fitted per leaf", "perLeaf", [](const LeafOutcome& l) { return l.perLeaf.errorPercent; }});
    }
    return models;
}

bool countingSet(const Calibration& c) { return c.testPlants > 0; }

}  // namespace fit
