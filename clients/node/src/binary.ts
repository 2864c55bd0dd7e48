// Finding a program: the explicit option, then an environment variable, then PATH.
import { accessSync, constants, statSync } from 'node:fs';
import { posix, resolve, win32 } from 'node:path';

import { BinaryNotFoundError } from './errors.js';

export type ProgramName = 'inkpress' | 'quillpick';

/** The environment variable that names a program's binary: INKPRESS_BINARY, QUILLPICK_BINARY. */
export function binaryVariable(program: ProgramName): string {
  return `${program.toUpperCase()}_BINARY`;
}

function isExecutableFile(path: string): boolean {
  try {
    if (!statSync(path).isFile()) return false;
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/** How PATH is written and programs are named on a system: `;` and `.exe` on Windows. */
function pathRules(platform: NodeJS.Platform) {
  return platform === 'win32'
    ? { separator: ';', path: win32, fileName: (program: ProgramName) => `${program}.exe` }
    : { separator: ':', path: posix, fileName: (program: ProgramName) => program };
}

/**
 * The absolute path of PROGRAM. An explicit path or the environment variable is used as given
 * (an unusable one is an error, not a reason to look elsewhere). In PATH only absolute
 * directories count: an empty or relative entry would make the program depend on the current
 * directory.
 */
export function findBinary(
  program: ProgramName,
  explicit: string | undefined,
  env: NodeJS.ProcessEnv = process.env,
  platform: NodeJS.Platform = process.platform,
): string {
  const variable = binaryVariable(program);
  const fromVariable = env[variable] ? env[variable] : undefined;
  const chosen = explicit ?? fromVariable;
  if (chosen !== undefined) {
    if (isExecutableFile(chosen)) return resolve(chosen);
    const origin = explicit !== undefined ? 'the binary option' : `$${variable}`;
    throw new BinaryNotFoundError(
      `${program}: ${origin} names ${chosen}, which is not an executable file`,
      [chosen],
    );
  }
  const rules = pathRules(platform);
  const directories = (env['PATH'] ?? '')
    .split(rules.separator)
    .filter((entry) => rules.path.isAbsolute(entry));
  const searched = directories.map((directory) => rules.path.join(directory, rules.fileName(program)));
  const found = searched.find(isExecutableFile);
  if (found !== undefined) return found;
  throw new BinaryNotFoundError(
    `${program} not found: no binary option, $${variable} not set, and not in PATH ` +
      `(looked in ${directories.length > 0 ? directories.join(', ') : 'no absolute directory'})`,
    searched,
  );
}
