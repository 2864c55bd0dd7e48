// The client against the real programs, inside a private desktop session
// (tests/e2e/harness/with-session.sh). Needs DISPLAY, E2E_TEXTWIN (the test text window) and the
// programs through INKPRESS_BINARY / QUILLPICK_BINARY or PATH; skipped with the reason otherwise.
import assert from 'node:assert/strict';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ChildExitedError, findBinary, Inkpress, Quillpick, type ExitInfo } from '../../src/index.js';

const DEADLINE_MS = 20_000;

function skipReason(): string | undefined {
  if (!process.env['DISPLAY']) return 'no X display: run inside tests/e2e/harness/with-session.sh';
  if (!process.env['E2E_TEXTWIN']) return 'E2E_TEXTWIN does not name the test text window';
  try {
    findBinary('inkpress', undefined);
    findBinary('quillpick', undefined);
  } catch (error) {
    return (error as Error).message;
  }
  return undefined;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitUntil(what: string, condition: () => boolean): Promise<void> {
  const until = Date.now() + DEADLINE_MS;
  while (!condition()) {
    if (Date.now() > until) assert.fail(`timed out after ${DEADLINE_MS} ms waiting for ${what}`);
    await sleep(50);
  }
}

function xprop(...args: string[]): string {
  try {
    return execFileSync('xprop', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}

/** The pid in the _NET_WM_PID of the active window, if any. */
function activeWindowPid(): number | undefined {
  const window = /window id # (0x[0-9a-f]+)/.exec(xprop('-root', '_NET_ACTIVE_WINDOW'))?.[1];
  if (window === undefined || window === '0x0') return undefined;
  const pid = / = (\d+)$/m.exec(xprop('-id', window, '_NET_WM_PID'))?.[1];
  return pid === undefined ? undefined : Number(pid);
}

function readText(path: string): string | undefined {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return undefined;
  }
}

describe('client against the real programs', { skip: skipReason() }, () => {
  let work: string;
  let window: ChildProcess;
  let content: string;
  let inkpress: Inkpress;
  const quillpick = new Quillpick();

  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'client-e2e-'));
    content = join(work, 'content');
    window = spawn(process.env['E2E_TEXTWIN'] ?? '', ['--title', 'client', '--text', 'ab', '--select', '2:2', '--dump', content], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let output = '';
    window.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    await waitUntil('the text window to be ready', () => output.includes('ready\n'));
    await waitUntil('the text window to be active', () => activeWindowPid() === window.pid);
    inkpress = await Inkpress.start();
  });

  after(async () => {
    await inkpress?.close();
    window?.kill();
    rmSync(work, { recursive: true, force: true });
  });

  test('paste into the window, select it all and read the selection back', async () => {
    const progress: number[] = [];
    const text = 'Hello from Node, é ✓ "quoted"';
    await inkpress.execute([{ type: 'paste_text', text }], { onProgress: (p) => progress.push(p.completed) });
    assert.deepEqual(progress, [0]);
    await waitUntil('the pasted text in the window', () => readText(content) === `ab${text}`);

    await inkpress.execute([{ type: 'key_press', key: 'a', modifiers: ['ctrl'] }]);
    const selection = await quillpick.getSelection();
    assert.equal(selection.success, true, JSON.stringify(selection));
    assert.ok(selection.success);
    assert.equal(selection.text, `ab${text}`);
  });

  test('after SIGKILL of the child, in the middle of a request and while idle, the next call works', async () => {
    const exits: ExitInfo[] = [];
    inkpress.on('exit', (exit) => exits.push(exit));

    const killedPid = inkpress.pid;
    assert.ok(killedPid !== undefined);
    const waiting = inkpress.execute([{ type: 'wait', ms: 10_000 }]);
    await sleep(200);
    process.kill(killedPid, 'SIGKILL');
    await assert.rejects(waiting, (error: unknown) => error instanceof ChildExitedError && error.signal === 'SIGKILL');

    await inkpress.execute([{ type: 'key_press', key: 'end', modifiers: ['ctrl'] }, { type: 'paste_text', text: '!' }]);
    await waitUntil('the paste of the restarted child', () => readText(content)?.endsWith('!') === true);

    const idlePid = inkpress.pid;
    assert.ok(idlePid !== undefined && idlePid !== killedPid);
    process.kill(idlePid, 'SIGKILL');
    await waitUntil('the idle child to be gone', () => exits.some((exit) => exit.pid === idlePid));
    await inkpress.ping();
    assert.ok(inkpress.pid !== undefined && inkpress.pid !== idlePid);
    assert.deepEqual(await inkpress.testAccessibility(), { granted: true });
  });
});
