// Whether the player must log in first: no account, and no choice to play as a guest.
const GUEST_KEY = 'drevmoor-guest-ok';

let guestOk = readGuestOk();
// The logged-in account; none until accounts exist on this device.
export const session = { ACCT: null };

function readGuestOk() {
  try {
    return localStorage.getItem(GUEST_KEY) === '1';
  } catch {
    return false;
  }
}

export function needLogin() {
  return !session.ACCT && !guestOk;
}

export function setGuestOk(v) {
  guestOk = !!v;
  try {
    if (v) localStorage.setItem(GUEST_KEY, '1');
    else localStorage.removeItem(GUEST_KEY);
  } catch {
    // A storage that refuses keeps the choice for this page only.
  }
}
