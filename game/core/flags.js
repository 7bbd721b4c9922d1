// Switches that live on the page because the page acts on them: mouse look without the pointer lock (input), sound
// muted (audio), and the frame-rate readout shown (the frame loop).
export const FLAGS = { noLock: false, muted: false, perfOn: false };
