// The party run: its start, sending one's own state, the host's snapshots and end check, the guests' smoothing,
// the relayed messages' dispatcher, spectating and the ways a run ends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "../core/fields.h"

namespace dm {

struct Game;

// The engine's part of the online state: the party run in progress on this game.
struct Net {
  bool run = false;     // a party run is going on
  bool host = false;    // this game hosts it
  std::string hostId;   // the connection id of the run's host
  double sendT = 0;     // until the player's own state may be sent again
  double snapT = 0;     // until the host's next snapshot
  double endT = 0;      // until the host's next end check
};

template <class V>
void fields(V& v, Net& n) {
  v("run", n.run, READ_ONLY), v("host", n.host, READ_ONLY), v("hostId", n.hostId), v("sendT", n.sendT);
  v("snapT", n.snapT), v("endT", n.endT);
}

// A party member as the server lists it.
struct Member {
  std::string cid, name;
};

// The server's "start": the host's connection id, the members in order, the difficulty and the seed.
struct Start {
  std::string host;
  std::vector<Member> members;
  std::string diff;
  double seed = 0;
};

// A party run begins for this game, known to the server as `cid` and to the players as `name`.
void runStart(Game& g, const Start& s, const std::string& cid, const std::string& name);
// Sends this player's state when its wait is over, or at once with now.
void netState(Game& g, bool now);
void netTick(Game& g, double dt);
void interpEnts(Game& g, double dt);
// A game message relayed by the server from the member `from`.
void onRelay(Game& g, const std::string& from, std::string_view json);
// The party's members changed during the run: the ones who left are gone, and the host may have changed.
void partyChanged(Game& g, const std::string& host, const std::vector<Member>& members);
// The run ends here: the party run, its phones, Smiler, effects and the other players go.
void endRunLocal(Game& g);
// The run was cut short: the reason on a message screen over the main menu.
void abortRun(Game& g, const std::string& reason);
// The host's "end": the results for everyone, or the hard-mode hallway for a player who escaped on Hard.
void runEnded(Game& g, const std::vector<struct Result>& res);

// Spectating a dead or escaped player's teammates.
std::vector<int> alivePlayers(const Game& g);
void startSpectate(Game& g);
void nextSpectate(Game& g);
void updateSpectate(Game& g);

// Relays a game message to one member, to the host or to every other member.
void netTo(Game& g, const std::string& to, const struct Msg& m);

}  // namespace dm
