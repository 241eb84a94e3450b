// The browser build played in the system's chromium as a phone would: real touches on the
// pimples' screen positions, the win panel, a lost and restored WebGL context mid-battle
// (with its message), the page hidden and shown, a reload that keeps the progress, the
// analytics lines of the run in order; popping with a thumb resting on the glass, and the
// tester tools, which a three-finger tap opens only on a page opened with ?qa; the battle's
// pixels at the toys at ratio 1 and 3 and the view's scale; the phone held sideways; and a
// reload with the server stopped, played from the service worker.
//
//   node e2e.js --dir build/web-test [--screenshots DIR] [--measure]
//
// --measure adds the frame-rate figures: level 10's first battle five times at ratio 3 and
// at ratio 1 (kept going however many attacks land), each second's rate and the scale the
// view settled at.
// Prints one line per check and "N passed, N failed" last; exits non-zero on a failure.
'use strict';

const fs = require('fs');
const path = require('path');
const browser = require('./browser');

const { args, option, verbose } = browser;
const dir = path.resolve(option('--dir', 'build/web-test'));
const screenshotDir = option('--screenshots', '');
const measure = args.includes('--measure');

const FLAGS = [
  ...browser.BASE_FLAGS,
  // Sound only after a gesture, as on a phone. (The policy named user-gesture-required holds
  // back only cross-origin frames' audio in this browser; this one holds back the page's.)
  '--autoplay-policy=document-user-activation-required',
];
const UNCAPPED_FLAGS = ['--disable-gpu-vsync', '--disable-frame-rate-limit'];

let passed = 0;
let failed = 0;
function check(ok, what, detail) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const serve = () => browser.serve(dir);
const launch = (extraFlags, overrides = {}) => browser.launch([...FLAGS, ...extraFlags], overrides);

// The test-only query of the page (a test build's br_test_state).
async function state(page) {
  return page.evaluate(() => JSON.parse(Module['UTF8ToString'](Module['_br_test_state']())));
}

async function waitFor(page, what, predicate, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await state(page);
    if (predicate(s)) return s;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what + ': ' + JSON.stringify(s));
    await sleep(50);
  }
}

async function waitFirstFrame(page) {
  await page.waitForFunction(() => window['bubbleride'] && window['bubbleride'].firstFrameMs, null, { timeout: 30000 });
  return page.evaluate(() => window['bubbleride'].firstFrameMs);
}

// Waits until the game has run `frames` more frames and at least `ms` have passed.
async function framesPass(page, frames, ms) {
  const start = (await state(page)).frame;
  const end = Date.now() + ms;
  for (;;) {
    await sleep(10);
    const s = await state(page);
    if (s.frame >= start + frames && Date.now() >= end) return s;
  }
}

// Pops pimples until `done(state)` says so, as a player does: one finger on the nearest
// active pimple, held for three frames (at least two physics steps, as a real finger is),
// lifted, and down again on the next one once the game has seen the release. Fingers in
// `resting` stay on the glass, still, all the while.
async function play(page, cdp, done, timeoutMs, resting = []) {
  const end = Date.now() + timeoutMs;
  let touches = 0;
  for (;;) {
    const s = await state(page);
    if (done(s)) return { state: s, touches };
    if (s.lose) throw new Error('the level was lost after ' + touches + ' touches');
    if (Date.now() > end) throw new Error('timed out playing: ' + JSON.stringify(s));
    if (verbose && touches % 9 === 0) console.log(`     frame ${s.frame}, ${s.pimples.length} pimples`);
    if (s.pimples.length === 0) {
      await sleep(50);
      continue;
    }
    const [x, y] = s.pimples[0];
    const point = [...resting, { x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await framesPass(page, 3, 50);
    await lift(cdp, resting);
    touches++;
    await framesPass(page, 1, 0);
  }
}

// Lifts every finger but those in `resting`: a touch event lists the fingers still down,
// and one that ends must list none.
function lift(cdp, resting) {
  if (resting.length === 0) return cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  return cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: resting });
}

// A tap at page pixels (x, y), held as long as a popping touch.
async function tap(page, cdp, x, y) {
  const point = [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await framesPass(page, 3, 50);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The page as the player sees it, also kept in --screenshots DIR as `name`.
async function screenshot(page, name) {
  const shot = await page.screenshot();
  if (screenshotDir) {
    fs.mkdirSync(screenshotDir, { recursive: true });
    fs.writeFileSync(path.join(screenshotDir, name), shot);
    console.log('     screenshot: ' + path.join(screenshotDir, name));
  }
  return shot;
}

async function frameRate(page, seconds) {
  const a = await state(page);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const b = await state(page);
  return (b.frame - a.frame) / ((Date.now() - t0) / 1000);
}

// A page whose saved progress stands at `level` (0-based) and the given coins, as if
// played there.
function seedProgress(context, level, coins) {
  const data = JSON.stringify({ Game: { Level: { Value: level }, Coins: { Value: coins } } });
  return context.addInitScript((item) => {
    if (!localStorage.getItem('bubbleride.prefs')) localStorage.setItem('bubbleride.prefs', item);
  }, JSON.stringify({ Data: data }));
}

// Sound: the page's audio context waits for the first touch (the browser requires a gesture
// before sound), runs after it, the page pulls the engine's mix, pops and coins start voices,
// and nothing about sound goes wrong on the console. Until the touch the page is read
// through CDP without a user gesture: playwright's own evaluate counts as one, which would
// let the context start unasked.
async function audioRun(url) {
  const context = await launch([]);
  const page = context.pages()[0] || (await context.newPage());
  const problems = [];
  const soundLines = [];
  page.on('console', (m) => {
    // Chromium's notice that the processor node is deprecated is expected (web_audio.h).
    if (m.type() === 'warning' && m.text().startsWith('The ScriptProcessorNode is deprecated')) return;
    if (m.type() === 'error' || (m.type() === 'warning' && /audio|sound/i.test(m.text()))) {
      problems.push(m.text());
    }
    if (m.text().includes('Sound: ')) soundLines.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  const cdp = await context.newCDPSession(page);
  const quiet = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(expression + ': ' + JSON.stringify(r.exceptionDetails.exception));
    return r.result.value;
  };
  const audio = () => quiet(`({state: window.brAudio ? window.brAudio.state() : 'none',
    rate: Module._br_test_audio(0), starts: Module._br_test_audio(1),
    pulled: Module._br_test_audio(2), paused: Module._br_test_audio(4),
    underruns: Module._br_test_audio(3), queued: Module._br_test_audio(5),
    latency: window.brAudio ? window.brAudio.latency() : 0,
    frame: JSON.parse(Module.UTF8ToString(Module._br_test_state())).frame})`);
  await page.goto(url + '/index.html');
  for (const end = Date.now() + 30000; Date.now() < end; await sleep(50)) {
    if (await quiet(`!!(window.bubbleride && window.bubbleride.firstFrameMs)`)) break;
  }
  let a = await audio();
  for (const end = Date.now() + 5000; Date.now() < end && a.frame < 60; await sleep(50)) a = await audio();
  check(a.state === 'suspended' && a.paused === 1, 'sound waits for the first touch',
    `context ${a.state}, output ${a.paused ? 'paused' : 'running'}, frame ${a.frame}`);
  await tap(page, cdp, 195, 600);
  for (const end = Date.now() + 5000; Date.now() < end && a.state !== 'running'; await sleep(50)) {
    a = await audio();
  }
  check(a.state === 'running' && a.paused === 0, 'the first touch starts the sound',
    `context ${a.state}, ${a.rate} Hz`);
  const pulledBefore = a.pulled;
  await sleep(1000);
  a = await audio();
  check(a.pulled - pulledBefore >= a.rate * 0.5, 'the page pulls the mix',
    `${a.pulled - pulledBefore} frames in a second, ${a.queued} waiting, ${a.underruns} underruns, ` +
    `browser output latency ${(a.latency * 1000).toFixed(1)} ms`);
  const startsBefore = a.starts;
  const coinsBefore = (await state(page)).coins;
  await play(page, cdp, (x) => x.coins >= coinsBefore + 3, 90000);
  a = await audio();
  check(a.starts >= startsBefore + 6, 'pops and coins are heard', `${a.starts - startsBefore} voices started`);
  // The game's pauses silence the output, and it comes back after them.
  await quiet('Module._br_visibility(1)');
  const hidden = await audio();
  await quiet('Module._br_visibility(0)');
  await page.evaluate(() => {
    window['brLose'] = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window['brLose'].loseContext();
  });
  await waitFor(page, 'context lost', (x) => x.contextLost, 5000);
  const lost = await audio();
  await page.evaluate(() => window['brLose'].restoreContext());
  await waitFor(page, 'context restored', (x) => !x.contextLost, 10000);
  a = await audio();
  check(hidden.paused === 1 && lost.paused === 1 && a.paused === 0,
    'sound pauses while the page is hidden or the WebGL context lost, and comes back');
  const opened = soundLines.filter((l) => l.includes('Sound: Web Audio at'));
  check(opened.length === 1 && soundLines.length === 1, 'one sound line on the console', soundLines.join(' | '));
  check(problems.length === 0, 'no audio error on the console', problems.slice(0, 3).join(' | '));
  await context.close();
}

async function mainRun(url) {
  const context = await launch([]);
  const page = context.pages()[0] || (await context.newPage());
  const consoleLines = [];
  const problems = [];
  page.on('console', (m) => {
    consoleLines.push(m.text());
    if (verbose) console.log('     console: ' + m.text());
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  const cdp = await context.newCDPSession(page);

  // Load and the first frame.
  const t0 = Date.now();
  await page.goto(url + '/index.html');
  const firstFrameMs = await waitFirstFrame(page);
  if (verbose) {
    const timing = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => `${e.name.split('/').pop()} ${e.startTime.toFixed(0)}-${e.responseEnd.toFixed(0)}`).join(', '));
    console.log('     resources: ' + timing);
  }
  check(firstFrameMs > 0, 'first frame drawn', `${firstFrameMs.toFixed(0)} ms after navigation, ${Date.now() - t0} ms wall`);
  const coverGone = await page.evaluate(() => document.getElementById('cover').className === 'gone');
  check(coverGone, 'loading cover removed at the first frame');
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; });
  check(canvas[0] === 780 && canvas[1] === 1688, 'canvas at the device pixel ratio', canvas.join(' x '));

  let s = await waitFor(page, 'level 1 loaded', (x) => x.scenes.length >= 2, 20000);
  check(s.level === 0, 'a fresh page starts at level 1', 'saved index ' + s.level);
  const coinsAtStart = s.coins;

  // Level 1 through real touches to the win panel, then on.
  const played = await play(page, cdp, (x) => x.win && x.next, 120000);
  await sleep(400);
  await screenshot(page, 'web_level1_win.png');
  s = await state(page);
  check(s.coins > coinsAtStart, 'level 1 won by touches, coins earned', `${played.touches} touches, coins ${coinsAtStart} -> ${s.coins}`);
  await tap(page, cdp, s.next[0], s.next[1]);
  s = await waitFor(page, 'level 2 loaded', (x) => x.level === 1 && !x.win && x.pimples.length > 0, 30000);
  check(true, 'the win panel leads on to level 2');

  // Lose the WebGL context mid-battle, then get it back.
  await page.evaluate(() => {
    window['brLose'] = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window['brLose'].loseContext();
  });
  s = await waitFor(page, 'context lost', (x) => x.contextLost, 5000);
  const frameWhileLost = s.frame;
  await sleep(300);
  s = await state(page);
  check(s.frame === frameWhileLost, 'the game pauses while the context is lost');
  await checkNotice(page, 'lost', true, 'a lost context is said on screen');
  await screenshot(page, 'web_context_lost.png');
  await page.evaluate(() => window['brLose'].restoreContext());
  s = await waitFor(page, 'context restored', (x) => !x.contextLost && x.frame > frameWhileLost + 10, 10000);
  await checkNotice(page, 'lost', false, 'the message goes once the context is back');
  const shot = await screenshot(page, 'web_level2_restored.png');
  check(shot.length > 30000, 'the battle is drawn again after the restore', `${shot.length} bytes of screenshot`);
  const before = s;
  // Five pops, and on until a toy's coins have reached the counter: they fly there for a
  // while after the pop that bursts it.
  const after = await play(page, cdp,
    (x) => (x.pimples.length <= before.pimples.length - 5 && x.coins > before.coins) || x.lose, 60000);
  check(after.state.coins > before.coins, 'the battle goes on after the restore',
    `${after.touches} more touches, pimples ${before.pimples.length} -> ${after.state.pimples.length}`);

  await pageHiddenAndShown(page);

  // Reload: level 2 and the same coins.
  await sleep(2500);  // coins in flight reach the counter
  s = await state(page);
  const coinsBefore = s.coins;
  const levelBefore = s.level;
  await page.reload();
  await waitFirstFrame(page);
  s = await waitFor(page, 'level loaded after reload', (x) => x.scenes.length >= 2, 20000);
  check(s.level === levelBefore && s.level === 1, 'a reload comes back at level 2', 'saved index ' + s.level);
  check(s.coins === coinsBefore, 'a reload keeps the coin total', `${coinsBefore} -> ${s.coins}`);

  // The analytics lines of the whole run, in order.
  const analytics = consoleLines.filter((l) => l.startsWith('Analytics: ')).map((l) => {
    const e = JSON.parse(l.slice('Analytics: '.length));
    return e.event === 'init' ? 'init' : `${e.status} ${e.progression.join('/')}`;
  });
  // Level 2 may have been lost (and restarted) before the reload: only its own lines between.
  const head = ['init', 'start Game/Level_1', 'complete Game/Level_1', 'start Game/Level_2'];
  const tail = ['init', 'start Game/Level_2'];
  const middle = analytics.slice(head.length, analytics.length - tail.length);
  const inOrder = JSON.stringify(analytics.slice(0, head.length)) === JSON.stringify(head) &&
    JSON.stringify(analytics.slice(-tail.length)) === JSON.stringify(tail) &&
    analytics.length >= head.length + tail.length &&
    middle.every((l) => l === 'fail Game/Level_2' || l === 'start Game/Level_2');
  check(inOrder, 'analytics lines in order', analytics.join(', '));
  check(problems.length === 0, 'no errors on the console', problems.slice(0, 3).join(' | '));
  await context.close();
  return firstFrameMs;
}

// A thumb resting on the glass over the playfield (low on the left, where no bubble is)
// while another finger pops: the second finger's taps pop as if the thumb were not there.
async function restingThumbRun(url) {
  const context = await launch([]);
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  await page.goto(url + '/index.html');
  await waitFirstFrame(page);
  const before = await waitFor(page, 'level 1 battle', (x) => x.scenes.length >= 2 && x.pimples.length >= 6, 30000);
  const thumb = { x: 40, y: 790, id: 7, radiusX: 6, radiusY: 6, force: 1 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [thumb] });
  await framesPass(page, 3, 50);
  const after = await play(page, cdp, (x) => x.pimples.length <= before.pimples.length - 5 || x.win, 60000, [thumb]);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  check(after.state.pimples.length <= before.pimples.length - 5 || after.state.win,
    'a resting thumb does not keep another finger from popping',
    `${after.touches} touches, pimples ${before.pimples.length} -> ${after.state.pimples.length}`);
  check(!after.state.tools, 'two fingers never open the tester tools');
  await context.close();
}

// The tester tools open by a three-finger tap only on a page opened with ?qa.
async function testerToolsRun(url) {
  for (const [query, opens] of [['', false], ['?qa', true]]) {
    const context = await launch([]);
    const page = context.pages()[0] || (await context.newPage());
    const cdp = await context.newCDPSession(page);
    await page.goto(url + '/index.html' + query);
    await waitFirstFrame(page);
    await waitFor(page, 'level 1 loaded', (x) => x.scenes.length >= 2, 20000);
    const fingers = [0, 1, 2].map((i) => ({ x: 120 + 70 * i, y: 500, id: 20 + i, radiusX: 4, radiusY: 4, force: 1 }));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers });
    await framesPass(page, 3, 50);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const s = await framesPass(page, 2, 0);
    check(s.tools === opens, `a three-finger tap ${opens ? 'opens' : 'leaves shut'} the tester tools on index.html${query}`);
    await context.close();
  }
}

// The busiest shipped battle (level 10's first stage) at the given ratio for `seconds`:
// frames per second of each second, and the view's scale and the frame's draws at the end.
async function measureRun(url, deviceScaleFactor, seconds, uncapped) {
  const context = await launch(uncapped ? UNCAPPED_FLAGS : [], { deviceScaleFactor });
  await seedProgress(context, 9, 0);
  const page = context.pages()[0] || (await context.newPage());
  await page.goto(url + '/index.html');
  await waitFirstFrame(page);
  await waitFor(page, 'level 10 battle', (x) => x.level === 9 && x.pimples.length > 0, 60000);
  // Untouched, the toys win within seconds: the battle is kept going, so that it is the
  // battle that is timed and not the lose panel.
  await page.evaluate(() => Module['_br_test_endless']());
  if (uncapped) await page.evaluate(() => Module['_br_test_uncapped'](1));
  const rates = [];
  for (let i = 0; i < seconds; i++) rates.push(await frameRate(page, 1));
  const s = await state(page);
  if (s.lose || s.win) throw new Error('the measured battle ended');
  await context.close();
  const sorted = [...rates].sort((a, b) => a - b);
  return {
    median: sorted[Math.floor(sorted.length / 2)], rates, scale: s.scale, changes: s.scaleChanges,
    draws: s.draws, triangles: s.triangles,
  };
}

// ---- Phone life: page hidden, phone sideways, a lost context, offline ----------------------

async function checkNotice(page, id, shown, what) {
  const display = await page.evaluate((i) => getComputedStyle(document.getElementById(i)).display, id);
  return check((display !== 'none') === shown, what, `#${id} display ${display}`);
}

// The page goes to the background and back through its real visibilitychange listener:
// this headless browser keeps every tab visible (a second tab in front, a minimised window
// and lifecycle emulation all leave visibilityState alone), so the document's state is set
// as a browser sets it and the event is the browser's own type, sent to the document.
async function pageHiddenAndShown(page) {
  const setVisibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setVisibility(true);
  let s = await waitFor(page, 'hidden', (x) => x.hidden, 5000);
  const frame = s.frame;
  await sleep(400);
  s = await state(page);
  const saved = await page.evaluate(() => localStorage.getItem('bubbleride.prefs') || '');
  check(s.frame === frame && saved.length > 0, 'a hidden page stands still and has saved', `frame ${frame} -> ${s.frame}`);
  await setVisibility(false);
  s = await waitFor(page, 'shown again', (x) => !x.hidden && x.frame > frame + 10, 10000);
  check(true, 'the page shown again goes on');
}

// A phone held sideways: a message over a paused game, gone when it is upright again.
async function sidewaysRun(url) {
  const context = await launch([], { viewport: { width: 844, height: 390 } });
  const page = context.pages()[0] || (await context.newPage());
  await page.goto(url + '/index.html');
  await waitFirstFrame(page);
  await checkNotice(page, 'turn', true, 'sideways, the page asks for the phone upright');
  let s = await waitFor(page, 'paused', (x) => x.paused, 5000);
  const frame = s.frame;
  await sleep(500);
  s = await state(page);
  check(s.frame === frame, 'the game stands still while the phone is sideways', `frame ${frame} -> ${s.frame}`);
  await screenshot(page, 'web_landscape.png');
  await page.setViewportSize({ width: 390, height: 844 });
  s = await waitFor(page, 'upright', (x) => !x.paused && x.frame > frame + 10, 10000);
  await checkNotice(page, 'turn', false, 'upright, the message goes and the game goes on');
  await context.close();
}

// A first visit leaves the game with the service worker; with the server stopped, a reload
// starts from it without the network and plays level 1 to its win. The first frame of both
// visits, in ms after navigation.
async function offlineRun() {
  const server = await serve();
  const context = await launch([]);
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  await page.goto(server.url + '/index.html');
  const first = await waitFirstFrame(page);
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 20000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  server.child.kill();
  await new Promise((r) => server.child.once('exit', r));
  const fromNetwork = [];
  page.on('response', (r) => { if (!r.fromServiceWorker()) fromNetwork.push(r.url()); });
  await page.reload();
  const second = await waitFirstFrame(page);
  check(fromNetwork.length === 0, 'a second visit loads nothing from the network',
    fromNetwork.slice(0, 3).join(', '));
  const played = await play(page, cdp, (x) => x.win && x.next, 120000);
  check(true, 'offline, level 1 is played to its win', `${played.touches} touches`);
  await context.close();
  return { first, second };
}

// ---- The picture: toys drawn whole, not covered by the road --------------------------------

// Decodes an 8-bit RGB or RGBA PNG (what the browser's screenshots are) to {width, height,
// at(x, y) -> [r, g, b]}.
function decodePng(buffer) {
  const zlib = require('zlib');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let p = 8; p < buffer.length;) {
    const length = buffer.readUInt32BE(p);
    const type = buffer.toString('ascii', p + 4, p + 8);
    const body = buffer.subarray(p + 8, p + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    p += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return {
    width, height,
    at: (x, y) => {
      const i = (Math.min(height - 1, Math.max(0, y)) * width + Math.min(width - 1, Math.max(0, x))) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

// Shading makes a colour brighter or darker; its share of each channel stays.
function chroma(rgb) {
  const sum = rgb[0] + rgb[1] + rgb[2] || 1;
  return rgb.map((c) => c / sum);
}
function chromaDistance(a, b) {
  const x = chroma(a), y = chroma(b);
  return Math.hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}
const ROAD_RGB = [140, 143, 158];  // materials/road.json

// Whether the pixel at a toy's lowest bubble is that toy's colour rather than the road's.
function toyColoured(pixel, toy) {
  const own = Math.min(...toy.rgb.map((c) => chromaDistance(pixel, c)));
  return own < 0.06 && own < chromaDistance(pixel, ROAD_RGB);
}

// Level 1's first battle at the given device pixel ratio: at every toy's lowest bubble the
// screenshot shows the toy, not the road drawn over it.
async function pictureRun(url, deviceScaleFactor, query, shotName) {
  const context = await launch([], { deviceScaleFactor });
  const page = context.pages()[0] || (await context.newPage());
  await page.goto(url + '/index.html' + query);
  await waitFirstFrame(page);
  await waitFor(page, 'level 1 battle', (x) => x.toys && x.toys.length >= 2, 30000);
  await sleep(800);  // the toys have walked into view and stand
  const s = await state(page);
  const shot = await screenshot(page, shotName);
  const png = decodePng(shot);
  const misses = [];
  let points = 0;
  for (const toy of s.toys) {
    for (const at of toy.at) {
      const [x, y] = at.map((v) => Math.round(v * deviceScaleFactor));
      const pixel = png.at(x, y);
      points++;
      if (!toyColoured(pixel, toy)) misses.push(`(${at}) is [${pixel}], toy [${toy.rgb[0]}]`);
    }
  }
  check(s.toys.length >= 2 && points >= 2 * s.toys.length && misses.length === 0,
    `toys drawn whole at device pixel ratio ${deviceScaleFactor}`,
    `${points} points on ${s.toys.length} toys` + (misses.length ? ': ' + misses.join('; ') : ''));
  await checkScale(page, deviceScaleFactor, query);
  await context.close();
}

// The view's scale: at ratio 1 the canvas is never scaled (and not multisampled in this
// software GL); a ?scale= query fixes it (never below the layout's size), and the canvas has
// that many pixels.
async function checkScale(page, deviceScaleFactor, query) {
  const s = await state(page);
  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const fixed = parseFloat(new URLSearchParams(query).get('scale')) || 0;
  const detail = `scale ${s.scale}, view ${s.sceneSize.join(' x ')} of ${canvas.join(' x ')}, ${s.scaleChanges} changes, antialias ${s.antialias}`;
  if (deviceScaleFactor === 1) {
    check(s.scale === 1 && s.scaleChanges === 0 && !s.antialias && s.sceneSize[0] === canvas[0],
      'at ratio 1 the view keeps every pixel', detail);
  } else {
    const want = Math.max(fixed, 1 / deviceScaleFactor);
    const css = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    check(!s.antialias && Math.abs(s.scale - want) < 1e-3 && s.scaleChanges === 0 &&
      Math.abs(canvas[0] - Math.round(css[0] * deviceScaleFactor * want)) <= 1 &&
      Math.abs(canvas[1] - Math.round(css[1] * deviceScaleFactor * want)) <= 1 &&
      s.sceneSize[0] === canvas[0] && s.sceneSize[1] === canvas[1],
    `at ratio ${deviceScaleFactor} the query fixes the view's scale`, detail);
  }
}

(async () => {
  const server = await serve();
  let code = 0;
  try {
    await audioRun(server.url);
    await mainRun(server.url);
    await restingThumbRun(server.url);
    await testerToolsRun(server.url);
    await pictureRun(server.url, 1, '', 'web_battle_ratio1.png');
    await pictureRun(server.url, 3, '?scale=0.5', 'web_battle_ratio3.png');
    await sidewaysRun(server.url);
    const visits = await offlineRun();
    console.log(`     first frame: ${visits.first.toFixed(0)} ms, from the service worker ${visits.second.toFixed(0)} ms`);
    if (measure) {
      // Five runs at each ratio: the median of each run's seconds after the view settled.
      for (const ratio of [3, 1]) {
        const medians = [];
        for (let run = 0; run < 5; run++) {
          const m = await measureRun(server.url, ratio, 16, false);
          const settled = m.rates.slice(6).sort((a, b) => a - b);
          medians.push(settled[Math.floor(settled.length / 2)]);
          console.log(`     ratio ${ratio} run ${run + 1}: ${m.rates.map((r) => r.toFixed(0)).join(' ')} fps, scale ${m.scale.toFixed(3)} after ${m.changes} changes, ${m.draws} draws, ${m.triangles} triangles`);
        }
        medians.sort((a, b) => a - b);
        console.log(`     ratio ${ratio}: median fps min ${medians[0].toFixed(1)}, median ${medians[2].toFixed(1)}, max ${medians[4].toFixed(1)}; load ${require('os').loadavg().map((l) => l.toFixed(1)).join(' ')}`);
      }
    }
  } catch (e) {
    check(false, 'the run finished', e.message);
  } finally {
    server.child.kill();
  }
  console.log(`${passed} passed, ${failed} failed`);
  if (failed > 0) code = 1;
  process.exit(code);
})();
