// Shared pieces of the unit tests: the fake programs as executables.
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const directories: string[] = [];

/** A temporary directory, removed when the process exits. */
export function temporaryDirectory(): string {
  const directory = mkdtempSync(join(tmpdir(), 'client-test-'));
  directories.push(directory);
  return directory;
}

process.on('exit', () => {
  for (const directory of directories) rmSync(directory, { recursive: true, force: true });
});

/** An executable that runs the compiled fake program NAME (fake-inkpress, fake-quillpick). */
export function fakeBinary(name: 'fake-inkpress' | 'fake-quillpick', directory = temporaryDirectory()): string {
  const script = fileURLToPath(new URL(`./${name}.js`, import.meta.url));
  const path = join(directory, name.replace('fake-', ''));
  writeFileSync(path, `#!/bin/sh\nexec '${process.execPath}' '${script}' "$@"\n`);
  chmodSync(path, 0o755);
  return path;
}

/** Resolves after MS milliseconds. */
export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
