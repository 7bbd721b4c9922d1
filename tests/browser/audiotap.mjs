// A tap on the page's audio graph: an init script that records every node the page makes, its parameters'
// values and scheduled changes, its starts, stops and connections, and a reader that turns a recording into notes.

// Installed before the page's own scripts. window.__tap.take() returns what was made since the last take.
export function installTap() {
  const nodes = [];
  const info = new WeakMap();
  const params = new WeakMap();
  const PARAMS = ['gain', 'frequency', 'pan', 'playbackRate', 'detune', 'Q'];
  const FACTORIES = {
    createGain: 'gain', createOscillator: 'osc', createBiquadFilter: 'filter', createBufferSource: 'source',
    createStereoPanner: 'panner', createWaveShaper: 'shaper', createConvolver: 'convolver',
  };
  const proto = globalThis.BaseAudioContext && BaseAudioContext.prototype;
  if (!proto) return;
  for (const [method, kind] of Object.entries(FACTORIES)) {
    const make = proto[method];
    proto[method] = function (...args) {
      const node = make.apply(this, args);
      const rec = { node, kind, events: {}, starts: [], stops: [], out: [] };
      info.set(node, rec);
      nodes.push(rec);
      for (const p of PARAMS) if (node[p] instanceof AudioParam) params.set(node[p], { rec, name: p });
      return node;
    };
  }
  const log = (param, entry) => {
    const owner = params.get(param);
    if (owner) (owner.rec.events[owner.name] ||= []).push(entry);
  };
  for (const method of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime',
    'setTargetAtTime', 'cancelScheduledValues']) {
    const orig = AudioParam.prototype[method];
    AudioParam.prototype[method] = function (...args) {
      log(this, [method, ...args]);
      return orig.apply(this, args);
    };
  }
  const value = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
  Object.defineProperty(AudioParam.prototype, 'value', {
    get: value.get,
    set(v) {
      log(this, ['value', v]);
      value.set.call(this, v);
    },
  });
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest, ...rest) {
    const rec = info.get(this);
    if (rec) rec.out.push(dest);
    return connect.call(this, dest, ...rest);
  };
  // Buffer sources have a start of their own.
  for (const P of [AudioScheduledSourceNode.prototype, AudioBufferSourceNode.prototype])
    for (const method of ['start', 'stop']) {
      if (!Object.hasOwn(P, method)) continue;
      const orig = P[method];
      P[method] = function (...args) {
        const rec = info.get(this);
        if (rec) rec[method === 'start' ? 'starts' : 'stops'].push(args);
        return orig.apply(this, args);
      };
    }
  const decode = proto.decodeAudioData;
  const decodes = [];
  proto.decodeAudioData = function (buf, ...rest) {
    decodes.push(buf.byteLength);
    return decode.call(this, buf, ...rest);
  };
  let from = 0;
  window.__tap = {
    nodes,
    decodes,
    // Serializable records of the nodes made since the last take, with the graph's own nodes named.
    take() {
      const G = window.__G;
      const named = new Map([[G.master, 'master'], [G.reverb, 'reverb'], [G.chaseGain, 'chaseGain']]);
      const id = new Map(nodes.map((r, i) => [r.node, i]));
      const buffer = (b) => {
        if (!b) return null;
        if (b === G.noiseBuf) return 'noise';
        for (const [name, s] of Object.entries(G.SND)) if (s === b) return name;
        return 'other';
      };
      const out = nodes.slice(from).map((r) => ({
        id: id.get(r.node), kind: r.kind, events: r.events, starts: r.starts, stops: r.stops,
        type: r.node.type ?? null, buffer: buffer(r.node.buffer), loop: r.node.loop ?? null,
        loopStart: r.node.loopStart ?? null, loopEnd: r.node.loopEnd ?? null,
        curve: r.node.curve ? r.node.curve.every((v, i) => v === G.crushCurve[i]) : null,
        out: r.out.map((d) => named.get(d) ?? (d instanceof AudioParam ? 'param' : id.get(d) ?? 'other')),
      }));
      from = nodes.length;
      return out;
    },
    // The scheduled changes of one node's parameter, from the k-th on, with times relative to the audio clock.
    eventsOf(node, param, k = 0) {
      const t = window.__G.audioCtx.currentTime;
      const rec = nodes.find((r) => r.node === node);
      return (rec.events[param] || []).slice(k).map(([m, ...a]) => {
        if (m === 'value') return [m, ...a];
        if (m === 'cancelScheduledValues') return [m, a[0] - t];
        return [m, a[0], a[1] - t, ...a.slice(2)];
      });
    },
  };
}

// The notes a recording holds, one per sound source: its kind and what it passes through on the way to the master.
//   tone:  an oscillator with frequency automation, through a gain (and a panner) to the master
//   bell:  an oscillator with a fixed frequency, through a gain to the master and through a send to the reverb
//   hiss:  the noise through a filter and a gain
//   static: the noise straight through a gain
//   rec:   a recording through a gain (and a panner)
export function notes(recs) {
  const by = new Map(recs.map((r) => [r.id, r]));
  const next = (r) => by.get(r.out.find((d) => typeof d === 'number'));
  const chain = (r) => {
    const path = [];
    for (let n = next(r); n; n = next(n)) path.push(n);
    return path;
  };
  const result = [];
  for (const r of recs) {
    if (r.kind !== 'osc' && r.kind !== 'source') continue;
    const path = chain(r);
    const gain = path.find((n) => n.kind === 'gain');
    const panner = path.find((n) => n.kind === 'panner');
    const filter = path.find((n) => n.kind === 'filter');
    const note = {
      start: r.starts[0] ?? null, stop: r.stops[0] ?? null, pan: panner ? panner.events.pan?.at(-1)?.[1] ?? null : null,
      gain: gain ? gain.events.gain ?? [] : [],
      to: [...new Set([r, ...path].flatMap((n) => n.out.filter((d) => typeof d === 'string')))],
    };
    if (r.kind === 'osc') {
      const sends = gain ? gain.out.map((d) => by.get(d)).filter((n) => n && n.kind === 'gain') : [];
      const send = sends.find((s) => s.out.includes('reverb'));
      if (send) Object.assign(note, { kind: 'bell', send: send.events.gain });
      else note.kind = 'tone';
      Object.assign(note, { type: r.type, freq: r.events.frequency ?? [] });
    } else if (r.buffer === 'noise') {
      note.kind = filter ? 'hiss' : 'static';
      note.loop = r.loop;
      if (filter) Object.assign(note, { filter: filter.type, freq: filter.events.frequency });
    } else {
      Object.assign(note, { kind: 'rec', name: r.buffer, loop: r.loop });
    }
    result.push(note);
  }
  return result;
}
