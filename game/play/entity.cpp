// Entities as a run finds them.
#include "entity.h"

namespace dm {

namespace {
constexpr int ENT_ROLE[3] = {CHASER, STALKER, PORTER};
constexpr double SWAY_STEP = 2.1;  // the entities sway out of step with each other
}  // namespace

Entity freshEntity(int n, double roamSp, double chaseSp) {
  Entity e;
  e.idx = n;
  e.role = ENT_ROLE[n];
  e.scare = n;
  e.sway = SWAY_STEP * n;
  e.roamSp = roamSp;
  e.chaseSp = chaseSp;
  return e;
}

}  // namespace dm
