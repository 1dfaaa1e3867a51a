// korva --lsp driven by vscode-languageserver-protocol, the client library of VS Code:
// capabilities, formatting, range formatting, UTF-16 positions, every error the server
// answers, shutdown and exit status. Usage: node client_test.mjs PATH-TO-KORVA
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  createProtocolConnection, StreamMessageReader, StreamMessageWriter, InitializeRequest,
  InitializedNotification, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  DocumentFormattingRequest, DocumentRangeFormattingRequest, ShutdownRequest, ExitNotification,
  ErrorCodes, LSPErrorCodes,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';

const korva = process.argv[2] && resolve(process.argv[2]);  // the server runs elsewhere
assert.ok(korva, 'usage: node client_test.mjs PATH-TO-KORVA');
const work = mkdtempSync(join(tmpdir(), 'korva-lsp-'));
after(() => rmSync(work, { recursive: true, force: true }));

const sample = 'program demo;\nuses crt;\nvar i:integer;\nbegin\nfor i:=1 to 3 do\n' +
  'begin\nwriteln(i);\nend;\nend.\n';

// The filter's output, the reference for what formatting gives.
function filtered(text, args = ['--stdin', '--unix']) {
  const run = spawnSync(korva, args, { input: text, maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout.toString();
}

// A running server with a protocol connection to it, and its exit status to come.
function startServer(args = ['--lsp']) {
  const child = spawn(korva, args, { cwd: work, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  const connection = createProtocolConnection(new StreamMessageReader(child.stdout),
    new StreamMessageWriter(child.stdin));
  connection.listen();
  return { child, connection, exited };
}

async function initialized(encodings = ['utf-16'], args = undefined) {
  const server = startServer(args);
  server.result = await server.connection.sendRequest(InitializeRequest.type, {
    processId: process.pid, rootUri: null,
    capabilities: { general: { positionEncodings: encodings } },
  });
  await server.connection.sendNotification(InitializedNotification.type, {});
  return server;
}

async function stop(server) {
  await server.connection.sendRequest(ShutdownRequest.type);
  await server.connection.sendNotification(ExitNotification.type);
  const status = await server.exited;
  server.connection.dispose();
  return status;
}

let serial = 0;
async function open(server, text, dir = work) {
  const uri = pathToFileURL(join(dir, `doc${++serial}.pas`)).href;
  await server.connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'pascal', version: 1, text },
  });
  return TextDocument.create(uri, 'pascal', 1, text);
}

function formatParams(document) {
  return { textDocument: { uri: document.uri }, options: { tabSize: 2, insertSpaces: true } };
}

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error.code;
  }
  assert.fail('the request succeeded');
}

test('capabilities: range formatting, incremental sync, the encoding the client offers', async () => {
  const server = await initialized(['utf-16']);
  const capabilities = server.result.capabilities;
  assert.equal(capabilities.documentFormattingProvider, true);
  assert.equal(capabilities.documentRangeFormattingProvider, true);
  assert.equal(capabilities.textDocumentSync.change, 2);
  assert.equal(capabilities.positionEncoding, 'utf-16');
  assert.equal(await stop(server), 0);
  const utf8 = await initialized(['utf-8', 'utf-16']);
  assert.equal(utf8.result.capabilities.positionEncoding, 'utf-8');
  assert.equal(await stop(utf8), 0);
});

test('formatting gives the filter output; formatted text gets no edits', async () => {
  const server = await initialized();
  const document = await open(server, sample);
  const edits = await server.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(document));
  const formatted = TextDocument.applyEdits(document, edits);
  assert.equal(formatted, filtered(sample));
  const again = await open(server, formatted);
  assert.deepEqual(await server.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(again)), []);
  assert.equal(await stop(server), 0);
});

test('range formatting changes only the lines of the range', async () => {
  const server = await initialized();
  const document = await open(server, sample);
  const edits = await server.connection.sendRequest(DocumentRangeFormattingRequest.type, {
    ...formatParams(document), range: { start: { line: 4, character: 0 }, end: { line: 6, character: 3 } },
  });
  const before = sample.split('\n');
  const after = TextDocument.applyEdits(document, edits).split('\n');
  const whole = filtered(sample).split('\n');
  assert.equal(after.length, before.length);
  for (let line = 0; line < before.length; ++line)
    assert.equal(after[line], line >= 4 && line <= 6 ? whole[line] : before[line], `line ${line}`);
  assert.notEqual(after[5], before[5], 'the range was formatted');
  assert.equal(await stop(server), 0);
});

test('UTF-16 positions after non-ASCII comment text', async () => {
  const server = await initialized(['utf-16']);
  // "ä" is one UTF-16 unit in two UTF-8 bytes; "𝄞" two units in four bytes. The last line
  // has no line end, so an edit of it ends at a character counted in UTF-16.
  const text = 'begin { ä𝄞 } writeln(1);\nend. { ä𝄞 }';
  let document = await open(server, text);
  const column = 'begin { ä𝄞 } writeln('.length;  // JavaScript counts UTF-16 units
  const change = { range: { start: { line: 0, character: column }, end: { line: 0, character: column + 1 } }, text: '2' };
  await server.connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri: document.uri, version: 2 }, contentChanges: [change],
  });
  document = TextDocument.update(document, [change], 2);
  const edits = await server.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(document));
  assert.equal(TextDocument.applyEdits(document, edits), filtered(document.getText()));
  assert.ok(document.getText().includes('writeln(2)'));
  assert.equal(await stop(server), 0);
});

test('errors: each request gets the protocol error and the server goes on', async () => {
  const before = startServer();
  assert.equal(await rejection(before.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams({ uri: 'file:///x.pas' }))), ErrorCodes.ServerNotInitialized);
  before.child.stdin.end();  // the end of the input ends the server
  assert.equal(await before.exited, 1);

  const server = await initialized();
  const { connection } = server;
  assert.equal(await rejection(connection.sendRequest('korva/noSuchMethod', {})),
    ErrorCodes.MethodNotFound);
  await connection.sendNotification('korva/noSuchNotification', {});
  assert.equal(await rejection(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: {} })), ErrorCodes.InvalidParams);
  assert.equal(await rejection(connection.sendRequest(DocumentFormattingRequest.type,
    formatParams({ uri: pathToFileURL(join(work, 'never-opened.pas')).href }))),
  LSPErrorCodes.RequestFailed);
  // A guard refusal or a bad korva.cfg fails the request; the buffer is left alone.
  const dir = mkdtempSync(join(work, 'cfg-'));
  writeFileSync(join(dir, 'korva.cfg'), '-q\r\n');
  const bad = await open(server, sample, dir);
  assert.equal(await rejection(connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(bad))), LSPErrorCodes.RequestFailed);
  assert.equal(await stop(server), 0);
});

// --mode=M with --lsp reads every document in that dialect, as it reads every file of a run,
// whichever korva.cfg gives the style; without it each document shows its own. The text, an
// include file's, holds no mark of a dialect: as Turbo Pascal, TRY is an identifier.
test('--mode: the dialect of every document, with the style of korva.cfg', async () => {
  const text = 'procedure Run;\nbegin\ntry\nStep;\nexcept\non E: Exception do\nShow(E);\nend;\nend;\n';
  const dir = mkdtempSync(join(work, 'mode-'));
  writeFileSync(join(dir, 'korva.cfg'), '-d:4\n');
  const layouts = new Set();
  for (const mode of [null, 'tp', 'fpc', 'delphi', 'auto']) {
    const args = mode ? [`--mode=${mode}`] : [];
    const server = await initialized(['utf-16'], ['--lsp', ...args]);
    const document = await open(server, text, dir);
    const result = TextDocument.applyEdits(document, await server.connection.sendRequest(
      DocumentFormattingRequest.type, formatParams(document)));
    assert.equal(result, filtered(text, ['--stdin', '--unix', '-d:4', ...args]), `${mode}`);
    layouts.add(result);
    assert.equal(await stop(server), 0);
  }
  assert.equal(layouts.size, 2, 'the later dialect lays the TRY out, Turbo Pascal does not');
  // Any other word with --lsp is a bad option, as before; so is a mode that does not exist.
  for (const args of [['--lsp', '--mode=pascal'], ['--lsp', '--mode=fpc', '--check'], ['--lsp', '-d:4']]) {
    const run = spawnSync(korva, args, { input: '' });
    assert.equal(run.status, 2, args.join(' '));
    assert.match(run.stdout.toString(), /Bad option!/, args.join(' '));
  }
});

// Raw bytes to a server; resolves with every message it answered and its exit status.
function rawSession(chunks) {
  const child = spawn(korva, ['--lsp'], { cwd: work, stdio: ['pipe', 'pipe', 'inherit'] });
  const messages = [];
  new StreamMessageReader(child.stdout).listen((message) => messages.push(message));
  for (const chunk of chunks) child.stdin.write(chunk);
  child.stdin.end();
  return new Promise((resolve) => child.on('close', (code) => resolve({ code, messages })));
}

function framed(message) {
  const body = Buffer.from(JSON.stringify(message));
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
}

test('errors of the framing: malformed JSON, Content-Length missing, wrong, over the limit', async () => {
  const init = { jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } };
  const huge = 64 * 1024 * 1024 + 1;
  const { code, messages } = await rawSession([
    framed(init),
    'Content-Length: 9\r\n\r\n{"jsonrpc',
    'Content-Type: application/vscode-jsonrpc\r\n\r\n{}',
    'Content-Length: twelve\r\n\r\n{}',
    `Content-Length: ${huge}\r\n\r\n`, Buffer.alloc(huge, 32),
    framed({ jsonrpc: '2.0', id: 2, method: 'shutdown' }),
    framed({ jsonrpc: '2.0', method: 'exit' }),
  ]);
  const codes = messages.map((message) => message.error?.code ?? message.id);
  assert.deepEqual(codes, [1, ErrorCodes.ParseError, ErrorCodes.ParseError, ErrorCodes.ParseError,
    ErrorCodes.InvalidRequest, 2]);
  assert.equal(code, 0);
});

test('exit without shutdown gives status 1', async () => {
  const server = await initialized();
  await server.connection.sendNotification(ExitNotification.type);
  assert.equal(await server.exited, 1);
  server.connection.dispose();
});

// Real files: a unit of about 500 lines from the Free Pascal sources, and the sources that
// make up some megabytes. Read as Latin-1 so that every byte is one character: sent as
// UTF-8, they stand for the CP437 and Latin-1 files that editors open.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
const lf = (text) => text.replace(/\r\n/g, '\n');
// `text` as a part of a text that joins files one after another: its closing "end." ends with
// ";" instead; null when something may follow an "end." (notes). In the joined text, what
// follows the first closing END. would be notes, which Korva keeps as they are and never
// formats.
function joinable(text) {
  const end = text.match(/\bend\s*\.[\s\x1a]*$/i);
  if (end) return text.slice(0, end.index) + end[0].replace('.', ';').replace(/\x1a/g, '');
  return /\bend\s*\./i.test(text) ? null : text.replace(/\x1a+$/, '').replace(/([^\n])$/, '$1\n');
}
const fpc = '/usr/share/fpcsrc/3.2.2/packages/fcl-xml/src';
const realUnit = existsSync(join(fpc, 'xmlconf.pp')) ? readFileSync(join(fpc, 'xmlconf.pp'), 'latin1')
  : readFileSync(new URL('../testdata/real_program.pas', import.meta.url), 'latin1');
const unitPart = joinable(lf(realUnit)) ?? lf(realUnit);
function realFiles(bytes) {
  const dir = '/usr/share/fpcsrc/3.2.2/rtl';
  if (!existsSync(dir)) return unitPart.repeat(Math.ceil(bytes / unitPart.length));
  let text = '';
  for (const name of readdirSync(dir, { recursive: true }).sort()) {
    if (text.length >= bytes) break;
    if (!/\.(pp|pas|inc)$/i.test(name)) continue;
    const file = readFileSync(join(dir, name), 'latin1');
    // Only files that the guard lets through: the test is about the edits.
    const part = joinable(file);
    if (part && spawnSync(korva, ['--stdin', '--unix'], { input: file }).status === 0) text += part;
  }
  return text;
}

// Formats `text` through the server, applies the edits with the library (which refuses
// overlapping ones) and returns the result; a second format of it must send no edit.
async function formattedByClient(server, text) {
  const document = await open(server, text);
  const edits = await server.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(document));
  const result = TextDocument.applyEdits(document, edits);
  const again = await open(server, result);
  assert.deepEqual(await server.connection.sendRequest(DocumentFormattingRequest.type,
    formatParams(again)), [], 'a second format changes nothing');
  return result;
}

test('hand-over at any size: the client gets exactly the filter output', async () => {
  const server = await initialized();
  const mixed = 'Program a;\r\nBegin\r\n  X := 1;\n  Y := 2;\r\nEnd.\r\n';
  const cases = [
    ['a real unit repeated 120 times', unitPart.repeat(120)],
    ['5 MB of real files', lf(realFiles(5e6))],
    ['CP437 and Latin-1 bytes sent as UTF-8', lf(realUnit).replace(/e/g, 'é') + '{ äöü }\n'],
    ['UTF-8 text', 'program a;\nbegin\n  writeln(\'äöü\'); if a and\nb then x;\nend.\n'],
    ['an LF buffer ending in Ctrl-Z', lf(sample) + '\x1a'],
  ];
  for (const [name, text] of cases) {
    assert.equal(spawnSync(korva, ['--stdin'], { input: text, maxBuffer: 1 << 30 }).status, 0, name);
    const expected = filtered(text).replace(/\x1a*$/, '') + (text.endsWith('\x1a') ? '\x1a' : '');
    assert.equal(await formattedByClient(server, text), expected, name);
  }
  // Mixed line ends: each line keeps its own, so the text is already as Korva makes it.
  assert.equal(await formattedByClient(server, mixed), mixed);
  assert.equal(await stop(server), 0);
});

// Columns are characters: a file in a one-byte code page or in UTF-8, which the editor sends
// in UTF-8, gets in the editor the layout that the command line gives its own bytes, with the
// defaults and with a line length and a comment column from korva.cfg; a second format of the
// result sends no edit.
test('editor and command line give one layout: Latin-1 and UTF-8 files, -s:60 and -y', async () => {
  const server = await initialized();
  // A comment of Latin-1 letters after every ";" that ends a line: longer lines to wrap.
  const unit = lf(realUnit).replace(/;$/gm, '; { Grüße an die Straße }');
  for (const options of [[], ['-s:60', '-y:9']]) {
    const dir = mkdtempSync(join(work, 'columns-'));
    writeFileSync(join(dir, 'korva.cfg'), options.join('\n') + '\n');
    for (const encoding of ['latin1', 'utf8']) {
      const own = spawnSync(korva, ['--stdin', '--unix', ...options],
        { input: Buffer.from(unit, encoding), maxBuffer: 1 << 30 });
      assert.equal(own.status, 0, own.stderr.toString());
      const document = await open(server, unit, dir);
      const result = TextDocument.applyEdits(document, await server.connection.sendRequest(
        DocumentFormattingRequest.type, formatParams(document)));
      assert.equal(result, own.stdout.toString(encoding), `${encoding} ${options.join(' ')}`);
      const again = await open(server, result, dir);
      assert.deepEqual(await server.connection.sendRequest(DocumentFormattingRequest.type,
        formatParams(again)), [], 'a second format changes nothing');
    }
  }
  assert.equal(await stop(server), 0);
});

// Random mutations of real files (lines dropped, doubled, joined, re-indented): the edits
// applied by the library give the filter output.
test('random mutations of real files: edits give the filter output', async () => {
  const server = await initialized();
  let seed = 20;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const lines = lf(realFiles(1e6)).split('\n');
  for (let round = 0; round < 12; ++round) {
    const start = random(lines.length - 3000);
    const piece = lines.slice(start, start + 200 + random(2800 * (round % 3 === 0 ? 10 : 1)));
    for (let k = 0; k < piece.length / 20; ++k) {
      const at = random(piece.length - 1);
      const kind = random(4);
      if (kind === 0) piece.splice(at, 1);
      else if (kind === 1) piece.splice(at, 0, piece[at]);
      else if (kind === 2) piece.splice(at, 2, piece[at] + ' ' + piece[at + 1]);
      else piece[at] = '   ' + piece[at].trim();
    }
    const text = piece.join('\n') + '\n';
    const document = await open(server, text);
    const edits = await server.connection.sendRequest(DocumentFormattingRequest.type,
      formatParams(document)).catch((error) => error);
    if (edits instanceof Error) continue;  // a refusal of the guard changes nothing
    assert.equal(TextDocument.applyEdits(document, edits), filtered(text), `round ${round}`);
  }
  assert.equal(await stop(server), 0);
});
