// What the browser tools share: their command-line options, the system's chromium with
// software WebGL2 on a phone's screen, and the game's own static server on a free port.
'use strict';

const { chromium } = require('playwright-core');
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const verbose = args.includes('--verbose');
const serveScript = path.resolve(__dirname, '..', 'serve.py');

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const BASE_FLAGS = [
  '--headless', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
    .toString().trim();
}

// A static server for `dir` on a free loopback port; resolves with its base address.
function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [serveScript, '--port', '0', '--dir', dir], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.on('data', (chunk) => {
      const m = /http:\/\/[^\s]+/.exec(chunk.toString());
      if (m) resolve({ child, url: m[0].replace(/\/$/, '') });
    });
    child.on('exit', (code) => reject(new Error('server exited with ' + code)));
  });
}

// A fresh browser profile (nothing cached, no service worker) with `flags`, on a phone's
// screen unless `overrides` say otherwise.
async function launch(flags, overrides = {}) {
  const userDataDir = fs.mkdtempSync('/tmp/br-chromium-');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(), headless: true, args: flags, ...PHONE, ...overrides,
  });
  // The browser may still be writing its cache as it closes: a folder left behind is harmless.
  context.on('close', () => {
    try {
      fs.rmSync(userDataDir, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    } catch (e) {
      if (verbose) console.log('     left ' + userDataDir + ': ' + e.message);
    }
  });
  return context;
}

module.exports = { args, option, verbose, BASE_FLAGS, serve, launch };
