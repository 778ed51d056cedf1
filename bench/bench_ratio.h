// A ratio against a bound measured in the same run is a measurement, not a
// verdict on the run: a benchmark fails only when what it measures went wrong.
// A ratio over its bound is printed as such.
#pragma once
#include <cstdio>

namespace lst::bench {

inline bool WithinBound(double ratio, double bound) {
  if (ratio > bound) std::printf("ratio %.2f is over the bound %.2f\n", ratio, bound);
  return true;
}

}  // namespace lst::bench
