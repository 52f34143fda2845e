// Building a line renderer's world-space line with its colours and widths along it, and its registration.
#include "platform/render/line_renderer.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// Turns the component's points into a world-space line whose colours and widths are spread by
// distance travelled, and hands it to the frame's draw list. BuildLine works from the fields and
// the transform and changes neither; CollectEffects calls it only for the component's own world
// and moves the result out. The registration lists the same fields by name, with a point count
// worked out on request.
std::optional<WorldLine> LineRenderer::BuildLine() const {
  if (!IsActiveAndEnabled() || positions.size() < 2) return std::nullopt;
  WorldLine line;
  line.loop = loop;
  line.points.reserve(positions.size());
  const glm::mat4 toWorld = useWorldSpace ? glm::mat4(1) : transform().LocalToWorld();
  for (const glm::vec3& p : positions) line.points.push_back(glm::vec3(toWorld * glm::vec4(p, 1)));

  // Fraction of the way along the line at each point.
  const size_t n = line.points.size();
  std::vector<float> along(n, 0.f);
  float length = 0;
  for (size_t i = 1; i < n; ++i) {
    length += glm::distance(line.points[i - 1], line.points[i]);
    along[i] = length;
  }
  // Points (0,0,0), (3,0,0), (3,4,0) travel 7. Open, their fractions are 0, 3/7 and 1; as a loop
  // the closing 5 makes the total 12, giving 0, 0.25 and 7/12.
  const float total = length + (loop ? glm::distance(line.points.back(), line.points.front()) : 0.f);
  // Coinciding points would divide by zero, so they are spread by index.
  for (size_t i = 0; i < n; ++i)
    along[i] = total > 0 ? along[i] / total : float(i) / float(loop ? n : n - 1);

  const bool plainGradient = colorGradient.colorKeys.empty() && colorGradient.alphaKeys.empty();
  // One colour throughout leaves colors empty and sets color alone; widths follows the same rule
  // below.
  if (startColor == endColor && plainGradient) {
    line.color = startColor;
  } else {
    line.color = startColor;
    line.colors.reserve(n);
    for (float u : along) line.colors.push_back(glm::mix(startColor, endColor, u) * colorGradient.Evaluate(u));
  }
  line.width = startWidth;
  if (startWidth != endWidth) {
    line.widths.reserve(n);
    for (float u : along) line.widths.push_back(startWidth + (endWidth - startWidth) * u);
  }
  return line;
}

void LineRenderer::CollectEffects(const World& world, EffectDrawList& out) const {
  if (&GetWorld() != &world) return;
  if (std::optional<WorldLine> line = BuildLine()) out.lines.push_back(std::move(*line));
}

VELORIA_REGISTER(LineRenderer, Component) {
  type.Field("positions", &LineRenderer::positions);
  type.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  type.Field("loop", &LineRenderer::loop);
  type.Field("startWidth", &LineRenderer::startWidth);
  type.Field("endWidth", &LineRenderer::endWidth);
  type.Field("startColor", &LineRenderer::startColor);
  type.Field("endColor", &LineRenderer::endColor);
  type.Field("colorGradient", &LineRenderer::colorGradient);
  type.Property("positionCount", ValueType::Int,
                [](const LineRenderer& l) { return Value(int(l.positions.size())); });
}

}  // namespace veloria
