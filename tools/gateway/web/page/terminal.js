// The web page's glue: one terminal of 80 by 25 in a PC's colours, and one WebSocket back
// to the gateway that served the page. The screen arrives as UTF-8 in binary messages, which
// the terminal decodes as one stream; the caller's keys go back as text, as a PC's BBS
// terminal sends them.
import { Terminal } from './xterm.mjs';

// A PC's sixteen text colours, in ANSI's order (brown stands where ANSI has dark yellow).
const PcColours = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
};

// What the terminal sends for a key, and what the door takes instead.
const DoorKeys = new Map([
    ['\x7f', '\x08'],     // Backspace: BS, the door's backspace
    ['\x1b[3~', '\x7f'],  // Delete: DEL, as a PC terminal sends it
    // The arrows in their ANSI form, whatever cursor key mode the screen has set.
    ['\x1bOA', '\x1b[A'], ['\x1bOB', '\x1b[B'], ['\x1bOC', '\x1b[C'], ['\x1bOD', '\x1b[D'],
]);

// The gateway takes messages of a few kilobytes at most; a paste goes in pieces.
const PieceLength = 1000;

const FontName = 'Mervano Terminal';
// The terminal's font size is whatever lets its 80 by 25 fill the room the window leaves it,
// in steps of a quarter pixel.
const FontStep = 0.25;
const LeastFontSize = 1;
const MostFontSize = 96;

// After the end, the key that connects again (Enter, the usual last key, does nothing).
const AgainKey = 'c';

const terminal = new Terminal({
    cols: 80,
    rows: 25,
    theme: PcColours,
    fontFamily: `"${FontName}", monospace`,
    fontSize: 16,
    fontWeightBold: 'normal',  // a PC shows bold as the bright colour, not as a heavier face
    drawBoldTextInBrightColors: true,
    cursorStyle: 'underline',
    cursorBlink: true,
    scrollback: 500,
});
// For the browser's console and the tests: what the terminal holds.
globalThis.terminal = terminal;

const room = document.getElementById('screen');
const closed = document.getElementById('closed');
const again = document.getElementById('again');
let socket = null;

function send(data) {
    if (socket === null) {
        if (data.toLowerCase() === AgainKey) connect();
        return;
    }
    if (socket.readyState !== WebSocket.OPEN) return;
    const keys = DoorKeys.get(data) ?? data;
    const characters = Array.from(keys);
    for (let at = 0; at < characters.length; at += PieceLength) {
        socket.send(characters.slice(at, at + PieceLength).join(''));
    }
}

function connect() {
    if (socket !== null) return;
    closed.hidden = true;
    terminal.reset();
    const address = new URL('call', location.href);
    address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const opened = new WebSocket(address, 'mervano');
    opened.binaryType = 'arraybuffer';
    opened.onmessage = (event) => {
        terminal.write(typeof event.data === 'string' ? event.data : new Uint8Array(event.data));
    };
    opened.onclose = () => {
        if (socket !== opened) return;
        socket = null;
        // The keys stay with the terminal, which takes only the key named here from now on:
        // the caller's Enter after the door's goodbye starts no new call.
        closed.hidden = false;
    };
    socket = opened;
    terminal.focus();
}

// The terminal's size on the page at its present font size.
function terminalSize() {
    const screen = terminal.element.querySelector('.xterm-screen');
    return { width: screen.offsetWidth, height: screen.offsetHeight };
}

// The largest font size at which the whole terminal fits the room: from the size it has, by
// the proportion the room allows, then step by step (cells are whole device pixels, so the
// proportion is near but not exact).
function fit() {
    const width = room.clientWidth;
    const height = room.clientHeight;
    const now = terminalSize();
    if (width <= 0 || height <= 0 || now.width <= 0 || now.height <= 0) return;
    const fits = (size) => {
        terminal.options.fontSize = size;
        const then = terminalSize();
        return then.width <= width && then.height <= height;
    };
    const scale = Math.min(width / now.width, height / now.height);
    let size = Math.floor((terminal.options.fontSize * scale) / FontStep) * FontStep;
    size = Math.min(MostFontSize, Math.max(LeastFontSize, size));
    if (fits(size)) {
        while (size + FontStep <= MostFontSize && fits(size + FontStep)) size += FontStep;
    } else {
        do size -= FontStep; while (size > LeastFontSize && !fits(size));
    }
    terminal.options.fontSize = size;
}

// Once a frame at most, whatever changed the room: the window resized or turned, the notice
// below the terminal shown or hidden.
let fitting = false;
function fitSoon() {
    if (fitting) return;
    fitting = true;
    requestAnimationFrame(() => {
        fitting = false;
        fit();
    });
}

// The terminal measures its cells by the font, so the font must be there first.
await document.fonts.load(`16px "${FontName}"`);
terminal.open(document.getElementById('terminal'));
terminal.onData(send);
fit();
new ResizeObserver(fitSoon).observe(room);
window.addEventListener('resize', fitSoon);
window.addEventListener('orientationchange', fitSoon);
// A click or a tap anywhere on the page gives the terminal the keys (on a phone, that is
// what brings up its keyboard).
document.querySelector('main').addEventListener('click', (event) => {
    if (event.target !== again) terminal.focus();
});
again.addEventListener('click', connect);
// The key that connects again also when the keys are elsewhere than in the terminal.
document.addEventListener('keydown', (event) => {
    if (socket !== null || event.target === terminal.textarea) return;
    if (event.key.toLowerCase() === AgainKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
        connect();
    }
});
connect();
