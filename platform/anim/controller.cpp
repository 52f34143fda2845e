// Animator controllers: blend-tree weights, lookups and the check of a controller's references.
#include "platform/anim/controller.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veloria {

namespace {

// One tolerance serves threshold gaps, vector lengths, squared lengths, angles, a determinant and
// a weight total, so changing it moves all of those cutoffs together.
constexpr float kNearZero = 1e-5f;

// 1D: the two children whose thresholds enclose x, by linear interpolation (the ends hold outside them).
void Weights1D(const std::vector<BlendChild>& children, float x, std::span<float> out) {
  // An index of -1 means no child on that side yet. The scan keeps the closest threshold on each
  // side, so it does not depend on the children's order. With thresholds 0, 2 and 5 and x = 3 it
  // stops at 2 and 5, and the weights come out as 2/3 and 1/3.
  int below = -1, above = -1;
  for (size_t i = 0; i < children.size(); ++i) {
    const float t = children[i].threshold;
    if (t <= x && (below < 0 || t > children[size_t(below)].threshold)) below = int(i);
    if (t >= x && (above < 0 || t < children[size_t(above)].threshold)) above = int(i);
  }
  // Past either end one side stays unfound and borrows the other, which leads into the
  // single-child case below and holds the end clip at full weight.
  if (below < 0) below = above;
  if (above < 0) above = below;
  const float lo = children[size_t(below)].threshold, hi = children[size_t(above)].threshold;
  // Also guards the division: two thresholds closer than the tolerance count as one.
  if (below == above || hi - lo < kNearZero) {
    out[size_t(below)] = 1;
    return;
  }
  const float t = (x - lo) / (hi - lo);
  out[size_t(below)] = 1 - t;
  out[size_t(above)] = t;
}

// Simple directional: the two children next to the input's direction, and the centre child (at the origin) for
// what the input's length leaves; without a centre the two directions share everything.
void WeightsDirectional(const std::vector<BlendChild>& children, glm::vec2 p, std::span<float> out) {
  // If several children sit at the origin, the last one becomes the centre.
  int centre = -1;
  for (size_t i = 0; i < children.size(); ++i)
    if (glm::length(children[i].position) < kNearZero) centre = int(i);
  // A zero input has no direction to compare with, so it is settled before any angle is taken.
  if (glm::length(p) < kNearZero) {
    if (centre >= 0) {
      out[size_t(centre)] = 1;
    } else {
      for (float& w : out) w = 1.f / float(out.size());
    }
    return;
  }
  const float angle = std::atan2(p.y, p.x);
  // The nearest direction counter-clockwise (at or after the input's angle) and clockwise (before it).
  int ccw = -1, cw = -1;
  float ccwGap = std::numeric_limits<float>::max(), cwGap = std::numeric_limits<float>::max();
  for (size_t i = 0; i < children.size(); ++i) {
    if (int(i) == centre) continue;
    const glm::vec2 c = children[i].position;
    float gap = std::atan2(c.y, c.x) - angle;
    // The difference of two atan2 results can be negative, and fmod keeps the sign of its
    // dividend, so two full turns are added first. A child at -90 degrees seen from an input at
    // 135 gives -225, which becomes 135 counter-clockwise and 225 clockwise.
    gap = std::fmod(gap + 4 * glm::pi<float>(), 2 * glm::pi<float>());  // 0..2pi counter-clockwise
    if (gap < ccwGap) ccwGap = gap, ccw = int(i);
    // A child exactly in the input's direction has to count as distance 0 both ways. Without this
    // its clockwise gap would be a full turn and another child would be paired with it.
    const float back = gap < kNearZero ? 0.f : 2 * glm::pi<float>() - gap;
    if (back < cwGap) cwGap = back, cw = int(i);
  }
  if (ccw < 0) {  // only a centre child
    out[size_t(centre)] = 1;
    return;
  }
  const glm::vec2 a = children[size_t(cw)].position, b = children[size_t(ccw)].position;
  float wa = 0, wb = 0;
  const float det = a.x * b.y - a.y * b.x;
  // The determinant is near zero when both directions lie on one line, where the two-direction
  // solution further down would divide by zero.
  if (cw == ccw || std::abs(det) < kNearZero || ccwGap + cwGap > glm::pi<float>() + kNearZero) {
    // One direction (or two that do not enclose the input within a half turn): the nearer by angle alone.
    const int only = ccwGap <= cwGap ? ccw : cw;
    const glm::vec2 c = children[size_t(only)].position;
    // The input projected on the child's direction, as a fraction of the child's distance. For a
    // child at (0, 2) and an input of (0, 1) this is 2 / 4 = 0.5, and a centre child takes the
    // other half.
    const float along = std::clamp(glm::dot(p, c) / glm::dot(c, c), 0.f, 1.f);
    if (centre < 0) {
      out[size_t(only)] = 1;
    } else {
      out[size_t(only)] = along;
      out[size_t(centre)] = 1 - along;
    }
    return;
  }
  // p = wa * a + wb * b.
  wa = (p.x * b.y - p.y * b.x) / det;
  // Cramer's rule for the two unknowns. With a = (1, 0), b = (0, 1) and p = (0.3, 0.5) the weights
  // are 0.3 and 0.5, which leaves 0.2 for the centre.
  wb = (a.x * p.y - a.y * p.x) / det;
  // Rounding can push a weight slightly below zero when the input lies almost on one of the
  // directions.
  wa = std::max(wa, 0.f);
  wb = std::max(wb, 0.f);
  const float sum = wa + wb;
  // An input beyond the line joining the two children sums to more than 1 and is scaled back: with
  // the same a and b, p = (1, 1) gives 0.5 each.
  if (centre < 0 || sum > 1) {
    wa /= sum;
    wb /= sum;
  } else {
    out[size_t(centre)] = 1 - sum;
  }
  out[size_t(cw)] += wa;
  out[size_t(ccw)] += wb;
}

// Freeform: gradient band interpolation in cartesian space; each child's influence falls to 0 on the far side of
// the band toward every other child.
void WeightsFreeform(const std::vector<BlendChild>& children, glm::vec2 p, std::span<float> out) {
  float total = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const glm::vec2 pi = children[i].position;
    float h = 1;
    for (size_t j = 0; j < children.size(); ++j) {
      if (i == j) continue;
      const glm::vec2 d = children[j].position - pi;
      const float len2 = glm::dot(d, d);
      // Children on the same point have no band between them. Skipping the pair avoids dividing by
      // zero and leaves both with equal influence.
      if (len2 < kNearZero) continue;
      // Falls from 1 at this child to 0 at the other one, and the smallest value over all
      // neighbours counts. For children at (0, 0) and (1, 0) and an input of (0.25, 0) the results
      // are 0.75 and 0.25.
      h = std::min(h, 1 - glm::dot(p - pi, d) / len2);
    }
    out[i] = std::max(h, 0.f);
    total += out[i];
  }
  if (total > kNearZero) {
    for (float& w : out) w /= total;
    return;
  }
  // No child has usable influence here, so dividing by the total is out of the question and the
  // closest child plays alone. The lower index wins a tie.
  size_t nearest = 0;
  for (size_t i = 1; i < children.size(); ++i)
    if (glm::length(children[i].position - p) < glm::length(children[nearest].position - p)) nearest = i;
  std::fill(out.begin(), out.end(), 0.f);
  out[nearest] = 1;
}

const char* TypeName(ParameterType t) {
  switch (t) {
    case ParameterType::Float: return "float";
    case ParameterType::Int: return "int";
    case ParameterType::Bool: return "bool";
    case ParameterType::Trigger: return "trigger";
  }
  return "parameter";
}

}  // namespace

// The weights are cleared first because the 1D and directional helpers write just the children
// they pick. With no children, or with too few entries in `out`, the result stays all zero instead
// of summing to 1.
void BlendTree::Weights(glm::vec2 input, std::span<float> out) const {
  std::fill(out.begin(), out.end(), 0.f);
  if (children.empty() || out.size() < children.size()) return;
  if (!std::isfinite(input.x)) input.x = 0;
  if (!std::isfinite(input.y)) input.y = 0;
  switch (type) {
    case BlendTreeType::Simple1D: Weights1D(children, input.x, out); break;
    case BlendTreeType::SimpleDirectional2D: WeightsDirectional(children, input, out); break;
    case BlendTreeType::Freeform2D: WeightsFreeform(children, input, out); break;
  }
}

const AnimatorState* AnimatorLayer::FindState(std::string_view stateName) const {
  for (const AnimatorState& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

// A redeclared parameter is overwritten in place, so the positions of the others in the list do
// not shift.
void AnimatorController::AddParameter(std::string parameterName, ParameterType type, float defaultValue) {
  for (AnimatorParameter& p : parameters)
    if (p.name == parameterName) {
      p.type = type;
      p.defaultValue = defaultValue;
      return;
    }
  parameters.push_back({std::move(parameterName), type, defaultValue});
}

// The reference points into the `layers` vector: finish with it before adding another layer, since
// growth can move the elements.
AnimatorLayer& AnimatorController::AddLayer(std::string layerName, float weight) {
  AnimatorLayer& layer = layers.emplace_back();
  layer.name = std::move(layerName);
  layer.weight = weight;
  return layer;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
  for (const AnimatorParameter& p : parameters)
    if (p.name == parameterName) return &p;
  return nullptr;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return int(i);
  return -1;
}

// Returns at the first fault, so a later one shows up once the earlier one is mended.
std::string AnimatorController::Validate() const {
  if (layers.empty()) return "no layers";
  // Returns an empty string when the parameter fits. An Int parameter is refused too, since blend
  // inputs must be declared as Float.
  auto floatParameter = [&](const std::string& p, const std::string& where) -> std::string {
    const AnimatorParameter* param = FindParameter(p);
    if (!param) return where + " reads the undeclared parameter " + p;
    if (param->type != ParameterType::Float) return where + " reads " + p + ", a " + TypeName(param->type);
    return {};
  };
  for (const AnimatorLayer& layer : layers) {
    const std::string in = "layer " + layer.name;
    if (layer.states.empty()) return in + " has no states";
    if (!layer.defaultState.empty() && !layer.FindState(layer.defaultState))
      return in + " starts in the missing state " + layer.defaultState;
    for (size_t i = 0; i < layer.states.size(); ++i) {
      const AnimatorState& s = layer.states[i];
      const std::string where = in + " state " + s.name;
      // FindState returns the first match, so a different address means an earlier state already
      // has this name and would hide this one from lookups.
      if (layer.FindState(s.name) != &s) return in + " has two states named " + s.name;
      if (s.motion.clip && s.motion.tree) return where + " has both a clip and a blend tree";
      if (const BlendTree* tree = s.motion.tree.get()) {
        if (tree->children.empty()) return where + " has a blend tree without clips";
        for (const BlendChild& c : tree->children)
          if (!c.clip) return where + " has a blend tree child without a clip";
        if (std::string e = floatParameter(tree->parameterX, where); !e.empty()) return e;
        if (tree->type != BlendTreeType::Simple1D)
          if (std::string e = floatParameter(tree->parameterY, where); !e.empty()) return e;
      }
    }
    for (const AnimatorTransition& t : layer.transitions) {
      const std::string where = in + " transition " + t.from + " -> " + t.to;
      if (t.from != "*" && !layer.FindState(t.from)) return where + " leaves a missing state";
      if (!layer.FindState(t.to)) return where + " goes to a missing state";
      // NaN and infinity are refused here as well, under the same message.
      if (!std::isfinite(t.duration) || t.duration < 0) return where + " has a negative duration";
      for (const AnimatorCondition& c : t.conditions)
        if (!FindParameter(c.parameter)) return where + " tests the undeclared parameter " + c.parameter;
    }
  }
  return {};
}

}  // namespace veloria
