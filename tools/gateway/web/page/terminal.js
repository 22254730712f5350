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
const FontSize = 16;

const terminal = new Terminal({
    cols: 80,
    rows: 25,
    theme: PcColours,
    fontFamily: `"${FontName}", monospace`,
    fontSize: FontSize,
    fontWeightBold: 'normal',  // a PC shows bold as the bright colour, not as a heavier face
    drawBoldTextInBrightColors: true,
    cursorStyle: 'underline',
    cursorBlink: true,
    scrollback: 500,
});
// For the browser's console and the tests: what the terminal holds.
globalThis.terminal = terminal;

const closed = document.getElementById('closed');
let socket = null;

function send(data) {
    if (socket === null || socket.readyState !== WebSocket.OPEN) return;
    const keys = DoorKeys.get(data) ?? data;
    const characters = Array.from(keys);
    for (let at = 0; at < characters.length; at += PieceLength) {
        socket.send(characters.slice(at, at + PieceLength).join(''));
    }
}

function connect() {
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
        closed.hidden = false;
        document.getElementById('again').focus();
    };
    socket = opened;
    terminal.focus();
}

// The terminal measures its cells once, so the font must be there first.
await document.fonts.load(`${FontSize}px "${FontName}"`);
terminal.open(document.getElementById('terminal'));
terminal.onData(send);
document.getElementById('again').addEventListener('click', connect);
connect();
