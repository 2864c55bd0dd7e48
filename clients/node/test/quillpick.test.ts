import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  ChildExitedError,
  ProtocolError,
  Quillpick,
  RequestTimeoutError,
  type SelectionResult,
} from '../src/index.js';
import { fakeBinary } from './support.js';

const binary = fakeBinary('fake-quillpick');

function quillpick(mode: string): Quillpick {
  return new Quillpick({ binary, env: { ...process.env, FAKE_QUILLPICK: mode } });
}

describe('quillpick get-selection', () => {
  const answers: Array<[string, SelectionResult]> = [
    ['text', { success: true, text: 'a/b é ✓', method: 'accessibility' }],
    ['html', { success: true, text: 'bold', html: '<b>bold</b>', method: 'cgevent' }],
    ['files', { success: true, filePaths: ['/tmp/a b.txt', '/home/u/é'], method: 'cgevent' }],
    ['failure', { success: false, error: 'No text selected or could not copy' }],
  ];
  for (const [mode, expected] of answers) {
    test(`answer: ${mode}`, async () => {
      assert.deepEqual(await quillpick(mode).getSelection(), expected);
    });
  }

  test('a 5 MB selection arrives whole', async () => {
    const result = await quillpick('big').getSelection();
    assert.ok(result.success);
    assert.equal(result.text?.length, 5 * 1024 * 1024);
  });

  test('a hung process is killed at the time limit', async () => {
    const started = Date.now();
    await assert.rejects(quillpick('hang').getSelection({ timeoutMs: 300 }), (error: unknown) => {
      assert.ok(error instanceof RequestTimeoutError);
      assert.equal(error.timeoutMs, 300);
      return true;
    });
    assert.ok(Date.now() - started < 5000);
  });

  test('a whole answer is kept when the process then hangs and is killed', async () => {
    // Long enough for the fake to start and answer on a busy machine.
    const result = await quillpick('answer-then-hang').getSelection({ timeoutMs: 2000 });
    assert.deepEqual(result, { success: true, text: 'kept', method: 'cgevent' });
  });

  test('exit statuses and broken output become typed errors', async () => {
    await assert.rejects(quillpick('garbage').getSelection(), ProtocolError);
    await assert.rejects(quillpick('usage').getSelection(), (error: unknown) => {
      assert.ok(error instanceof ChildExitedError);
      assert.equal(error.exitCode, 1);
      assert.match(error.stderrTail[0] ?? '', /^Usage: quillpick/);
      return true;
    });
    await assert.rejects(quillpick('crash').getSelection(), (error: unknown) => {
      assert.ok(error instanceof ChildExitedError);
      assert.equal(error.signal, 'SIGABRT');
      assert.deepEqual(error.stderrTail, ['[quillpick] about to crash']);
      return true;
    });
  });
});

describe('quillpick permission commands', () => {
  test('check and request report the granted flag', async () => {
    const client = quillpick('text');
    assert.equal(await client.checkAccessibility(), true);
    assert.equal(await client.requestAccessibility(), false);
  });
});
