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
    gateway = new Gateway(['--listen', '127.0.0.1', '--port', '0', '--web', '0', '--nodes', '8', '--per-address', '8', '--node-dir',
        join(scratch, 'nodes'), '--door-binary', door, doorDir]);
    const line = await gateway.line(/web page at http:\/\/\S+/);
    pageAddress = line.match(/http:\/\/\S+/)[0];
    browser = await chromium.launch({
        executablePath: FindChromium(),
        headless: true,
        // The driver adds --no-sandbox itself (the tests run as root in CI).
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
});

after(async () => {
    await browser?.close();
    gateway?.stop();
    rmSync(scratch, { recursive: true, force: true });
});

// A window of a desktop's size, unless told otherwise.
function NewPage(options = {}) {
    return browser.newPage({ viewport: { width: 1000, height: 640 }, ...options });
}

test('a caller reads a listing on the page and quits', { timeout: 40000 }, async () => {
    const page = await NewPage();
    const log = gateway.mark();
    const outside = [];
    const answers = [];
    page.on('request', (request) => {
        if (!request.url().startsWith(pageAddress.replace(/\/$/, ''))) outside.push(request.url());
    });
    page.on('response', (response) => answers.push([new URL(response.url()).pathname, response.status()]));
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
    assert.deepEqual(answers.filter(([, status]) => status >= 400), [], 'nothing the page asked for is missing');
    // Its icon, which a headless browser does not fetch by itself: the one the page names, and
    // the one a browser asks for by default.
    const icons = await page.evaluate(() => Promise.all(
        [document.querySelector('link[rel=icon]').href, '/favicon.ico'].map(async (url) => {
            const answer = await fetch(url);
            return [answer.status, answer.headers.get('content-type'), new Uint8Array(await answer.arrayBuffer()).slice(0, 4).join(',')];
        })));
    // An icon file's header: reserved 0, type 1.
    assert.deepEqual(icons, Array(2).fill([200, 'image/vnd.microsoft.icon', '0,0,1,0']));

    // The caller's Enter after the goodbye starts nothing: the keys stay with the terminal.
    const ended = gateway.mark();
    assert.equal(await page.evaluate(() => document.activeElement === globalThis.terminal.textarea), true);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await Sleep(500);
    assert.ok(await page.getByText(Closed).isVisible());
    assert.ok(!gateway.lines.slice(ended).some((line) => / call node=/.test(line)), gateway.lines.slice(ended).join('\n'));
    // The key the page names connects again, and so does the button.
    assert.ok(await page.getByText('or press C').isVisible());
    await page.keyboard.press('c');
    await WaitForScreen(page, IntroPrompt);
    assert.ok(await page.getByText(Closed).isHidden());
    await gateway.line(/ call node=\d+ /, ended);
    await page.keyboard.type('q');
    await page.keyboard.press('Enter');
    await page.getByText(Closed).waitFor({ state: 'visible', timeout: 10000 });
    await page.getByRole('button', { name: 'Connect again' }).click();
    await WaitForScreen(page, Banner);
    assert.ok(await page.getByText(Closed).isHidden());
    assert.equal(await page.evaluate(() => document.activeElement === globalThis.terminal.textarea), true);
    await page.close();
});

// Where the terminal stands in the window, and how large its font is.
function TerminalPlace(page) {
    return page.evaluate(() => {
        const terminal = globalThis.terminal;
        const box = terminal.element.getBoundingClientRect();
        const rows = terminal.element.querySelectorAll('.xterm-rows > div');
        const last = rows[rows.length - 1].getBoundingClientRect();
        const page = document.scrollingElement;
        return {
            columns: terminal.cols, rows: terminal.rows, shownRows: rows.length,
            left: box.left, top: box.top, right: box.right, bottom: box.bottom,
            lastRowBottom: last.bottom, lastRowRight: last.right,
            windowWidth: innerWidth, windowHeight: innerHeight,
            pageWidth: page.scrollWidth, pageHeight: page.scrollHeight,
            fontSize: terminal.options.fontSize,
        };
    });
}

// The whole 80 by 25 inside the window, with nothing off it to scroll to, in a font that can be
// read, and as large as the window allows (it fills the window's width or its height).
async function AssertFits(page, what) {
    // The terminal is fitted in the frame after a change of the window.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const place = await TerminalPlace(page);
    const shown = `${what}: ${JSON.stringify(place)}`;
    assert.equal(place.columns, 80, shown);
    assert.equal(place.rows, 25, shown);
    assert.equal(place.shownRows, 25, shown);
    assert.ok(place.left >= 0 && place.top >= 0, shown);
    assert.ok(place.right <= place.windowWidth && place.bottom <= place.windowHeight, shown);
    assert.ok(place.lastRowBottom <= place.windowHeight && place.lastRowRight <= place.windowWidth, shown);
    assert.ok(place.pageWidth <= place.windowWidth && place.pageHeight <= place.windowHeight, shown);
    assert.ok(place.fontSize >= 8, shown);
    const filled = Math.max((place.right - place.left) / place.windowWidth,
        (place.bottom - place.top) / place.windowHeight);
    assert.ok(filled >= 0.85, shown);
    return place;
}

const Windows = [
    { what: 'a desktop window of 1280x800', width: 1280, height: 800 },
    { what: 'a small window of 640x480', width: 640, height: 480 },
    { what: 'a phone of 390x844', width: 390, height: 844, phone: true },
];
for (const size of Windows) {
    test(`the whole terminal fits ${size.what}`, { timeout: 30000 }, async (t) => {
        const viewport = { width: size.width, height: size.height };
        const page = await NewPage(size.phone
            ? { viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : { viewport });
        await page.goto(pageAddress);
        await WaitForScreen(page, IntroPrompt);
        const place = await AssertFits(page, size.what);
        t.diagnostic(`font ${place.fontSize} px, terminal ${Math.round(place.right - place.left)}x${Math.round(place.bottom - place.top)}`);
        mkdirSync(artefacts, { recursive: true });
        await page.screenshot({ path: join(artefacts, `web-${size.width}x${size.height}.png`) });
        // Turned, or resized, it fits again.
        await page.setViewportSize({ width: size.height, height: size.width });
        await AssertFits(page, `${size.what}, turned`);
        await page.setViewportSize(viewport);
        await AssertFits(page, `${size.what}, turned back`);
        // The notice at the end takes room below the terminal, which still fits whole.
        await page.keyboard.type('q');
        await page.keyboard.press('Enter');
        await page.getByText(Closed).waitFor({ state: 'visible', timeout: 10000 });
        await AssertFits(page, `${size.what}, the connection closed`);
        await page.screenshot({ path: join(artefacts, `web-${size.width}x${size.height}-closed.png`) });
        if (size.phone) {
            // A tap on the page, here below the terminal, gives the terminal the keys, which
            // brings up a phone's keyboard.
            await page.evaluate(() => document.activeElement?.blur());
            await page.tap('#screen', { position: { x: 10, y: 600 } });
            assert.equal(await page.evaluate(() => document.activeElement === globalThis.terminal.textarea), true);
        }
        await page.close();
    });
}

test('keys reach the door as a PC terminal sends them', { timeout: 30000 }, async () => {
    const page = await NewPage();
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
    const page = await NewPage();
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
