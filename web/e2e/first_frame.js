// How soon the page draws: the page's own first-frame mark (ms after navigation) on a first
// visit (a fresh browser profile each run: nothing cached, no service worker) at device
// pixel ratio 1 and 3, and second visits served by the service worker: a reload, which
// also waits for the browser to tear down the first visit's page (its GPU context
// included), and the page opened again after leaving it for a blank one, as a player comes
// back to the game. Min / median / max of N runs, the load average, and with --verbose
// where each run's time goes (the page's performance marks, the files' fetch times, the
// game's start-up line).
//
//   node first_frame.js --dir build/web-test [--runs 5] [--settle MS] [--verbose]
//
// --settle waits MS after the browser starts before the page is opened. Without it the page
// opens at once, while the browser is still starting its GPU process: the page's first WebGL
// context then waits for that (about 0.3 s here), which a phone's running browser does not.
'use strict';

const os = require('os');
const path = require('path');
const browser = require('./browser');

const { option, verbose } = browser;
const dir = path.resolve(option('--dir', 'build/web-test'));
const runs = parseInt(option('--runs', '5'), 10);
const settleMs = parseInt(option('--settle', '0'), 10);
const serve = () => browser.serve(dir);
const launch = (deviceScaleFactor) => browser.launch(browser.BASE_FLAGS, { deviceScaleFactor });

// The first frame's mark, the game's start-up line and the files' timings of the page.
async function visit(page, url, how) {
  const lines = [];
  const listener = (m) => { if (m.text().startsWith('Started')) lines.push(m.text()); };
  page.on('console', listener);
  if (how === 'reload') {
    await page.reload();
  } else {
    if (how === 'reopen') await page.goto('about:blank');
    await page.goto(url + '/index.html');
  }
  await page.waitForFunction(() => window['bubbleride'] && window['bubbleride'].firstFrameMs, null, { timeout: 30000 });
  const r = await page.evaluate(() => ({
    first: window['bubbleride'].firstFrameMs,
    marks: Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])),
    files: performance.getEntriesByType('resource').map((e) => [e.name.split('/').pop().split('?')[0],
      Math.round(e.startTime), `${Math.round(e.requestStart)}/${Math.round(e.responseStart)}/${Math.round(e.responseEnd)}`, e.transferSize]),
    nav: (() => { const n = performance.getEntriesByType('navigation')[0]; return n ? ['fetchStart', 'responseStart', 'responseEnd', 'unloadEventEnd', 'domInteractive'].map((k) => `${k} ${Math.round(n[k])}`).join(', ') : ''; })(),
  }));
  page.off('console', listener);
  r.started = lines[0] || '';
  return r;
}

function describe(r) {
  const files = r.files.map(([n, a, b, size]) => `${n.replace(/\.[0-9a-f]{10}\./, '.')} ${a}-${b}${size === 0 ? ' (cache)' : ''}`);
  const marks = Object.entries(r.marks).map(([k, v]) => `${k} ${Math.round(v)}`);
  return `html ${r.nav}; ${files.join(', ')}${marks.length ? '; ' + marks.join(', ') : ''}; ${r.started.replace(/^Started: /, '')}`;
}

function summary(name, values) {
  const v = [...values].sort((a, b) => a - b);
  return `${name}: min ${v[0].toFixed(0)}, median ${v[Math.floor(v.length / 2)].toFixed(0)}, max ${v[v.length - 1].toFixed(0)} ms (${values.map((x) => x.toFixed(0)).join(' ')})`;
}

(async () => {
  const server = await serve();
  const out = [];
  try {
    for (const ratio of [1, 3]) {
      const firsts = [];
      const seconds = { reload: [], reopen: [] };
      for (let run = 0; run < runs; run++) {
        const context = await launch(ratio);
        const page = context.pages()[0] || (await context.newPage());
        if (settleMs > 0) await new Promise((r) => setTimeout(r, settleMs));
        const cold = await visit(page, server.url, 'first');
        firsts.push(cold.first);
        if (verbose) console.log(`ratio ${ratio} cold ${cold.first.toFixed(0)}: ${describe(cold)}`);
        if (ratio === 1) {
          await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 20000 });
          await page.evaluate(() => navigator.serviceWorker.ready);
          const fromNetwork = [];
          page.on('response', (r) => { if (!r.fromServiceWorker()) fromNetwork.push(r.url()); });
          for (const how of ['reload', 'reopen']) {
            const warm = await visit(page, server.url, how);
            seconds[how].push(warm.first);
            if (verbose) console.log(`ratio 1 second visit (${how}) ${warm.first.toFixed(0)}: ${describe(warm)}`);
          }
          if (fromNetwork.length) console.log(`  second visit fetched from the network: ${fromNetwork.join(', ')}`);
        }
        await context.close();
      }
      out.push(summary(`first visit, ratio ${ratio}`, firsts));
      if (seconds.reload.length) {
        out.push(summary('second visit (service worker, reload), ratio 1', seconds.reload));
        out.push(summary('second visit (service worker, reopened), ratio 1', seconds.reopen));
      }
    }
  } finally {
    server.child.kill();
  }
  for (const line of out) console.log(line);
  console.log(`browser settled ${settleMs} ms before each page; load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
})();
