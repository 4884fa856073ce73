// Median, mean and 90th percentile of leaf errors, overall and per age class.
#ifndef PEMLO_FIT_ERROR_SUMMARY_H
#define PEMLO_FIT_ERROR_SUMMARY_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/fit/Calibration.h"

namespace fit {

struct ErrorSummary {
    int count = 0;
    double median = 0.0;
    double mean = 0.0;
    double p90 = 0.0;  // linear between the nearest ranks
};

ErrorSummary summarise(std::vector<double> values);

// The p-th quantile (0..1) of `sorted`, linear between the nearest ranks.
double quantile(const std::vector<double>& sorted, double p);

using LeafMeasure = std::function<double(const LeafOutcome&)>;

// The models whose errors the reports compare, in their order.
struct ComparedModel {
    const char* title;  // for the text report
    const char* key;    // for the JSON report
    LeafMeasure measure;
};
// Each leaf at its own best insertion angle: the shape alone.
std::vector<ComparedModel> comparedModels(bool perLeaf);
// Each leaf at the insertion angle the host sets for its rank (or age class):
// the written file and a straight leaf.
std::vector<ComparedModel> hostModels();

// Over the leaves of one set (held out or not).
ErrorSummary summariseSet(const Calibration& c, bool test, const LeafMeasure& measure);
// The same per age class.
std::map<int, ErrorSummary> summarisePerClass(const Calibration& c, bool test, const LeafMeasure& measure);

// The same per rank (the rank column's value), ranks that read as numbers in their order.
std::vector<std::pair<std::string, ErrorSummary>> summarisePerRank(const Calibration& c, bool test,
                                                                   const LeafMeasure& measure);

// One plain sentence on which of the alternatives the fitted file beats, where it loses.
// The first of `models` against each of the others.
std::string verdict(const Calibration& c, bool test, const std::vector<ComparedModel>& models);

// The set whose figures count: the held-out leaves when there are any.
bool countingSet(const Calibration& c);

}  // namespace fit

#endif
