// The tiled bake: static geometry into one Recast heightfield per tile (terrain straight from its grid, triangles
// bucketed by tile, obstacles carved by their outline), then Detour tile data added to one tiled mesh.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/nav/nav_internal.h"

namespace veloria {

namespace {

/// Recast's messages go to the engine log, each kind once per bake (the detail mesh repeats its fix-ups tile after
/// tile with other numbers); progress and timers stay off.
class BakeContext : public rcContext {
 public:
  BakeContext() : rcContext(true) {}

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int) override {
    if (category != RC_LOG_ERROR && category != RC_LOG_WARNING) return;
    std::string kind(msg);
    // The text without its digits is the key, so messages that differ only in a tile or vertex
    // number count as one kind. The first of them is logged with its numbers intact.
    std::erase_if(kind, [](char c) { return c >= '0' && c <= '9'; });
    if (!m_seen.insert(kind).second) return;
    if (category == RC_LOG_ERROR)
      Log::Error(std::string("navigation bake: ") + msg, "nav");
    else
      Log::Warning(std::string("navigation bake: ") + msg, "nav");
  }

 private:
  // Kinds already logged. The set lives as long as the context, and BakeTiledNavMesh makes a new
  // one for each bake.
  std::set<std::string> m_seen;
};

// This and the next four deleters let unique_ptr hand Recast objects back to Recast's own free
// functions, so the early returns in BuildTile need no cleanup.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

/// A footprint marked unwalkable between two heights.
struct Carve {
  std::vector<float> outline;  ///< convex, x y z per corner
  glm::vec2 min{0}, max{0};    ///< its extent across the ground
  // The height range in which floor is removed; PrepareCarves decides whether it reaches past the
  // top of the obstacle.
  float low = 0, high = 0;
};

// A rectangle on the ground. The y of these vectors holds the world's z.
struct XZBox {
  glm::vec2 min, max;
};

/// Counter-clockwise convex hull of points across the ground (monotone chain).
std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> points) {
  std::sort(points.begin(), points.end(), [](const glm::vec2& a, const glm::vec2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // One or two points enclose no area. They are returned as they are, and PrepareCarves falls back
  // to the bounds for fewer than three corners.
  if (points.size() < 3) return points;
  // Positive when o, a, b turn left. The loops drop the middle point on <= 0, so points along a
  // straight edge disappear as well.
  auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<glm::vec2> hull(points.size() * 2);
  size_t k = 0;
  for (const glm::vec2& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The way back along the other side starts at the second-last point. `lower` keeps this pass
  // from removing points of the finished first chain.
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The pass ends on the starting point again, so the last entry is a duplicate: a unit square
  // reaches k = 5 and returns 4 corners.
  hull.resize(k - 1);
  return hull;
}

/// Everything the tiles of one bake read.
struct BakeInput {
  // Borrowed from the caller for the length of the bake.
  const StaticGeometry* geometry = nullptr;
  // A copy, because the bake may raise cellHeight for a very high world.
  NavMeshSettings settings;
  rcConfig config{};
  glm::vec2 origin{0};
  float tileWorld = 0;
  int tilesX = 0, tilesZ = 0;
  float minY = 0, maxY = 0;
  // Indexed by tz * tilesX + tx. A triangle is listed in every tile whose bordered box it touches,
  // so neighbours share some; carvesByTile works the same way.
  std::vector<std::vector<int>> trianglesByTile;
  std::vector<Carve> carves;
  std::vector<std::vector<int>> carvesByTile;

  // With origin 0, tiles of 32 and a margin of 2, tile (1, 0) covers x from 30 to 66 and z from -2
  // to 34.
  XZBox TileBox(int tx, int tz, float margin) const {
    const glm::vec2 lo = origin + glm::vec2(float(tx), float(tz)) * tileWorld;
    return {lo - glm::vec2(margin), lo + glm::vec2(tileWorld) + glm::vec2(margin)};
  }
  /// Tiles whose box (with the border) an extent touches, clamped to the grid.
  void TileRange(const XZBox& box, float margin, int* x0, int* z0, int* x1, int* z1) const {
    *x0 = std::clamp(int(std::floor((box.min.x - margin - origin.x) / tileWorld)), 0, tilesX - 1);
    *x1 = std::clamp(int(std::floor((box.max.x + margin - origin.x) / tileWorld)), 0, tilesX - 1);
    *z0 = std::clamp(int(std::floor((box.min.y - margin - origin.y) / tileWorld)), 0, tilesZ - 1);
    *z1 = std::clamp(int(std::floor((box.max.y + margin - origin.y) / tileWorld)), 0, tilesZ - 1);
  }
};

/// Outlines and height ranges of the obstacles: what must carry no floor (inside, and on top of tall ones).
std::vector<Carve> PrepareCarves(const StaticGeometry& g, const NavMeshSettings& s) {
  const size_t triangleCount = g.indices.size() / 3;
  // Triangles sorted by their lowest x, so those inside an obstacle are found by a range search.
  std::vector<std::pair<float, int>> byMinX;
  byMinX.reserve(triangleCount);
  for (size_t t = 0; t < triangleCount; ++t) {
    const float x = std::min({g.vertices[g.indices[t * 3]].x, g.vertices[g.indices[t * 3 + 1]].x,
                              g.vertices[g.indices[t * 3 + 2]].x});
    byMinX.emplace_back(x, int(t));
  }
  std::sort(byMinX.begin(), byMinX.end());

  std::vector<Carve> carves;
  carves.reserve(g.obstacles.size());
  for (size_t i = 0; i < g.obstacles.size(); ++i) {
    const Bounds& b = g.obstacles[i];
    // Slack for rounding, part fixed and part relative, so that a shape's own triangles on the
    // surface of its bounds count as inside. A side of 10 grows by 0.0011 at each end.
    const glm::vec3 eps = glm::vec3(1e-4f) + b.Size() * 1e-4f;
    const Bounds grown{b.min - eps, b.max + eps};
    auto inside = [&](const glm::vec3& p) {
      return p.x >= grown.min.x && p.x <= grown.max.x && p.y >= grown.min.y && p.y <= grown.max.y &&
             p.z >= grown.min.z && p.z <= grown.max.z;
    };
    // The outline seen from above: the hull of every triangle that lies wholly inside the shape's bounds, which
    // follows a turned box instead of its axis-aligned bounds.
    std::vector<glm::vec2> points;
    // The -1 sorts before every triangle index, so triangles starting exactly at grown.min.x are
    // included. The scan can stop once the lowest x passes the far side.
    auto it = std::lower_bound(byMinX.begin(), byMinX.end(), std::make_pair(grown.min.x, -1));
    for (; it != byMinX.end() && it->first <= grown.max.x; ++it) {
      const int t = it->second;
      const glm::vec3& a = g.vertices[g.indices[t * 3]];
      const glm::vec3& bb = g.vertices[g.indices[t * 3 + 1]];
      const glm::vec3& c = g.vertices[g.indices[t * 3 + 2]];
      // All three corners must be inside, which keeps large ground triangles that merely pass
      // under the obstacle out of its outline.
      if (!inside(a) || !inside(bb) || !inside(c)) continue;
      for (const glm::vec3* p : {&a, &bb, &c}) points.emplace_back(p->x, p->z);
    }
    std::vector<glm::vec2> hull = ConvexHull(std::move(points));
    // No triangle lay inside, or all points fell on one line: the axis-aligned footprint serves
    // instead.
    if (hull.size() < 3)
      hull = {{b.min.x, b.min.z}, {b.max.x, b.min.z}, {b.max.x, b.max.z}, {b.min.x, b.max.z}};

    // What it stands on: terrain under its footprint, or the top of another shape that it rests on or sinks into.
    const XZBox foot{{b.min.x, b.min.z}, {b.max.x, b.max.z}};
    // Its highest support counts: a block sunk into a slope can be stepped onto from the uphill side.
    float highestSupport = -INFINITY;
    // A surface counts as support from one climb below the obstacle's bottom up to its top. Lower
    // ones are too far away to be stood on, and higher ones are above it.
    auto support = [&](float y) {
      if (y >= b.min.y - s.maxClimb && y <= b.max.y) highestSupport = std::max(highestSupport, y);
    };
    for (const auto& terrain : g.terrains) {
      const glm::vec2 lo(terrain->origin.x, terrain->origin.z), hi = lo + terrain->Extent();
      // Five samples, the corners and the centre, stand for the terrain under the footprint; those
      // outside this grid are skipped.
      const glm::vec2 samples[] = {foot.min, foot.max, {foot.min.x, foot.max.y}, {foot.max.x, foot.min.y},
                                   (foot.min + foot.max) * 0.5f};
      for (const glm::vec2& p : samples)
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) support(terrain->SampleHeight(p.x, p.y));
    }
    for (size_t j = 0; j < g.obstacles.size(); ++j) {
      const Bounds& o = g.obstacles[j];
      // The comparisons are strict, so shapes that only share an edge do not support each other.
      if (j == i || !(o.min.x < b.max.x && o.max.x > b.min.x && o.min.z < b.max.z && o.max.z > b.min.z)) continue;
      support(o.max.y);
    }
    // With maxClimb 0.4 and ground at 0, a box 1.0 high is tall and a kerb 0.3 high is not. An
    // obstacle without any support is not tall either, so its top stays walkable.
    const bool tall = std::isfinite(highestSupport) && b.max.y - highestSupport > s.maxClimb;

    Carve carve;
    carve.low = b.min.y - s.cellHeight;
    // A tall obstacle is carved past its top, a low one only to two cells below it so that its top
    // keeps its floor. With cellHeight 0.2, a tall box from 0 to 1 is carved from -0.2 to 1.4, and
    // a low one from 0 to 0.3 only from -0.2 to -0.1.
    carve.high = tall ? b.max.y + 2 * s.cellHeight : b.max.y - 2 * s.cellHeight;
    if (carve.high <= carve.low) continue;  // a thin slab: nothing fits inside it
    // The y stored here is only a filler: rcMarkConvexPolyArea reads x and z of the corners and
    // takes the heights as separate arguments.
    for (const glm::vec2& p : hull) carve.outline.insert(carve.outline.end(), {p.x, b.min.y, p.y});
    carve.min = foot.min;
    carve.max = foot.max;
    carves.push_back(std::move(carve));
  }
  return carves;
}

/// Appends the terrain cells that overlap a box across the ground as triangles (the physics' diagonal and winding).
void AppendTerrain(const HeightField& f, const XZBox& box, std::vector<float>& verts, std::vector<int>& tris) {
  const glm::vec2 lo(f.origin.x, f.origin.z), hi = lo + f.Extent();
  if (box.max.x < lo.x || box.min.x > hi.x || box.max.y < lo.y || box.min.y > hi.y) return;
  // A grid of 5 samples has 4 cells, so the last valid cell is count - 2. The clamp also brings a
  // box that reaches past the edge back to the outermost cell.
  auto cell = [&](float world, float origin, int count) {
    return std::clamp(int(std::floor((world - origin) / f.cellSize)), 0, count - 2);
  };
  const int c0 = cell(box.min.x, f.origin.x, f.columns), c1 = cell(box.max.x, f.origin.x, f.columns);
  const int r0 = cell(box.min.y, f.origin.z, f.rows), r1 = cell(box.max.y, f.origin.z, f.rows);
  // Indices start after the vertices already in the list, so appending to a non-empty buffer works
  // too.
  const int base = int(verts.size() / 3);
  // Vertices per row, one more than the cells: columns 2 to 4 are 3 cells and 4 vertices.
  const int width = c1 - c0 + 2;
  for (int r = r0; r <= r1 + 1; ++r)
    for (int c = c0; c <= c1 + 1; ++c)
      verts.insert(verts.end(), {f.origin.x + float(c) * f.cellSize, f.origin.y + f.At(c, r),
                                 f.origin.z + float(r) * f.cellSize});
  for (int r = 0; r <= r1 - r0; ++r)
    for (int c = 0; c <= c1 - c0; ++c) {
      // a is the cell's corner, b the next column, d the next row and e the opposite corner. Both
      // triangles share the edge a-e and face upwards; Recast judges slope by the normal, so the
      // reverse order would make the terrain unwalkable.
      const int a = base + r * width + c, b = a + 1, d = a + width, e = d + 1;
      tris.insert(tris.end(), {a, e, b, a, d, e});
    }
}

/// One tile's Detour data (dtAlloc'd), or nullptr when the tile holds no walkable polygon.
unsigned char* BuildTile(BakeContext& ctx, const BakeInput& in, int tx, int tz, int* dataSize, int* polygons) {
  const StaticGeometry& g = *in.geometry;
  // A copy, since each tile sets its own bounds while the shared configuration stays const.
  rcConfig cfg = in.config;
  // The tile is voxelised with a margin around it, so that erosion and region building near its
  // edge see the neighbouring ground.
  const float border = float(cfg.borderSize) * cfg.cs;
  const XZBox box = in.TileBox(tx, tz, border);
  cfg.bmin[0] = box.min.x;
  cfg.bmin[1] = in.minY;
  cfg.bmin[2] = box.min.y;
  cfg.bmax[0] = box.max.x;
  cfg.bmax[1] = in.maxY;
  cfg.bmax[2] = box.max.y;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;

  // Terrain, straight from each grid.
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  bool anything = false;
  for (const auto& terrain : g.terrains) {
    verts.clear();
    tris.clear();
    AppendTerrain(*terrain, box, verts, tris);
    if (tris.empty()) continue;
    const int nt = int(tris.size() / 3);
    // Areas start as unwalkable and the next call marks only triangles within the slope limit.
    // Steep ones are still rasterized, so they block without offering floor.
    areas.assign(size_t(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), int(verts.size() / 3), tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), int(verts.size() / 3), tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
      return nullptr;
    anything = true;
  }
  // Static triangles bucketed to this tile.
  const std::vector<int>& mine = in.trianglesByTile[size_t(tz * in.tilesX + tx)];
  if (!mine.empty()) {
    tris.clear();
    tris.reserve(mine.size() * 3);
    // The indices keep referring to the whole vertex array, which is passed in full below, so no
    // vertices are copied per tile.
    for (int t : mine) tris.insert(tris.end(), {g.indices[t * 3], g.indices[t * 3 + 1], g.indices[t * 3 + 2]});
    const int nt = int(mine.size());
    // Reads the vertex array as consecutive floats, x y z per vertex. A non-empty bucket means
    // there is at least one vertex to take the address of.
    const float* soup = &g.vertices[0].x;
    areas.assign(size_t(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup, int(g.vertices.size()), tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, soup, int(g.vertices.size()), tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
      return nullptr;
    anything = true;
  }
  if (!anything) return nullptr;

  // The order matters: the first filter makes small steps such as kerbs walkable again, and the
  // ledge filter must come after it, or its decisions could be undone. The last one drops floor
  // without room for the agent to stand.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return nullptr;
  // The compact field holds everything needed from here on, so the larger solid one is freed
  // early.
  solid.reset();
  // Obstacles before erosion, so the walkable area keeps the agent's radius from them too.
  for (int c : in.carvesByTile[size_t(tz * in.tilesX + tx)]) {
    const Carve& carve = in.carves[size_t(c)];
    rcMarkConvexPolyArea(&ctx, carve.outline.data(), int(carve.outline.size() / 3), carve.low, carve.high,
                         RC_NULL_AREA, *chf);
  }
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  // rcBuildRegions grows its regions from this distance field, so it has to be built after the
  // last change to the walkable area.
  if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
  // Cells in the border are kept out of the regions, so the polygons end at the true tile edge and
  // meet those of the next tile.
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return nullptr;
  // Not an error: the tile has geometry but no floor left after filtering, so it ends without a
  // message.
  if (contours->nconts == 0) return nullptr;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return nullptr;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail ||
      !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return nullptr;
  if (poly->npolys == 0) return nullptr;
  // Vertex indices in the polygon data are 16 bits wide and 0xffff is reserved.
  if (poly->nverts >= 0xffff) {
    Log::Error("navigation bake: tile (" + std::to_string(tx) + ", " + std::to_string(tz) +
                   ") has too many vertices; use smaller tiles",
               "nav");
    return nullptr;
  }
  // A Detour query filter accepts a polygon only if it shares a flag with the include mask, so a
  // polygon left at 0 would not be found.
  for (int i = 0; i < poly->npolys; ++i) poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params;
  // Zeroing also sets the optional inputs that are not filled in below, such as off-mesh links, to
  // none.
  std::memset(&params, 0, sizeof(params));
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // These three are in world units, unlike the cell counts of the same names in `cfg`.
  params.walkableHeight = in.settings.agentHeight;
  params.walkableRadius = in.settings.agentRadius;
  params.walkableClimb = in.settings.maxClimb;
  // Detour calls the second ground axis y, so the z index of the tile goes into tileY.
  params.tileX = tx;
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  // The block comes from Detour's allocator and passes to the caller, who must give it to the mesh
  // or release it with dtFree.
  if (!dtCreateNavMeshData(&params, &data, dataSize)) return nullptr;
  *polygons = poly->npolys;
  return data;
}

// The bits needed to number v items: 1 gives 0, 5 gives 3 and 8 gives 3.
int CeilLog2(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

}  // namespace

NavMeshPtr BakeTiledNavMesh(const StaticGeometry& g, const NavMeshSettings& settings, NavBakeReport* report,
                            Bounds* meshBounds) {
  const auto started = std::chrono::steady_clock::now();
  *report = {};
  if (g.empty || (g.terrains.empty() && g.indices.empty())) {
    Log::Warning("navigation bake: the world has no static geometry to bake", "nav");
    return nullptr;
  }

  BakeInput in;
  in.geometry = &g;
  in.settings = settings;
  NavMeshSettings& s = in.settings;
  // One cell of room below the lowest point, and an agent's height above the highest so that floor
  // up there still has headroom.
  in.minY = g.bounds.min.y - s.cellHeight;
  in.maxY = g.bounds.max.y + s.agentHeight;
  const float span = in.maxY - in.minY;
  // Recast stores span heights in a limited number of bits. Cells are enlarged once the world
  // would use more than nine tenths of that range: with a limit of 8191, a height of 1000 m at 0.1
  // needs 10000 cells, so cellHeight becomes about 0.136.
  if (span / s.cellHeight > float(RC_SPAN_MAX_HEIGHT) * 0.9f) {
    const float cellHeight = span / (float(RC_SPAN_MAX_HEIGHT) * 0.9f);
    Log::Warning("navigation bake: the world is " + FormatNumber(span) + " m high; cellHeight " +
                     FormatNumber(s.cellHeight) + " becomes " + FormatNumber(cellHeight),
                 "nav");
    // `s` refers to in.settings, so the new value reaches the configuration below and
    // PrepareCarves. This must stay ahead of every line that divides by the cell height.
    s.cellHeight = cellHeight;
  }

  rcConfig& cfg = in.config;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Rounding goes against the agent: height and radius up, climb down. With cells 0.2 high, a
  // height of 1.7 becomes 9 cells and a climb of 0.5 becomes 2. Recast needs at least 3 cells of
  // height.
  cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = int(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are in cells: isolated regions under 64 are dropped, and those under 400 are merged
  // into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // The largest number of corners Detour stores per polygon.
  cfg.maxVertsPerPoly = 6;
  // A tile is a whole number of cells, so its real side may differ from the setting: 32 m at a
  // cell size of 0.3 gives 107 cells, or 32.1 m. The code below uses tileWorld for that reason.
  cfg.tileSize = std::max(16, int(std::lround(s.tileSize / cfg.cs)));
  // The agent's radius for the erosion plus three spare cells. With a radius of 2 cells the border
  // is 5, and a tile of 107 cells is voxelised as 117 by 117.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  in.tileWorld = float(cfg.tileSize) * cfg.cs;
  in.origin = glm::vec2(g.bounds.min.x, g.bounds.min.z);
  // Rounded up so that the last tile covers the remainder, and at least 1 for a world without
  // extent on this axis.
  in.tilesX = std::max(1, int(std::ceil((g.bounds.max.x - g.bounds.min.x) / in.tileWorld)));
  in.tilesZ = std::max(1, int(std::ceil((g.bounds.max.z - g.bounds.min.z) / in.tileWorld)));
  const int tileBits = CeilLog2(unsigned(in.tilesX) * unsigned(in.tilesZ));
  if (tileBits > 14) {
    Log::Error("navigation bake: " + std::to_string(in.tilesX) + " x " + std::to_string(in.tilesZ) +
                   " tiles of " + FormatNumber(in.tileWorld) + " m are too many; use larger tiles",
               "nav");
    return nullptr;
  }
  // Tile and polygon numbers share a 32-bit reference with a salt of at least 10 bits, which
  // leaves 22. A grid of 12 tiles takes 4 bits and leaves 18 for up to 262144 polygons per tile;
  // the limit of 14 tile bits still leaves 8, or 256 polygons.
  const int polyBits = std::min(20, 22 - tileBits);
  report->tiles = in.tilesX * in.tilesZ;

  // Triangles and carves bucketed by the tiles (with their borders) they touch.
  const float border = float(cfg.borderSize) * cfg.cs;
  const size_t tileCount = size_t(report->tiles);
  in.trianglesByTile.resize(tileCount);
  for (size_t t = 0; t < g.indices.size() / 3; ++t) {
    const glm::vec3& a = g.vertices[g.indices[t * 3]];
    const glm::vec3& b = g.vertices[g.indices[t * 3 + 1]];
    const glm::vec3& c = g.vertices[g.indices[t * 3 + 2]];
    const XZBox box{{std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z})},
                    {std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z})}};
    int x0, z0, x1, z1;
    // The border used here must equal the one in BuildTile, or a tile would miss triangles that
    // lie inside its margin.
    in.TileRange(box, border, &x0, &z0, &x1, &z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) in.trianglesByTile[size_t(z * in.tilesX + x)].push_back(int(t));
  }
  in.carves = PrepareCarves(g, s);
  in.carvesByTile.resize(tileCount);
  for (size_t c = 0; c < in.carves.size(); ++c) {
    int x0, z0, x1, z1;
    in.TileRange({in.carves[c].min, in.carves[c].max}, border, &x0, &z0, &x1, &z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) in.carvesByTile[size_t(z * in.tilesX + x)].push_back(int(c));
  }

  NavMeshPtr mesh(dtAllocNavMesh());
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  // The same corner that TileBox counts from, so tile (x, z) means the same square to the bake and
  // to Detour.
  params.orig[0] = in.origin.x;
  params.orig[1] = g.bounds.min.y;
  params.orig[2] = in.origin.y;
  params.tileWidth = in.tileWorld;
  params.tileHeight = in.tileWorld;
  params.maxTiles = report->tiles;
  params.maxPolys = 1 << polyBits;
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    Log::Error("navigation bake: the mesh could not be set up", "nav");
    return nullptr;
  }

  BakeContext ctx;
  // Starts inside out, so the first tile added sets both ends.
  Bounds bounds{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
  for (int z = 0; z < in.tilesZ; ++z)
    for (int x = 0; x < in.tilesX; ++x) {
      int size = 0, polygons = 0;
      unsigned char* data = BuildTile(ctx, in, x, z, &size, &polygons);
      // Covers empty tiles and failed ones alike: the tile is skipped and the bake goes on.
      if (!data) continue;
      // With DT_TILE_FREE_DATA the mesh owns the block once addTile succeeds. When it is refused,
      // or holds more polygons than a reference can number, the block is still ours and is freed
      // here.
      if (polygons > params.maxPolys || dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        Log::Error("navigation bake: tile (" + std::to_string(x) + ", " + std::to_string(z) + ") left out", "nav");
        dtFree(data);
        continue;
      }
      ++report->tilesWithPolygons;
      report->polygons += polygons;
      const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh.get())->getTileAt(x, z, 0);
      if (tile && tile->header) {
        bounds.Encapsulate(glm::vec3(tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]));
        bounds.Encapsulate(glm::vec3(tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]));
      }
    }
  report->milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The mesh is released on return and `meshBounds` stays untouched, but the report keeps its tile
  // count and time.
  if (report->polygons == 0) {
    Log::Warning("navigation bake: nothing in the world is walkable with these settings", "nav");
    return nullptr;
  }
  *meshBounds = bounds;
  return mesh;
}

}  // namespace veloria
