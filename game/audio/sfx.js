// The sound catalogue's side of the port: the engine asks for an effect by name, volume and stereo position, and
// starts and fades looping sounds.
// The effects are synthesized by the sound engine, which plays them from the page's audio graph once it exists;
// until then a request passes silently and the game runs the same.
export const sfxPort = {
  sfx() {},
  loop() {},
};
