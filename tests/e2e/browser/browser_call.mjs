// The web terminal in a real browser: Debian's Chromium, headless, driven by playwright-core.
// The built gateway serves the page on loopback with the door and the sample directory behind
// it; the tests read what the caller sees from the terminal's own buffer.
//
//   node browser_call.mjs TELNETD DOOR DOOR-DIRECTORY ARTEFACT-DIRECTORY
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';

const [telnetd, door, doorDir, artefacts] = process.argv.slice(2);
const Banner = 'Mervano Registry Version 2.0';
const IntroPrompt = 'Type (Q)uit or Press ENTER To Continue -> ';
const FirstMenuPrompt = '(Q)uit Select Listing Number or Press ENTER to continue -> ';
const ListingPause = 'Press ENTER To Continue OR (Q) = QUIT -> ';
const Closed = 'The connection is closed.';

// Chromium as Debian installs it, found on PATH; no browser of the driver's own.
function FindChromium() {
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const path = join(dir, name);
            try {
                accessSync(path, constants.X_OK);
                return path;
            } catch {
                // not here
            }
        }
    }
    throw new Error('no chromium on PATH: the browser tests need Debian\'s chromium (apt-get install chromium)');
}

// The gateway, its log read line by line.
class Gateway {
    constructor(args) {
        this.lines = [];
        this.waiters = [];
        this.process = spawn(telnetd, args, { stdio: ['ignore', 'ignore', 'pipe'], env: PrivateEnvironment });
        createInterface({ input: this.process.stderr }).on('line', (line) => {
            this.lines.push(line);
            this.waiters = this.waiters.filter((waiter) => !waiter(line));
        });
    }

    // Where the log stands now, for line().
    mark() {
        return this.lines.length;
    }

    // The first log line matching `pattern` from `since` on, within `limit` ms.
    line(pattern, since = 0, limit = 10000) {
        const found = this.lines.slice(since).find((line) => pattern.test(line));
        if (found) return Promise.resolve(found);
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                reject(new Error(`no log line like ${pattern} in:\n${this.lines.slice(since).join('\n')}`));
            }, limit);
            this.waiters.push((line) => {
                if (!pattern.test(line)) return false;
                clearTimeout(timer);
                resolve(line);
                return true;
            });
        });
    }

    // The gateway's running children (the doors).
    children() {
        const pid = this.process.pid;
        const text = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim();
        return text === '' ? [] : text.split(' ').map(Number);
    }

    // Waits until no door runs.
    async idle(limit = 10000) {
        const deadline = Date.now() + limit;
        while (this.children().length > 0 && Date.now() < deadline) await Sleep(20);
        assert.deepEqual(this.children(), [], 'no door is left running');
    }

    stop() {
        this.process.kill('SIGTERM');
    }
}

function Sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// What the terminal holds, one string a row.
function ScreenRows(page) {
    return page.evaluate(() => {
        const buffer = globalThis.terminal.buffer.active;
        const rows = [];
        for (let y = 0; y < buffer.length; ++y) rows.push(buffer.getLine(y).translateToString(true));
        return rows;
    });
}

// Waits until the terminal shows `text` (the last rows, where the door writes).
async function WaitForScreen(page, text, limit = 10000) {
    try {
        await page.waitForFunction((wanted) => {
            const buffer = globalThis.terminal?.buffer.active;
            if (!buffer) return false;
            for (let y = 0; y < buffer.length; ++y) {
                if (buffer.getLine(y).translateToString(true).includes(wanted)) return true;
            }
            return false;
        }, text, { timeout: limit, polling: 50 });
    } catch (fault) {
        throw new Error(`the terminal never showed "${text}"; it shows:\n${(await ScreenRows(page)).join('\n')}`);
    }
}

const scratch = mkdtempSync(join(tmpdir(), 'mervano-web-'));
// The doors offer their consoles, and would log, in places of the test's own, never in
// /run/mervano or the machine's log.
mkdirSync(join(scratch, 'run'), { mode: 0o700 });
const PrivateEnvironment = {
    ...process.env,
    XDG_RUNTIME_DIR: join(scratch, 'run'),
    MERVANO_SYSLOG_SOCKET: join(scratch, 'log'),
};
let gateway;
let browser;
let pageAddress;

before(async () => {
    gateway = new Gateway(['--listen', '127.0.0.1', '--port', '0', '--web', '0', '--node-dir',
        join(scratch, 'nodes'), '--door-binary', door, doorDir]);
    const line = await gateway.line(/web page at http:\/\/\S+/);
    pageAddress = line.match(/http:\/\/\S+/)[0];
    browser = await chromium.launchPersistentContext(join(scratch, 'profile'), {
        executablePath: FindChromium(),
        headless: true,
        // The driver adds --no-sandbox itself (the tests run as root in CI).
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
        viewport: { width: 1000, height: 640 },
    });
});

after(async () => {
    await browser?.close();
    gateway?.stop();
    rmSync(scratch, { recursive: true, force: true });
});

test('a caller reads a listing on the page and quits', { timeout: 40000 }, async () => {
    const page = await browser.newPage();
    const log = gateway.mark();
    const outside = [];
    page.on('request', (request) => {
        if (!request.url().startsWith(pageAddress.replace(/\/$/, ''))) outside.push(request.url());
    });
    await page.goto(pageAddress);

    await WaitForScreen(page, Banner);
    const rows = await ScreenRows(page);
    // The banner's box and blocks, code page 437 on the wire as UTF-8 on the screen.
    assert.ok(rows.some((row) => row.includes('╒═════') && row.includes('╕')), rows.join('\n'));
    assert.ok(rows.some((row) => row.includes('▐')), rows.join('\n'));
    const call = await gateway.line(/ call node=\d+ /, log);
    assert.match(call, new RegExp(`peer=127\\.0\\.0\\.1:\\d+ via=${pageAddress.replace(/\/$/, '')}`));

    await WaitForScreen(page, IntroPrompt);
    await page.keyboard.press('Enter');
    await WaitForScreen(page, FirstMenuPrompt);
    mkdirSync(artefacts, { recursive: true });
    await page.screenshot({ path: join(artefacts, 'web-first-menu-page.png') });

    // A slip mended with Backspace: the door reads 1, the first listing.
    await page.keyboard.type('7');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await WaitForScreen(page, 'ANCHOR DINER');
    await WaitForScreen(page, ListingPause);
    await page.keyboard.type('q');
    await WaitForScreen(page, FirstMenuPrompt);

    await page.keyboard.type('q');
    await page.keyboard.press('Enter');
    await page.getByText(Closed).waitFor({ state: 'visible', timeout: 10000 });
    assert.ok(await page.getByRole('button', { name: 'Connect again' }).isVisible());
    assert.match(await gateway.line(/ end node=\d+ .* how=quit/, log), /via=http/);
    assert.deepEqual(outside, [], 'the page loads only from the gateway');

    // Connecting again is a new call.
    await page.getByRole('button', { name: 'Connect again' }).click();
    await WaitForScreen(page, Banner);
    assert.ok(await page.getByText(Closed).isHidden());
    await page.close();
});

test('keys reach the door as a PC terminal sends them', { timeout: 30000 }, async () => {
    const page = await browser.newPage();
    const sent = [];
    page.on('websocket', (socket) => socket.on('framesent', (frame) => sent.push(frame.payload)));
    await page.goto(pageAddress);
    await WaitForScreen(page, IntroPrompt);
    const keys = [
        ['Enter', '\r'],
        ['Backspace', '\x08'],
        ['Delete', '\x7f'],
        ['ArrowUp', '\x1b[A'],
        ['ArrowDown', '\x1b[B'],
        ['ArrowRight', '\x1b[C'],
        ['ArrowLeft', '\x1b[D'],
    ];
    await page.keyboard.press('Enter');
    await WaitForScreen(page, FirstMenuPrompt);
    // What the page sends for one key press.
    const press = async (key) => {
        sent.length = 0;
        await page.keyboard.press(key);
        for (let waited = 0; sent.length === 0 && waited < 2000; waited += 10) await Sleep(10);
        await Sleep(50);
        return [...sent];
    };
    for (const [key, wanted] of keys) assert.deepEqual(await press(key), [wanted], key);
    // A screen that asks for application cursor keys does not change what the door gets.
    await page.evaluate(() => new Promise((resolve) => globalThis.terminal.write('\x1b[?1h', resolve)));
    assert.deepEqual(await press('ArrowUp'), ['\x1b[A']);
    await page.close();
});

test('closing the page in the middle of a listing ends the door within a second', { timeout: 30000 }, async (t) => {
    await gateway.idle();
    const log = gateway.mark();
    const page = await browser.newPage();
    await page.goto(pageAddress);
    await WaitForScreen(page, IntroPrompt);
    await page.keyboard.press('Enter');
    await WaitForScreen(page, FirstMenuPrompt);
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await WaitForScreen(page, ListingPause);
    const doors = gateway.children();
    assert.equal(doors.length, 1, 'one door runs');

    await page.close();
    const closed = Date.now();
    while (existsSync(`/proc/${doors[0]}`) && Date.now() - closed < 5000) {
        await Sleep(10);
    }
    const took = Date.now() - closed;
    t.diagnostic(`the door ended ${took} ms after the page closed`);
    assert.ok(took < 1000, `the door ended ${took} ms after the page closed`);
    assert.match(await gateway.line(/ end node=\d+ .* how=hang-up/, log), /via=http/);
});
