// Figures of a benchmark's repeats: the median, the fastest and the slowest,
// so that a report shows the spread a busy machine gives and not one lucky
// or unlucky run.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// Median, minimum and maximum of a run's repeats as counters named
// `name`_median, _min and _max.
inline void ReportDistribution(benchmark::State& state, const std::string& name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  state.counters[name + "_median"] = median;
  state.counters[name + "_min"] = values.front();
  state.counters[name + "_max"] = values.back();
}
