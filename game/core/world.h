// The world grid: tile codes, per-cell arrays, door records, special cells and the world queries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fields.h"

namespace dm {

enum Tile : uint8_t { T_FLOOR = 0, T_BRICK = 1, T_DOOR = 2, T_EXIT = 3, T_BOARD = 4, T_LOCK = 5 };

struct Door {
  int i;
  double cx, cy;
  int axis;
  double hold;
};

template <class V>
void fields(V& v, Door& d) {
  v("i", d.i, READ_ONLY), v("cx", d.cx, READ_ONLY), v("cy", d.cy, READ_ONLY), v("axis", d.axis, READ_ONLY);
  v("hold", d.hold);
}

struct Spot {
  double x, y;
};

template <class V>
void fields(V& v, Spot& s) {
  v("x", s.x), v("y", s.y);
}

// Every map-derived array and list; replaced as a whole by loadMap.
struct World {
  std::string name;  // the map loaded, empty before the first load
  int MW = 0, MH = 0;
  std::vector<uint8_t> grid, floorId, doorAxis, HALL, EXTRA, VIS;
  std::vector<float> doorOpen;
  std::vector<int16_t> doorAt, BFSQ, HID, TRUE, REACH;
  std::vector<Door> doors;
  std::vector<int16_t> openCells, hallCells, classCells, extraCells;
  std::vector<Spot> rustSpots, classSpots;
  Spot spawns[3] = {{0, 0}, {0, 0}, {0, 0}};
  std::optional<Spot> dogSpawn;
  double startX = 1.5, startY = 1.5;
  double exitX = -999, exitY = -999;
  // Neighbour offsets east, west, south, north; the last two follow MW.
  int NB[4] = {1, -1, 0, 0};
};

template <class V>
void fields(V& v, World& w) {
  v("mapName", w.name), v("MW", w.MW, READ_ONLY), v("MH", w.MH, READ_ONLY);
  v("grid", w.grid), v("floorId", w.floorId), v("doorOpen", w.doorOpen), v("doorAxis", w.doorAxis);
  v("doorAt", w.doorAt), v("HALL", w.HALL), v("EXTRA", w.EXTRA), v("VIS", w.VIS), v("BFSQ", w.BFSQ);
  v("HID", w.HID), v("TRUE", w.TRUE), v("REACH", w.REACH), v.list("doors", w.doors);
  v("openCells", w.openCells), v("hallCells", w.hallCells), v("classCells", w.classCells);
  v("extraCells", w.extraCells), v.list("rustSpots", w.rustSpots), v.list("classSpots", w.classSpots);
  v.list("spawns", w.spawns), v.maybe("dogSpawn", w.dogSpawn), v("startX", w.startX), v("startY", w.startY);
  v("exitX", w.exitX), v("exitY", w.exitY), v("NB", w.NB);
}

inline constexpr double BODY = 0.2;  // half the side of a body's square, for standing and walking
inline constexpr int DXS[4] = {1, -1, 0, 0};
inline constexpr int DYS[4] = {0, 0, 1, -1};

// The map texts, one string per row.
struct MapText {
  const char* name;
  const char* const* rows;
  int count;
};
const MapText* findMap(const char* name);

// Makes the named map the world grid; false for an unknown name (nothing changes then).
bool loadMap(World& w, const char* name);
bool solid(const World& w, double x, double y);
bool canStand(const World& w, double x, double y);
bool los(const World& w, double x0, double y0, double x1, double y1, bool thruDoors);
bool fatLos(const World& w, double x0, double y0, double x1, double y1);
// Whether a point lies off the hallways: in a classroom, an other room or a door.
bool inRoom(const World& w, double x, double y);
void bfs(World& w, std::vector<int16_t>& field, int start, bool hiddenOnly, int allow, int block);

}  // namespace dm
