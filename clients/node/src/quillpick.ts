// One quillpick run per call: the command word in, one JSON line and an exit status out.
import { spawn } from 'node:child_process';

import { findBinary } from './binary.js';
import { ChildExitedError, ProtocolError, RequestTimeoutError, SpawnError } from './errors.js';
import { LineSplitter, LineTail } from './lines.js';

export interface QuillpickOptions {
  /** Path of the quillpick program; else $QUILLPICK_BINARY; else the first one in PATH. */
  binary?: string;
  /** The child's whole environment (default: this process's environment). */
  env?: NodeJS.ProcessEnv;
}

export interface RunOptions {
  /** Time the run may take before the process is killed; Infinity for none. */
  timeoutMs?: number;
}

export type SelectionMethod = 'accessibility' | 'cgevent';

export type SelectionResult =
  | {
      success: true;
      text?: string;
      html?: string;
      filePaths?: string[];
      /** The route that read the selection. */
      method: SelectionMethod;
    }
  | { success: false; error: string };

/** Long enough for the accessibility attempt, the copy route's polling and the 2 s reads. */
export const DEFAULT_SELECTION_TIMEOUT_MS = 10_000;
const STDERR_TAIL_LINES = 20;
const MAX_TIMER_MS = 2 ** 31 - 1;

type Command = 'get-selection' | 'check-accessibility' | 'request-accessibility';

interface RunResult {
  answer: Record<string, unknown>;
  line: string;
}

function isStringArray(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

function selectionFrom({ answer, line }: RunResult): SelectionResult {
  const { success, error, text, html, file_paths: filePaths, method } = answer;
  if (success === false && typeof error === 'string') return { success: false, error };
  if (success !== true || (method !== 'accessibility' && method !== 'cgevent')) {
    throw new ProtocolError('quillpick get-selection gave an answer of unknown shape', line);
  }
  if (text !== undefined && typeof text !== 'string') throw new ProtocolError('text is not a string', line);
  if (html !== undefined && typeof html !== 'string') throw new ProtocolError('html is not a string', line);
  if (filePaths !== undefined && !isStringArray(filePaths)) {
    throw new ProtocolError('file_paths is not a list of strings', line);
  }
  return {
    success: true,
    method,
    ...(text !== undefined ? { text } : {}),
    ...(html !== undefined ? { html } : {}),
    ...(filePaths !== undefined ? { filePaths } : {}),
  };
}

function grantedFrom(command: Command, { answer, line }: RunResult): boolean {
  if (answer['success'] !== true || typeof answer['granted'] !== 'boolean') {
    throw new ProtocolError(`quillpick ${command} gave an answer of unknown shape`, line);
  }
  return answer['granted'];
}

export class Quillpick {
  readonly #options: QuillpickOptions;
  #binary: string | undefined;

  constructor(options: QuillpickOptions = {}) {
    this.#options = { ...options };
  }

  /** The user's current selection, or the program's reason for not reading one. */
  async getSelection(options: RunOptions = {}): Promise<SelectionResult> {
    return selectionFrom(await this.#run('get-selection', options));
  }

  /** Whether the program may synthesize input and read accessibility data; asks for nothing. */
  async checkAccessibility(options: RunOptions = {}): Promise<boolean> {
    return grantedFrom('check-accessibility', await this.#run('check-accessibility', options));
  }

  /** Like checkAccessibility, and also asks the system to grant it (on Linux: switches the
   * session's accessibility bus on). */
  async requestAccessibility(options: RunOptions = {}): Promise<boolean> {
    return grantedFrom('request-accessibility', await this.#run('request-accessibility', options));
  }

  #run(command: Command, options: RunOptions): Promise<RunResult> {
    let binary: string;
    try {
      binary = this.#binary ??= findBinary('quillpick', this.#options.binary);
    } catch (error) {
      return Promise.reject(error);
    }
    const timeoutMs = options.timeoutMs ?? DEFAULT_SELECTION_TIMEOUT_MS;
    const name = `quillpick ${command}`;
    return new Promise<RunResult>((resolve, reject) => {
      const child = spawn(binary, [command], {
        stdio: ['ignore', 'pipe', 'pipe'],
        env: this.#options.env ?? process.env,
      });
      const stdout: Buffer[] = [];
      const stderrTail = new LineTail(STDERR_TAIL_LINES);
      const stderr = new LineSplitter((line) => stderrTail.add(line));
      let spawnFailure: Error | undefined;
      let timedOut = false;
      let timer: NodeJS.Timeout | undefined;
      if (Number.isFinite(timeoutMs)) {
        timer = setTimeout(() => {
          timedOut = true;
          child.kill('SIGKILL');
        }, Math.min(Math.max(timeoutMs, 0), MAX_TIMER_MS));
      }
      child.on('error', (error) => (spawnFailure ??= error));
      child.stdout.on('data', (chunk: Buffer) => stdout.push(chunk));
      child.stderr.on('data', (chunk: Buffer) => stderr.push(chunk));
      child.stderr.on('end', () => stderr.end());
      child.on('close', (code: number | null, signal: NodeJS.Signals | null) => {
        clearTimeout(timer);
        if (spawnFailure !== undefined && child.pid === undefined) {
          reject(new SpawnError(binary, spawnFailure));
          return;
        }
        const text = Buffer.concat(stdout).toString('utf8');
        const line = text.endsWith('\n') ? text.slice(0, -1) : text;
        const answer = parseObject(line);
        // The answer line is complete only with its line feed; one that arrived whole is kept
        // even when the process then had to be killed (it hung handing the clipboard over).
        if (answer !== undefined && text.endsWith('\n') && (code === 0 || timedOut)) {
          resolve({ answer, line });
        } else if (timedOut) {
          reject(new RequestTimeoutError(name, timeoutMs));
        } else if (code === 0) {
          reject(new ProtocolError(`${name} printed no JSON answer`, line));
        } else {
          // Exit status 1 is a usage error; its answer says which.
          const reason = typeof answer?.['error'] === 'string' ? [answer['error']] : [];
          reject(new ChildExitedError(name, code, signal, [...reason, ...stderrTail.lines]));
        }
      });
    });
  }
}

function parseObject(line: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(line);
    if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
      return value as Record<string, unknown>;
    }
  } catch {
    // Not JSON: reported by the caller.
  }
  return undefined;
}
