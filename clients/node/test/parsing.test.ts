import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { BinaryNotFoundError, findBinary, parseValidationError } from '../src/index.js';
import { LineSplitter } from '../src/lines.js';
import { parseStderrLine } from '../src/stderr.js';
import { temporaryDirectory } from './support.js';

describe('LineSplitter', () => {
  test('lines split across chunks, CR LF, a multi-byte character cut in two, a last line without LF', () => {
    const lines: string[] = [];
    const splitter = new LineSplitter((line) => lines.push(line));
    const bytes = Buffer.from('first\r\nsé✓cond\n\nlast', 'utf8');
    const cuts = [0, 3, 8, 9, 12, 13, bytes.length]; // 9 falls inside "é", 12 inside "✓"
    for (let i = 0; i + 1 < cuts.length; i++) splitter.push(bytes.subarray(cuts[i], cuts[i + 1]));
    splitter.end();
    assert.deepEqual(lines, ['first', 'sé✓cond', '', 'last']);
  });

  test('a long line in many chunks', () => {
    const lines: string[] = [];
    const splitter = new LineSplitter((line) => lines.push(line));
    const chunk = Buffer.alloc(64 * 1024, 'x');
    for (let i = 0; i < 160; i++) splitter.push(chunk);
    splitter.push(Buffer.from('\n'));
    assert.equal(lines.length, 1);
    assert.equal(lines[0]?.length, 160 * 64 * 1024);
  });
});

describe('standard error lines', () => {
  const cases: Array<[string, ReturnType<typeof parseStderrLine>]> = [
    [
      '[14:03:07.045] [inkpress] Action validation passed',
      { kind: 'log', entry: { timestamp: '14:03:07.045', text: 'Action validation passed' } },
    ],
    [
      '{"__kb_error__":true,"error_type":"KeyPressError","message":"Key click failed: x"}',
      { kind: 'report', report: { type: 'KeyPressError', message: 'Key click failed: x' } },
    ],
    [
      '[inkpress] System clock before UNIX_EPOCH (x); falling back to zero timestamp.',
      {
        kind: 'log',
        entry: { timestamp: null, text: '[inkpress] System clock before UNIX_EPOCH (x); falling back to zero timestamp.' },
      },
    ],
    ['{"__kb_error__":false}', { kind: 'log', entry: { timestamp: null, text: '{"__kb_error__":false}' } }],
    ['{not json', { kind: 'log', entry: { timestamp: null, text: '{not json' } }],
  ];
  for (const [line, expected] of cases) {
    test(line, () => assert.deepEqual(parseStderrLine(line), expected));
  }
});

describe('validation error texts', () => {
  test('parsed when well formed, undefined otherwise', () => {
    const text =
      'VALIDATION_ERROR: {"action_index":2,"action_type":"paste_image","field":"base64_data","reason":"Image data must not be empty","value":"<empty>"}';
    assert.deepEqual(parseValidationError(text), {
      action_index: 2,
      action_type: 'paste_image',
      field: 'base64_data',
      reason: 'Image data must not be empty',
      value: '<empty>',
    });
    assert.equal(parseValidationError('Clipboard: failed'), undefined);
    assert.equal(parseValidationError('VALIDATION_ERROR: {"action_index":"x"}'), undefined);
    assert.equal(parseValidationError('VALIDATION_ERROR: {'), undefined);
  });
});

describe('findBinary', () => {
  const root = temporaryDirectory();
  const executable = (path: string) => {
    mkdirSync(join(path, '..'), { recursive: true });
    writeFileSync(path, '#!/bin/sh\n');
    chmodSync(path, 0o755);
    return path;
  };
  const explicit = executable(join(root, 'explicit', 'inkpress'));
  const fromVariable = executable(join(root, 'variable', 'inkpress'));
  const inPath = executable(join(root, 'second', 'inkpress'));
  const notExecutable = join(root, 'first', 'inkpress');
  mkdirSync(join(root, 'first'));
  writeFileSync(notExecutable, '');
  const path = [join(root, 'first'), 'relative', '', join(root, 'second')].join(':');

  test('explicit option, then the environment variable, then PATH', () => {
    assert.equal(findBinary('inkpress', explicit, { INKPRESS_BINARY: fromVariable, PATH: path }), explicit);
    assert.equal(findBinary('inkpress', undefined, { INKPRESS_BINARY: fromVariable, PATH: path }), fromVariable);
    assert.equal(findBinary('inkpress', undefined, { PATH: path }), inPath);
  });

  test('an unusable explicit path is an error, not a reason to look elsewhere', () => {
    assert.throws(
      () => findBinary('inkpress', notExecutable, { PATH: path }),
      (error: unknown) =>
        error instanceof BinaryNotFoundError &&
        error.message === `inkpress: the binary option names ${notExecutable}, which is not an executable file`,
    );
    assert.throws(
      () => findBinary('quillpick', undefined, { QUILLPICK_BINARY: join(root, 'nothing'), PATH: path }),
      /\$QUILLPICK_BINARY names .*nothing, which is not an executable file/,
    );
  });

  test('nothing found: the message names every directory looked in; relative entries are skipped', () => {
    assert.throws(
      () => findBinary('quillpick', undefined, { PATH: path }),
      (error: unknown) => {
        assert.ok(error instanceof BinaryNotFoundError);
        assert.deepEqual(error.searched, [join(root, 'first', 'quillpick'), join(root, 'second', 'quillpick')]);
        assert.equal(
          error.message,
          `quillpick not found: no binary option, $QUILLPICK_BINARY not set, and not in PATH (looked in ${join(root, 'first')}, ${join(root, 'second')})`,
        );
        return true;
      },
    );
  });

  test('on Windows PATH is split at semicolons and the program is PROGRAM.exe', () => {
    const windowsPath = ['C:\\Tools', 'relative', 'D:\\Apps\\bin'].join(';');
    assert.throws(
      () => findBinary('inkpress', undefined, { PATH: windowsPath }, 'win32'),
      (error: unknown) => {
        assert.ok(error instanceof BinaryNotFoundError);
        assert.deepEqual(error.searched, ['C:\\Tools\\inkpress.exe', 'D:\\Apps\\bin\\inkpress.exe']);
        return true;
      },
    );
  });
});
