// A long-running inkpress child: requests one at a time, answers matched by order, progress,
// logs and error reports from standard error, time limits, and a fresh child after a failure.
import { spawn, type ChildProcess } from 'node:child_process';
import { EventEmitter } from 'node:events';

import { declaredPauseMs, parseValidationError, type Action } from './actions.js';
import { findBinary } from './binary.js';
import {
  ChildExitedError,
  ClientClosedError,
  ProtocolError,
  RequestCancelledError,
  RequestFailedError,
  RequestTimeoutError,
  SpawnError,
  type ClientError,
  type ErrorReport,
} from './errors.js';
import { LineSplitter, LineTail } from './lines.js';
import { parseStderrLine, type LogEntry } from './stderr.js';

export interface InkpressOptions {
  /** Path of the inkpress program; else $INKPRESS_BINARY; else the first one in PATH. */
  binary?: string;
  /** The child's whole environment (default: this process's environment). */
  env?: NodeJS.ProcessEnv;
}

export interface Progress {
  /** Zero-based index of the action that has just finished. */
  completed: number;
  /** Number of actions in the request. */
  total: number;
}

export interface RequestOptions {
  /** Time for the final answer, counted from sending the request; Infinity for none. */
  timeoutMs?: number;
}

export interface ExecuteOptions extends RequestOptions {
  onProgress?: (progress: Progress) => void;
}

export interface CloseOptions {
  /** Time the child gets to exit after its input ended before it is killed. */
  timeoutMs?: number;
}

export interface ExitInfo {
  pid: number;
  code: number | null;
  signal: NodeJS.Signals | null;
}

export type AccessibilityResult = { granted: true } | { granted: false; error: string };

export interface InkpressEvents {
  /** A log line on the child's standard error (lines of other shapes have a null timestamp). */
  log: LogEntry;
  /** An error report on the child's standard error. */
  errorReport: ErrorReport;
  spawn: { pid: number };
  exit: ExitInfo;
}

/** Time limit of ping and test_accessibility, and of an execute request beyond its pauses. */
export const DEFAULT_TIMEOUT_MS = 10_000;
/** Time the child gets after close() ended its input: the deferred clipboard restore runs about
 * 900 ms after a paste, and handing the clipboard over at exit can take up to 2 s. */
export const DEFAULT_CLOSE_TIMEOUT_MS = 5_000;
const STDERR_TAIL_LINES = 20;
const MAX_TIMER_MS = 2 ** 31 - 1;

type FinalAnswer = { type: 'done'; success: boolean; error: string | null } | { type: 'pong' };
type Answer = FinalAnswer | { type: 'progress'; completed: number; total: number };

function parseAnswer(line: string): Answer | undefined {
  let value: unknown;
  try {
    value = JSON.parse(line);
  } catch {
    return undefined;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  const { completed, total, success, error } = record;
  switch (record['type']) {
    case 'progress':
      if (typeof completed !== 'number' || typeof total !== 'number') return undefined;
      return { type: 'progress', completed, total };
    case 'done':
      if (typeof success !== 'boolean') return undefined;
      if (error !== null && typeof error !== 'string') return undefined;
      return { type: 'done', success, error };
    case 'pong':
      return { type: 'pong' };
    default:
      return undefined;
  }
}

interface Outcome {
  answer: FinalAnswer;
  reports: ErrorReport[];
}

interface Request {
  name: string;
  line: string;
  expects: FinalAnswer['type'];
  timeoutMs: number;
  onProgress: ((progress: Progress) => void) | undefined;
  reports: ErrorReport[];
  timer?: NodeJS.Timeout;
  answered?: boolean;
  resolve: (outcome: Outcome) => void;
  reject: (error: ClientError) => void;
}

interface Child {
  process: ChildProcess;
  ready: Promise<Child>;
  closed: Promise<ExitInfo>;
  stderrTail: LineTail;
}

export class Inkpress {
  readonly #events = new EventEmitter();
  readonly #options: InkpressOptions;
  #binary: string | undefined;
  #child: Child | undefined;
  #current: Request | undefined;
  readonly #queue: Request[] = [];
  #idleWaiters: Array<() => void> = [];
  #closing: Promise<ExitInfo | undefined> | undefined;

  /** A client whose child starts with the first request. */
  constructor(options: InkpressOptions = {}) {
    this.#options = { ...options };
  }

  /** A client with its child started. */
  static async start(options: InkpressOptions = {}): Promise<Inkpress> {
    const client = new Inkpress(options);
    await client.#ensureChild();
    return client;
  }

  /** The process id of the running child, if any. */
  get pid(): number | undefined {
    return this.#child?.process.pid;
  }

  on<E extends keyof InkpressEvents>(event: E, listener: (payload: InkpressEvents[E]) => void): this {
    this.#events.on(event, listener);
    return this;
  }

  once<E extends keyof InkpressEvents>(event: E, listener: (payload: InkpressEvents[E]) => void): this {
    this.#events.once(event, listener);
    return this;
  }

  off<E extends keyof InkpressEvents>(event: E, listener: (payload: InkpressEvents[E]) => void): this {
    this.#events.off(event, listener);
    return this;
  }

  async ping(options: RequestOptions = {}): Promise<void> {
    await this.#request('ping', { type: 'ping' }, 'pong', options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  }

  /**
   * Runs the actions in order. Resolves when all of them succeeded; rejects with
   * RequestFailedError when the program reports a failure (earlier actions are not undone).
   * The default time limit is DEFAULT_TIMEOUT_MS plus the pauses the actions ask for.
   */
  async execute(actions: readonly Action[], options: ExecuteOptions = {}): Promise<void> {
    const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS + declaredPauseMs(actions);
    const message = { type: 'execute', actions };
    const outcome = await this.#request('execute', message, 'done', timeoutMs, options.onProgress);
    const { answer, reports } = outcome;
    if (answer.type === 'done' && !answer.success) {
      const error = answer.error ?? '';
      throw new RequestFailedError('execute', error, parseValidationError(error), reports);
    }
  }

  /** Whether the program can synthesize keyboard events (nothing is pressed). */
  async testAccessibility(options: RequestOptions = {}): Promise<AccessibilityResult> {
    const message = { type: 'test_accessibility' };
    const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
    const { answer } = await this.#request('test_accessibility', message, 'done', timeoutMs);
    if (answer.type === 'done' && !answer.success) return { granted: false, error: answer.error ?? '' };
    return { granted: true };
  }

  /**
   * Lets the requests already made finish, ends the child's input and waits for it to exit
   * (killing it after timeoutMs). Later requests are refused with ClientClosedError.
   */
  close(options: CloseOptions = {}): Promise<ExitInfo | undefined> {
    this.#closing ??= this.#shutDown(options.timeoutMs ?? DEFAULT_CLOSE_TIMEOUT_MS);
    return this.#closing;
  }

  #request(
    name: string,
    message: object,
    expects: FinalAnswer['type'],
    timeoutMs: number,
    onProgress?: (progress: Progress) => void,
  ): Promise<Outcome> {
    if (this.#closing !== undefined) return Promise.reject(new ClientClosedError(name));
    return new Promise<Outcome>((resolve, reject) => {
      const line = `${JSON.stringify(message)}\n`;
      this.#queue.push({ name, line, expects, timeoutMs, onProgress, reports: [], resolve, reject });
      this.#pump();
    });
  }

  #pump(): void {
    if (this.#current !== undefined) return;
    const request = this.#queue.shift();
    if (request === undefined) {
      for (const wake of this.#idleWaiters.splice(0)) wake();
      return;
    }
    this.#current = request;
    this.#ensureChild().then(
      (child) => this.#send(child, request),
      (error: ClientError) => this.#finish(request, () => request.reject(error)),
    );
  }

  #send(child: Child, request: Request): void {
    if (this.#current !== request || this.#child !== child) return;
    child.process.stdin?.write(request.line);
    if (Number.isFinite(request.timeoutMs)) {
      const delay = Math.min(Math.max(request.timeoutMs, 0), MAX_TIMER_MS);
      request.timer = setTimeout(() => this.#timedOut(request), delay);
    }
  }

  #finish(request: Request, settle: () => void): void {
    clearTimeout(request.timer);
    if (this.#current === request) this.#current = undefined;
    settle();
    this.#pump();
  }

  #timedOut(request: Request): void {
    if (this.#current !== request) return;
    this.#abandonChild(new RequestTimeoutError(request.name, request.timeoutMs));
  }

  /** Kills the child (if still running) and fails the request in flight and every queued one. */
  #abandonChild(error: ClientError): void {
    const child = this.#child;
    this.#child = undefined;
    child?.process.kill('SIGKILL');
    const current = this.#current;
    this.#current = undefined;
    const queued = this.#queue.splice(0);
    if (current !== undefined && current.answered !== true) {
      clearTimeout(current.timer);
      current.reject(error);
    }
    for (const request of queued) request.reject(new RequestCancelledError(request.name, error));
    this.#pump();
  }

  #ensureChild(): Promise<Child> {
    const current = this.#child?.process;
    // A child that has exited but whose streams are not closed yet is replaced already: a
    // request written to it would be lost.
    if (current !== undefined && (current.exitCode !== null || current.signalCode !== null)) {
      this.#child = undefined;
    }
    if (this.#child !== undefined) return this.#child.ready;
    try {
      this.#binary ??= findBinary('inkpress', this.#options.binary);
    } catch (error) {
      return Promise.reject(error);
    }
    const binary = this.#binary;
    const process_ = spawn(binary, [], { stdio: 'pipe', env: this.#options.env ?? process.env });
    let markClosed: (exit: ExitInfo) => void = () => {};
    const child: Child = {
      process: process_,
      ready: new Promise<Child>((resolve, reject) => {
        process_.once('spawn', () => {
          this.#events.emit('spawn', { pid: process_.pid });
          resolve(child);
        });
        process_.once('error', (error) => {
          if (this.#child === child) this.#child = undefined;
          reject(new SpawnError(binary, error));
        });
      }),
      closed: new Promise<ExitInfo>((resolve) => (markClosed = resolve)),
      stderrTail: new LineTail(STDERR_TAIL_LINES),
    };
    this.#child = child;
    // Failures after the start (a kill of a process that has gone) show up as its exit.
    process_.on('error', () => {});
    process_.stdin.on('error', () => {});
    const stdout = new LineSplitter((line) => this.#onAnswerLine(child, line));
    process_.stdout.on('data', (chunk: Buffer) => stdout.push(chunk));
    process_.stdout.on('end', () => stdout.end());
    const stderr = new LineSplitter((line) => this.#onStderrLine(child, line));
    process_.stderr.on('data', (chunk: Buffer) => stderr.push(chunk));
    process_.stderr.on('end', () => stderr.end());
    process_.on('close', (code: number | null, signal: NodeJS.Signals | null) => {
      if (process_.pid === undefined) return; // never started: reported as a SpawnError
      const exit: ExitInfo = { pid: process_.pid, code, signal };
      markClosed(exit);
      this.#events.emit('exit', exit);
      this.#onChildClosed(child, exit);
    });
    return child.ready;
  }

  #onChildClosed(child: Child, exit: ExitInfo): void {
    if (this.#child !== child) return;
    this.#child = undefined;
    const request = this.#current;
    if (request === undefined) return;
    const tail = child.stderrTail.lines;
    this.#abandonChild(new ChildExitedError(request.name, exit.code, exit.signal, tail));
  }

  #onAnswerLine(child: Child, line: string): void {
    if (this.#child !== child) return;
    const answer = parseAnswer(line);
    const request = this.#current;
    if (answer === undefined || request === undefined || request.answered === true) {
      const what = answer === undefined ? 'a line that is not an answer' : 'an answer nobody asked for';
      this.#abandonChild(new ProtocolError(`inkpress wrote ${what}; the process was killed`, line));
      return;
    }
    if (answer.type === 'progress') {
      if (request.expects !== 'done') {
        this.#abandonChild(new ProtocolError(`progress answer to ${request.name}`, line));
        return;
      }
      try {
        request.onProgress?.({ completed: answer.completed, total: answer.total });
      } catch {
        // A failing progress callback must not take the answer stream down with it.
      }
      return;
    }
    if (answer.type !== request.expects) {
      this.#abandonChild(new ProtocolError(`${answer.type} answer to ${request.name}`, line));
      return;
    }
    // The error reports of a request travel on the other stream; those written before the
    // answer and read in the same turn of the event loop still reach this request.
    request.answered = true;
    clearTimeout(request.timer);
    setImmediate(() => this.#finish(request, () => request.resolve({ answer, reports: request.reports })));
  }

  #onStderrLine(child: Child, line: string): void {
    child.stderrTail.add(line);
    const parsed = parseStderrLine(line);
    if (parsed.kind === 'report') {
      if (this.#child === child) this.#current?.reports.push(parsed.report);
      this.#events.emit('errorReport', parsed.report);
    } else {
      this.#events.emit('log', parsed.entry);
    }
  }

  #idle(): Promise<void> {
    if (this.#current === undefined && this.#queue.length === 0) return Promise.resolve();
    return new Promise((resolve) => this.#idleWaiters.push(resolve));
  }

  async #shutDown(timeoutMs: number): Promise<ExitInfo | undefined> {
    await this.#idle();
    const child = this.#child;
    if (child === undefined) return undefined;
    try {
      await child.ready;
    } catch {
      return undefined;
    }
    child.process.stdin?.end();
    let timer: NodeJS.Timeout | undefined;
    const expired = new Promise<undefined>((resolve) => {
      timer = setTimeout(() => resolve(undefined), Math.min(timeoutMs, MAX_TIMER_MS));
    });
    const exit = await Promise.race([child.closed, expired]);
    clearTimeout(timer);
    if (exit !== undefined) return exit;
    child.process.kill('SIGKILL');
    return child.closed;
  }
}
