// The log kept for inspection through the debug handle: short "kind:detail" texts, at most 400.
const LOG_MAX = 400;

export const LOG = [];

export function addLog(entry) {
  if (LOG.length < LOG_MAX) LOG.push(entry);
}

// The engine's port method for its log entries.
export const logPort = { log: addLog };
