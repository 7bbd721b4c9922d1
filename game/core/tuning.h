// Tuning constants, difficulty profiles, item tables and the renderer's fixed sizes.
#pragma once
#include <cstdint>

namespace dm {

// Player and entity tuning (tiles, seconds, tiles per second).
inline constexpr double WALK = 2.8;
inline constexpr double RUN = 4.6;
inline constexpr double ROAM = 1.7;
inline constexpr double STAM_MAX = 5;
inline constexpr double STAM_REGEN = 1.0;
inline constexpr double STAM_DELAY = 0.5;
inline constexpr double CATCH = 0.55;
inline constexpr double GRAB_R = 1.15;
inline constexpr double ALERT = 0.45;
inline constexpr double START_GRACE = 4;
inline constexpr int KILL_RUST = 5;
inline constexpr double STALKER_PACE = 0.675;
inline constexpr double DAZE_SPEED = 0.16;
inline constexpr double FISHEYE = 0.14;
inline constexpr double REACH_R = 1.15;
inline constexpr double EXTRA_BONUS = 0.05;

// Renderer sizes.
inline constexpr int LV = 24;
inline constexpr int LVM = 23;
inline constexpr int BANDS = 6;
inline constexpr int TEX = 64;
inline constexpr int TEXN = 4096;
inline constexpr int RES[4] = {360, 270, 216, 180};

// A difficulty profile; fovCos is derived when the profile is made active.
struct Profile {
  const char* key;
  const char* name;
  const char* map;
  int rust;
  double speed, giveUp, seeFar, seeNear, fov, fog, stalk, port, hide, flee, viewR, darkSee, darkChase,
      itemChance, drinkChance, smilerChance, smilerLook, smiler2Wait;
  double fovCos;
};

enum Diff : int { DIFF_NORMAL = 0, DIFF_HARD = 1, DIFF_COUNT };
inline constexpr const char* DIFF_KEYS[DIFF_COUNT] = {"normal", "hard"};

// The two profiles, indexed by Diff; mutable only through applyDifficulty's fovCos.
struct Diffs {
  Profile normal{DIFF_KEYS[DIFF_NORMAL], "NORMAL", "normal", 6, 1, 0.3, 11, 2.3, 70, 0, 1.25, 1.5, 3.0, 9, 9.5,
                 4.5, 2.2, 0.30, 0.15, 0.20, 2, 1, 0};
  Profile hard{DIFF_KEYS[DIFF_HARD], "HARD", "hard", 12, 1.25, 1.5, 15, 3.5, 100, 5.5, 1.5, 1.75, 1.6, 8, 5.3,
               6, 3.0, 0.15, 0.05, 0.50, 1, 2, 0};
  Profile& operator[](int i) { return i == DIFF_HARD ? hard : normal; }
  const Profile& operator[](int i) const { return i == DIFF_HARD ? hard : normal; }
};

// Item types; the order is the index used by the item tables.
enum ItemType : int { IT_PHONE, IT_COIL, IT_DRINK, IT_EIS, IT_DOG, IT_SAMSUNG, IT_COUNT };
inline constexpr const char* ITEM_KEYS[IT_COUNT] = {"phone", "coil", "drink", "eis", "dog", "samsung"};
inline constexpr const char* ITEM_NAMES[IT_COUNT] = {"PHONE", "COIL", "DRINK", "EISBONBONS", "DOG", "SECRET PHONE"};
inline constexpr double ITEM_H[IT_COUNT] = {0.3, 0.36, 0.42, 0.32, 0.4, 0.3};

// Returns the item type for a key, or -1 for an unknown one; messages and stored profiles name items by key.
int itemType(const char* key);

}  // namespace dm
