// Starts Debian's Chromium headless for the browser test and the figures, through puppeteer-core
// (which never downloads a browser of its own), in a fresh profile that close() removes.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

async function launchChromium() {
  const executablePath = findChromium();
  if (!fs.existsSync(executablePath))
    throw new Error(`no Chromium at ${executablePath}: install Debian's chromium (make deps) or set CHROMIUM`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-chromium-'));
  // No background traffic: this machine reaches no network but the package registries.
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium will not start as root without it
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath, headless: true, args, timeout: 60000, protocolTimeout: 60000 });
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { launchChromium };
