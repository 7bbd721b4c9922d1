// The sound catalogue's side of the port: the engine asks for effects by name, recordings, steerable voices and
// the chase hum. The effects are synthesized by the sound engine, which plays them from the page's audio graph once
// it exists; until then a request passes silently and the game runs the same.
export const sfxPort = {
  sfx() {},
  playSnd() {},
  voice() {},
  steer() {},
  hush() {},
  hum() {},
};
