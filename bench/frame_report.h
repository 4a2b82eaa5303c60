// The frame bench's report: Google Benchmark's table as it runs, then a summary of the loads, the
// stress frame by procedure, the memory floor, growth, the reads and the loads' fingerprints.
// Used by the frame bench's main.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints Google Benchmark's table and keeps each benchmark's median time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Median time in ns, or a negative value when the benchmark did not run.
  double time(const std::string& name) const;
  // A counter of the benchmark (its median over the repetitions), or -1.
  double counter(const std::string& name, const std::string& key) const;
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, std::vector<double>> samples_;
  std::vector<std::string> errors_;
};

// The summary after the runs, from what `r` kept. The fingerprints are worked out here, on the
// scripted clock, so they are printed even when the benchmarks were filtered out.
void printSummary(const SummaryReporter& r);
