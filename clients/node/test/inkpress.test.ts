import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  BinaryNotFoundError,
  ChildExitedError,
  ClientClosedError,
  Inkpress,
  ProtocolError,
  RequestCancelledError,
  RequestFailedError,
  RequestTimeoutError,
  type Action,
  type ErrorReport,
  type ExitInfo,
  type LogEntry,
  type Progress,
} from '../src/index.js';
import { fakeBinary, sleep, temporaryDirectory } from './support.js';

const binary = fakeBinary('fake-inkpress');

function paste(text: string) {
  return { type: 'paste_text', text } as const;
}

async function withClient(
  body: (client: Inkpress) => Promise<void>,
  env: NodeJS.ProcessEnv = {},
): Promise<void> {
  const client = await Inkpress.start({ binary, env: { ...process.env, ...env } });
  try {
    await body(client);
  } finally {
    await client.close({ timeoutMs: 1000 });
  }
}

function nextExit(client: Inkpress): Promise<ExitInfo> {
  return new Promise((resolve) => client.once('exit', resolve));
}

describe('Inkpress requests', () => {
  test('execute reports each finished action and resolves on success; logs arrive as events', () =>
    withClient(async (client) => {
      const progress: Progress[] = [];
      const logs: LogEntry[] = [];
      client.on('log', (entry) => logs.push(entry));
      await client.execute(
        [{ type: 'key_press', key: 'a', modifiers: ['ctrl'] }, { type: 'wait', ms: 0 }, paste('hi')],
        { onProgress: (p) => progress.push(p) },
      );
      assert.deepEqual(progress, [
        { completed: 0, total: 3 },
        { completed: 1, total: 3 },
        { completed: 2, total: 3 },
      ]);
      const validating = logs.find((entry) => entry.text === 'Validating 3 action(s)');
      assert.match(validating?.timestamp ?? '', /^\d{2}:\d{2}:\d{2}\.\d{3}$/);
    }));

  test('concurrent calls are sent one at a time and answered in call order', async () => {
    const record = join(temporaryDirectory(), 'requests');
    await withClient(
      async (client) => {
        const finished: string[] = [];
        const track = (name: string, promise: Promise<unknown>) =>
          promise.then(() => finished.push(name));
        await Promise.all([
          track('slow execute', client.execute([{ type: 'wait', ms: 150 }])),
          track('ping', client.ping()),
          track('accessibility', client.testAccessibility()),
          track('fast execute', client.execute([paste('x')])),
        ]);
        assert.deepEqual(finished, ['slow execute', 'ping', 'accessibility', 'fast execute']);
      },
      { FAKE_LOG: record },
    );
    const types = readFileSync(record, 'utf8')
      .trim()
      .split('\n')
      .map((line) => (JSON.parse(line) as { type: string }).type);
    assert.deepEqual(types, ['execute', 'ping', 'test_accessibility', 'execute']);
  });

  test('exclude_from_history travels on both paste actions as given, and only when given', async () => {
    const record = join(temporaryDirectory(), 'requests');
    await withClient(
      async (client) => {
        await client.execute([
          { type: 'paste_text', text: 'a', exclude_from_history: true },
          { type: 'paste_text', text: 'b', html: '<b>b</b>', exclude_from_history: false },
          { type: 'paste_image', base64_data: 'QUJD', exclude_from_history: true },
          paste('c'),
        ]);
      },
      { FAKE_LOG: record },
    );
    const [line] = readFileSync(record, 'utf8').trim().split('\n');
    const request = JSON.parse(line ?? '') as { actions: Record<string, unknown>[] };
    assert.deepEqual(
      request.actions.map((action) => action['exclude_from_history']),
      [true, false, true, undefined],
    );
    assert.ok(!('exclude_from_history' in (request.actions[3] ?? {})));
    // @ts-expect-error the member is a boolean
    const wrong: Action = { type: 'paste_text', text: 'x', exclude_from_history: 'yes' };
    assert.ok(wrong);
  });

  test('a failed request carries the error text, its error reports and a parsed validation error', () =>
    withClient(async (client) => {
      const reports: ErrorReport[] = [];
      client.on('errorReport', (report) => reports.push(report));
      const failure = await client.execute([paste('!fail')]).then(
        () => assert.fail('resolved'),
        (error: unknown) => error,
      );
      assert.ok(failure instanceof RequestFailedError);
      assert.equal(failure.error, 'Clipboard: the clipboard is gone');
      assert.equal(failure.validation, undefined);
      const expected = [{ type: 'ClipboardError', message: 'Clipboard: the clipboard is gone' }];
      assert.deepEqual(failure.reports, expected);
      assert.deepEqual(reports, expected);

      await assert.rejects(client.execute([paste('!invalid')]), (error: unknown) => {
        assert.ok(error instanceof RequestFailedError);
        assert.deepEqual(error.validation, {
          action_index: 0,
          action_type: 'key_press',
          field: 'key',
          reason: 'Unknown key',
          value: 'é',
        });
        return true;
      });
      await client.ping(); // the same child goes on
    }));

  test('testAccessibility reports a refusal as a value', async () => {
    await withClient(async (client) => assert.deepEqual(await client.testAccessibility(), { granted: true }));
    await withClient(
      async (client) =>
        assert.deepEqual(await client.testAccessibility(), {
          granted: false,
          error: 'Accessibility not granted: no display',
        }),
      { FAKE_ACCESSIBILITY: 'denied' },
    );
  });

  test('answers written a few bytes at a time between log lines are put together', () =>
    withClient(async (client) => {
      const progress: number[] = [];
      const logs: string[] = [];
      client.on('log', (entry) => logs.push(entry.text));
      await client.execute([paste('!chunked'), { type: 'wait', ms: 0 }], {
        onProgress: (p) => progress.push(p.completed),
      });
      assert.deepEqual(progress, [0, 1]);
      assert.ok(logs.includes('chunk at 0'), logs.join('|'));
      assert.ok(logs.every((text) => !text.includes('"type"')));
    }));
});

describe('Inkpress failures and restarts', () => {
  test('a request without an answer in time kills the child and fails everything queued; the next call starts afresh', () =>
    withClient(async (client) => {
      const firstPid = client.pid;
      const exited = nextExit(client);
      const hung = client.execute([paste('!hang')], { timeoutMs: 200 });
      const queued = [client.ping(), client.execute([paste('later')])];
      await assert.rejects(hung, (error: unknown) => {
        assert.ok(error instanceof RequestTimeoutError);
        assert.equal(error.timeoutMs, 200);
        return true;
      });
      for (const request of queued) {
        await assert.rejects(request, (error: unknown) => {
          assert.ok(error instanceof RequestCancelledError);
          assert.ok(error.cause instanceof RequestTimeoutError);
          return true;
        });
      }
      assert.equal((await exited).signal, 'SIGKILL');
      await client.ping();
      assert.notEqual(client.pid, firstPid);
    }));

  for (const [command, expected] of [
    ['!exit 3', { exitCode: 3, signal: null }],
    ['!signal SIGTERM', { exitCode: null, signal: 'SIGTERM' }],
  ] as const) {
    test(`a child that dies mid-request (${command}) rejects with how it ended`, () =>
      withClient(async (client) => {
        const dying = client.execute([paste(command)]);
        const queued = client.ping();
        await assert.rejects(dying, (error: unknown) => {
          assert.ok(error instanceof ChildExitedError);
          assert.equal(error.exitCode, expected.exitCode);
          assert.equal(error.signal, expected.signal);
          if (command.startsWith('!exit')) {
            assert.match(error.stderrTail.at(-1) ?? '', /\[inkpress\] the last words$/);
            assert.match(error.message, /exited with status 3.*\n.*about to exit/s);
          }
          return true;
        });
        await assert.rejects(queued, RequestCancelledError);
        await client.execute([paste('after')]);
      }));
  }

  test('a child killed while idle is replaced by the next call', () =>
    withClient(async (client) => {
      const pid = client.pid;
      assert.ok(pid !== undefined);
      const exited = nextExit(client);
      process.kill(pid, 'SIGKILL');
      assert.deepEqual(await exited, { pid, code: null, signal: 'SIGKILL' });
      await client.execute([paste('again')]);
      assert.ok(client.pid !== undefined && client.pid !== pid);
    }));

  test('a line on standard output that is not an answer is a protocol error', () =>
    withClient(async (client) => {
      await assert.rejects(client.execute([paste('!garbage')]), (error: unknown) => {
        assert.ok(error instanceof ProtocolError);
        assert.equal(error.line, 'this is not JSON');
        return true;
      });
      await client.ping();
    }));

  test('a missing program is reported with the places searched', async () => {
    const directory = temporaryDirectory();
    const env = { ...process.env, PATH: directory, INKPRESS_BINARY: '' };
    const saved = process.env;
    process.env = env;
    try {
      await assert.rejects(Inkpress.start(), (error: unknown) => {
        assert.ok(error instanceof BinaryNotFoundError);
        assert.deepEqual(error.searched, [join(directory, 'inkpress')]);
        assert.match(error.message, /INKPRESS_BINARY not set/);
        return true;
      });
    } finally {
      process.env = saved;
    }
  });
});

describe('Inkpress close', () => {
  test('close lets queued requests finish, ends the input and waits for the exit; later calls are refused', async () => {
    const client = await Inkpress.start({ binary });
    const pending = client.execute([{ type: 'wait', ms: 100 }]);
    const exit = await client.close();
    await pending;
    assert.equal(exit?.code, 0);
    await assert.rejects(client.ping(), ClientClosedError);
  });

  test('a child that does not exit after its input ended is killed at the time limit', async () => {
    const client = await Inkpress.start({ binary, env: { ...process.env, FAKE_IGNORE_EOF: '1' } });
    const started = Date.now();
    const exit = await client.close({ timeoutMs: 200 });
    assert.equal(exit?.signal, 'SIGKILL');
    assert.ok(Date.now() - started >= 200);
  });

  test('close of a client whose child never started resolves without an exit', async () => {
    const client = new Inkpress({ binary });
    assert.equal(await client.close(), undefined);
    await sleep(0);
  });
});
