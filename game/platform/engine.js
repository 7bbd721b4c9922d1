// The JS side of the seam: instantiates the engine from the document's bytes and answers its shell port.
import { addLog } from '../core/log.js';

const enc = new TextEncoder();
const dec = new TextDecoder();

// The engine's exports once it is running, and its memory.
export let E = null;
let memory = null;
// What the engine's port calls land on; the view module fills these in.
export const shell = { present() {}, viewResized() {} };

// Decodes base64 text straight into bytes; the browser's own decoder where it has one.
export function fromBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text.trim());
  const bin = atob(text.trim());
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function buffer() {
  return memory.buffer;
}

// Reads a NUL-terminated text from engine memory.
export function str(ptr) {
  const b = new Uint8Array(memory.buffer);
  let end = ptr;
  while (b[end]) end++;
  return dec.decode(b.subarray(ptr, end));
}

// Writes a text into the engine's scratch buffer, NUL-terminated, for the next call that reads it.
export function putStr(s) {
  const bytes = enc.encode(String(s));
  const size = E.dm_scratch_size() - 1;
  if (bytes.length > size) throw new RangeError('text too long for the engine: ' + bytes.length + ' bytes');
  const p = E.dm_scratch();
  const b = new Uint8Array(memory.buffer, p, bytes.length + 1);
  b.set(bytes);
  b[bytes.length] = 0;
}

// Copies bytes into freshly allocated engine memory; the caller frees the pointer.
export function putBytes(bytes) {
  const p = E.dm_alloc(bytes.length);
  new Uint8Array(memory.buffer, p, bytes.length).set(bytes);
  return p;
}

export async function startEngine(bytes) {
  const imports = {
    dm: {
      present: () => shell.present(),
      view_resized: (w, h) => shell.viewResized(w, h),
      log: (p, n) => addLog(dec.decode(new Uint8Array(memory.buffer, p, n))),
    },
  };
  const { instance } = await WebAssembly.instantiate(bytes, imports);
  E = instance.exports;
  memory = E.memory;
  E._initialize();
  const seed = new Uint32Array(2);
  crypto.getRandomValues(seed);
  E.dm_init(seed[0], seed[1]);
  return E;
}
