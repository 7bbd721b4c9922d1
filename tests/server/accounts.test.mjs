// Connection and accounts against the real server: hello, sign-up, log-in, resume, log-out, profile saves,
// one connection per account, throttled log-ins, and accounts kept across a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, Client, player, newName, tempDir } from './harness.mjs';

let server;
before(async () => {
  server = await startServer(['--login-fails', '3']);
});
after(() => server.stop());

test('hello is answered by welcome with an id that stays for the connection', async () => {
  const a = await Client.hello(server);
  const b = await Client.hello(server);
  assert.match(a.cid, /^[a-z0-9]{12}$/);
  assert.notEqual(a.cid, b.cid);
  a.send({ t: 'hello', v: 'v4.1.0' });
  assert.equal((await a.next('welcome')).cid, a.cid);
  await Promise.all([a.close(), b.close()]);
});

test('invalid JSON is dropped and unknown types are ignored', async () => {
  const a = await Client.hello(server);
  for (const text of ['{not json', '[1,2]', '"hello"', '{"t":"nosuch"}', '{"t":5}', '{}']) a.send(text);
  assert.deepEqual(await a.drain(), []);
  await a.close();
});

test('sign-up and log-in refusals carry the reason word', async () => {
  const taken = await player(server, 'tk');
  const c = await Client.hello(server);
  const cases = [
    [{ t: 'signup', user: 'ab', pass: 'long enough' }, 'bad'],
    [{ t: 'signup', user: 'has space', pass: 'long enough' }, 'bad'],
    [{ t: 'signup', user: 'hy-phen', pass: 'long enough' }, 'bad'],
    [{ t: 'signup', user: 'x'.repeat(17), pass: 'long enough' }, 'bad'],
    [{ t: 'signup', user: 12345, pass: 'long enough' }, 'bad'],
    [{ t: 'signup', user: newName('w'), pass: 'abc' }, 'weak'],
    [{ t: 'signup', user: newName('w'), pass: 1234 }, 'weak'],
    [{ t: 'signup', user: taken.user.toUpperCase(), pass: 'long enough' }, 'taken'],
    [{ t: 'login', user: taken.user, pass: 'not it' }, 'wrong'],
    [{ t: 'login', user: newName('nobody'), pass: 'secret-pass' }, 'wrong'],
  ];
  for (const [message, word] of cases) {
    c.send(message);
    assert.deepEqual(await c.next('auth'), { t: 'auth', ok: false, err: word, resume: false }, JSON.stringify(message));
  }
  await Promise.all([c.close(), taken.close()]);
});

test('sign-up, log-in and resume answer auth with user, token, stored profile and fresh', async () => {
  const c = await Client.hello(server);
  const user = newName('Mixed');
  c.send({ t: 'signup', user, pass: 'pässwörd' });
  const signup = await c.next('auth');
  assert.equal(signup.ok, true);
  assert.equal(signup.user, user);
  assert.match(signup.token, /^[0-9a-f]{64}$/);
  assert.deepEqual(signup.data, { ach: {}, secret: null, rot: 0 });
  assert.equal(signup.fresh, true);

  const profile = { ach: { dismissed: 1700000000000, wing: 1 }, secret: 'dog', rot: 2 };
  c.send({ t: 'save', data: profile });
  await c.close();

  const d = await Client.hello(server);
  d.send({ t: 'login', user: user.toLowerCase(), pass: 'pässwörd' });
  const login = await d.next('auth');
  assert.deepEqual([login.ok, login.user, login.fresh, login.data], [true, user, true, profile]);
  assert.notEqual(login.token, signup.token);
  await d.close();

  const e = await Client.hello(server);
  e.send({ t: 'resume', user, token: signup.token });
  const resumed = await e.next('auth');
  assert.deepEqual([resumed.ok, resumed.user, resumed.token, resumed.fresh, resumed.data], [true, user, signup.token, false, profile]);
  await e.close();
});

test('a refused resume says resume; log-out ends the token', async () => {
  const a = await player(server, 'lo');
  const c = await Client.hello(server);
  const refusals = [
    { user: a.user, token: 'f'.repeat(64) },
    { user: newName('other'), token: a.token },
    { user: a.user },
  ];
  for (const r of refusals) {
    c.send({ t: 'resume', ...r });
    assert.deepEqual(await c.next('auth'), { t: 'auth', ok: false, err: 'token', resume: true }, JSON.stringify(r));
  }
  a.send({ t: 'logout', token: a.token });
  a.send({ t: 'save', data: { ach: {} } });
  assert.deepEqual(await a.next('err'), { t: 'err', msg: 'login' });
  c.send({ t: 'resume', user: a.user, token: a.token });
  assert.equal((await c.next('auth')).ok, false);
  await Promise.all([a.close(), c.close()]);
});

test('a save keeps achievements the stored profile has and pushes them back in prof', async () => {
  const a = await player(server, 'pf');
  a.send({ t: 'save', data: { ach: { wing: 5, eco: 6 }, secret: null, rot: 0 } });
  a.send({ t: 'save', data: { ach: { eco: 7 }, secret: 'samsung', rot: 1, extra: '<b>as data</b>' } });
  const prof = await a.next('prof');
  assert.deepEqual(prof.data, { ach: { eco: 7, wing: 5 }, secret: 'samsung', rot: 1, extra: '<b>as data</b>' });
  const refusals = [
    [{ t: 'save', data: 'text' }, 'bad'],
    [{ t: 'save' }, 'bad'],
    [{ t: 'save', data: { ach: {}, pad: 'x'.repeat(2100) } }, 'big'],
  ];
  for (const [message, word] of refusals) {
    a.send(message);
    assert.deepEqual(await a.next('err'), { t: 'err', msg: word });
  }
  assert.deepEqual(await a.drain(), []);
  await a.close();
});

test('signing in elsewhere sends replaced to the older connection only', async () => {
  const a = await player(server, 'rp');
  const other = await player(server, 'rq');
  const b = await Client.hello(server);
  b.send({ t: 'login', user: a.user, pass: 'secret-pass' });
  assert.equal((await b.next('auth')).ok, true);
  assert.deepEqual(await a.next('replaced'), { t: 'replaced' });
  assert.deepEqual(await other.drain(), []);
  a.send({ t: 'save', data: { ach: {} } });
  assert.deepEqual(await a.next('err'), { t: 'err', msg: 'login' });
  await Promise.all([a.close(), b.close(), other.close()]);
});

test('failed log-ins are throttled per account with slow', async () => {
  const a = await player(server, 'th');
  const c = await Client.hello(server);
  const answers = [];
  for (let i = 0; i < 4; i += 1) {
    c.send({ t: 'login', user: a.user, pass: 'wrong guess' });
    answers.push((await c.next('auth')).err);
  }
  c.send({ t: 'login', user: a.user, pass: 'secret-pass' });
  answers.push((await c.next('auth')).err);
  assert.deepEqual(answers, ['wrong', 'wrong', 'wrong', 'slow', 'slow']);
  await Promise.all([a.close(), c.close()]);
});

test('failed log-ins are throttled per address with slow; other addresses still try', async () => {
  const s = await startServer(['--login-fails-address', '3']);
  const c = await Client.hello(s, { localAddress: '127.0.0.3' });
  const elsewhere = await Client.hello(s, { localAddress: '127.0.0.4' });
  const answers = [];
  for (let i = 0; i < 4; i += 1) {
    c.send({ t: 'login', user: newName('guess'), pass: 'wrong guess' });
    answers.push((await c.next('auth')).err);
  }
  elsewhere.send({ t: 'login', user: newName('guess'), pass: 'wrong guess' });
  answers.push((await elsewhere.next('auth')).err);
  assert.deepEqual(answers, ['wrong', 'wrong', 'wrong', 'slow', 'wrong']);
  await Promise.all([c.close(), elsewhere.close()]);
  await s.stop();
});

test('a restart keeps accounts, tokens and profiles', async () => {
  const data = tempDir();
  const first = await startServer([], { data });
  const a = await player(first, 'rs');
  a.send({ t: 'save', data: { ach: { final: 42 }, secret: 'dog', rot: 3 } });
  await a.drain();
  await first.stop();

  const second = await startServer([], { data });
  const b = await Client.hello(second);
  b.send({ t: 'resume', user: a.user, token: a.token });
  const resumed = await b.next('auth');
  assert.deepEqual([resumed.ok, resumed.data], [true, { ach: { final: 42 }, secret: 'dog', rot: 3 }]);
  b.send({ t: 'login', user: a.user, pass: 'secret-pass' });
  assert.equal((await b.next('auth')).ok, true);
  await b.close();
  await second.stop();
});
