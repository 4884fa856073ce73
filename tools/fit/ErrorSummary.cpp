// Median, mean and 90th percentile of leaf errors, overall and per age class.
#include "tools/fit/ErrorSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fit {

// Reduces the errors of a calibration's leaves to count, mean, median and 90th percentile, and
// puts the comparison of models into words. The per-set functions pick the leaves whose test flag
// matches, apply a measure to each and hand the values to summarise, which sorts its own copy
// because quantile needs ascending input. verdict runs summariseSet once per model and judges the
// first model in the list against the others. The model lists tie a title and a JSON key to the
// error a measure reads from a leaf.
double quantile(const std::vector<double>& sorted, double p)
{
    // Without this, size() - 1 would wrap round to a huge index.
    if (sorted.empty()) return 0.0;
    // Four values at p = 0.9 give rank 2.7: the result lies 0.7 of the way from sorted[2] to
    // sorted[3].
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    // At p = 1, or with a single value, below is already the last index, so above must stop there
    // too.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (rank - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

ErrorSummary summarise(std::vector<double> values)
{
    ErrorSummary s;
    s.count = static_cast<int>(values.size());
    // The figures stay 0 for no values, so only count tells an empty set from one without error.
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

// A class appears only if the set has a leaf in it, so no summary here has a count of 0.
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

std::vector<std::pair<std::string, ErrorSummary>> summarisePerRank(const Calibration& c, bool test,
                                                                   const LeafMeasure& measure)
{
    // Sorting by number first puts "2" before "10". The text as second part keeps "1" and "1.0"
    // apart and orders the ranks that are not numbers.
    std::map<std::pair<double, std::string>, std::vector<double>> values;
    for (const LeafOutcome& leaf : c.leaves) {
        if (leaf.test != test || leaf.rank.empty()) continue;
        char* end = nullptr;
        const double number = std::strtod(leaf.rank.c_str(), &end);
        // The whole text must be a number, so "3b" counts as text. So do "inf" and "nan", which
        // strtod accepts; a NaN in the key would break the map's ordering.
        const bool numeric = end != leaf.rank.c_str() && *end == '\0' && std::isfinite(number);
        values[{numeric ? number : HUGE_VAL, leaf.rank}].push_back(measure(leaf));
    }
    std::vector<std::pair<std::string, ErrorSummary>> out;
    for (auto& [key, v] : values) out.emplace_back(key.second, summarise(v));
    return out;
}

std::string verdict(const Calibration& c, bool test, const std::vector<ComparedModel>& models)
{
    // The list must hold at least one model, the one being judged.
    const ErrorSummary fitted = summariseSet(c, test, models[0].measure);
    std::string text;
    for (std::size_t m = 1; m < models.size(); ++m) {
        const ErrorSummary other = summariseSet(c, test, models[m].measure);
        std::vector<std::string> beats, loses, ties;
        // Smaller errors win, and only exactly equal figures tie.
        auto compare = [&](const char* name, double mine, double theirs) {
            (mine < theirs ? beats : mine == theirs ? ties : loses).push_back(name);
        };
        compare("median", fitted.median, other.median);
        compare("mean", fitted.mean, other.mean);
        compare("p90", fitted.p90, other.p90);
        auto joined = [](const std::vector<std::string>& words) {
            std::string out;
            for (std::size_t i = 0; i < words.size(); ++i) {
                out += (i == 0 ? "" : (i + 1 == words.size() ? " and " : ", ")) + words[i];
            }
            return out;
        };
        std::string name = models[m].title;
        name = name.substr(0, name.find(','));
        text += "  against the " + name + ": ";
        // Tested before the ties join the wins, or a full tie would read as a win.
        if (ties.size() == 3) {
            text += std::string("the written file ties it at the median, the mean and the p90") +
                    (c.chosen.straight() ? " (it is a straight leaf)" : "") + "\n";
            continue;
        }
        // A tie counts with the wins: the written file is at least as good there.
        beats.insert(beats.end(), ties.begin(), ties.end());
        // Medians 4 and 5, means 6 and 6, p90s 9 and 8 read as beating it at the median and mean
        // and losing at the p90.
        if (loses.empty()) {
            text += "the fitted file beats it at the median, the mean and the p90\n";
        } else if (beats.empty()) {
            text += "the fitted file LOSES to it at the median, the mean and the p90\n";
        } else {
            text += "the fitted file beats it at the " + joined(beats) + " and LOSES to it at the " +
                    joined(loses) + "\n";
        }
    }
    return text;
}

// The written file must stay first, since verdict judges the first entry. The keys must also
// differ from those of hostModels, because the JSON report puts both lists into one object.
std::vector<ComparedModel> comparedModels(bool perLeaf)
{
    std::vector<ComparedModel> models = {
        {"written file, best angle", "fitted", [](const LeafOutcome& l) { return l.fitted.errorPercent; }},
        {"straight leaf, best angle", "straight",
         [](const LeafOutcome& l) { return l.straight.errorPercent; }},
        {"age-class median midrib, best turn", "ageClassMedian",
         [](const LeafOutcome& l) { return l.classMedian.errorPercent; }},
    };
    if (perLeaf) {
        models.push_back({"the law fitted per leaf", "perLeaf",
                          [](const LeafOutcome& l) { return l.perLeaf.errorPercent; }});
    }
    return models;
}

// The first entry is also the one the JSON report breaks down per age class and per rank.
std::vector<ComparedModel> hostModels()
{
    return {
        {"written file, host's angle", "fileAtHostAngle",
         [](const LeafOutcome& l) { return l.atHostAngle.errorPercent; }},
        {"straight leaf, host's angle", "straightAtHostAngle",
         [](const LeafOutcome& l) { return l.straightAtHostAngle.errorPercent; }},
    };
}

// The result is meant to be passed on as the test argument of the summaries.
bool countingSet(const Calibration& c)
{
    return c.testPlants > 0;
}

}  // namespace fit
