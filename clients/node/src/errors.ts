// Every failure the client reports is one of these classes; `code` tells them apart without
// instanceof (for example across two copies of the package).
import type { ValidationError } from './actions.js';

export type ClientErrorCode =
  | 'BINARY_NOT_FOUND'
  | 'SPAWN_FAILED'
  | 'TIMEOUT'
  | 'CHILD_EXITED'
  | 'CANCELLED'
  | 'REQUEST_FAILED'
  | 'PROTOCOL'
  | 'CLOSED';

export abstract class ClientError extends Error {
  abstract readonly code: ClientErrorCode;
}

/** No program was found; `searched` lists every place that was looked at, in order. */
export class BinaryNotFoundError extends ClientError {
  readonly code = 'BINARY_NOT_FOUND';
  constructor(
    message: string,
    readonly searched: readonly string[],
  ) {
    super(message);
    this.name = 'BinaryNotFoundError';
  }
}

/** The program could not be started (for example it is not executable). */
export class SpawnError extends ClientError {
  readonly code = 'SPAWN_FAILED';
  constructor(
    readonly binary: string,
    cause: Error,
  ) {
    super(`could not start ${binary}: ${cause.message}`, { cause });
    this.name = 'SpawnError';
  }
}

/** No final answer within the time limit; the child was killed. */
export class RequestTimeoutError extends ClientError {
  readonly code = 'TIMEOUT';
  constructor(
    readonly request: string,
    readonly timeoutMs: number,
  ) {
    super(`${request}: no answer within ${timeoutMs} ms; the process was killed`);
    this.name = 'RequestTimeoutError';
  }
}

/** The child ended before it answered. `stderrTail` holds its last lines on standard error. */
export class ChildExitedError extends ClientError {
  readonly code = 'CHILD_EXITED';
  constructor(
    readonly request: string,
    readonly exitCode: number | null,
    readonly signal: NodeJS.Signals | null,
    readonly stderrTail: readonly string[],
  ) {
    const how = signal !== null ? `was killed by ${signal}` : `exited with status ${exitCode}`;
    const tail = stderrTail.length > 0 ? `; last lines on stderr:\n${stderrTail.join('\n')}` : '';
    super(`${request}: the process ${how} before answering${tail}`);
    this.name = 'ChildExitedError';
  }
}

/** A queued request that was never sent because an earlier one ended its child. */
export class RequestCancelledError extends ClientError {
  readonly code = 'CANCELLED';
  constructor(
    readonly request: string,
    cause: ClientError,
  ) {
    super(`${request}: not sent, an earlier request failed (${cause.message.split('\n')[0]})`, {
      cause,
    });
    this.name = 'RequestCancelledError';
  }
}

/** An error report that inkpress wrote on standard error (a `__kb_error__` line). */
export interface ErrorReport {
  type: string;
  message: string;
}

/** The program answered that the request failed. */
export class RequestFailedError extends ClientError {
  readonly code = 'REQUEST_FAILED';
  constructor(
    readonly request: string,
    /** The error text of the answer, unchanged. */
    readonly error: string,
    /** Present when the request was rejected before anything ran. */
    readonly validation: ValidationError | undefined,
    /** Error reports written on standard error while the request ran. */
    readonly reports: readonly ErrorReport[],
  ) {
    super(`${request} failed: ${error}`);
    this.name = 'RequestFailedError';
  }
}

/** The program wrote something that is not a valid answer; the child was killed. */
export class ProtocolError extends ClientError {
  readonly code = 'PROTOCOL';
  constructor(
    message: string,
    readonly line: string,
  ) {
    super(message);
    this.name = 'ProtocolError';
  }
}

/** The client was closed; it takes no more requests. */
export class ClientClosedError extends ClientError {
  readonly code = 'CLOSED';
  constructor(request: string) {
    super(`${request}: the client is closed`);
    this.name = 'ClientClosedError';
  }
}
