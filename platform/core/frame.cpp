// Fixed-step arithmetic.
#include "platform/core/frame.h"

#include <cmath>

namespace veloria {

FixedStepPlan FixedSteps(double accumulator, double scaledDelta, double fixedStep, int maxSteps) {
  FixedStepPlan plan;
  if (fixedStep <= 0) return plan;
  double acc = accumulator + (scaledDelta > 0 ? scaledDelta : 0);
  // A small tolerance so that 50 frames of 0.02 s pay for exactly 50 steps despite rounding.
  const double eps = fixedStep * 1e-9;
  int steps = int(std::floor((acc + eps) / fixedStep));
  if (steps > maxSteps) {
    plan.steps = maxSteps;
    plan.accumulator = 0;
    return plan;
  }
  acc -= steps * fixedStep;
  plan.steps = steps;
  plan.accumulator = acc < 0 ? 0 : acc;
  return plan;
}

}  // namespace veloria
