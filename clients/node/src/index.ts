export type {
  Action,
  CharacterKey,
  Key,
  KeyPressAction,
  Modifier,
  NamedKey,
  PasteImageAction,
  PasteTextAction,
  ValidationError,
  WaitAction,
} from './actions.js';
export { DEFAULT_WAIT_BEFORE_MS, declaredPauseMs, parseValidationError } from './actions.js';
export { binaryVariable, findBinary, type ProgramName } from './binary.js';
export {
  BinaryNotFoundError,
  ChildExitedError,
  ClientClosedError,
  ClientError,
  ProtocolError,
  RequestCancelledError,
  RequestFailedError,
  RequestTimeoutError,
  SpawnError,
  type ClientErrorCode,
  type ErrorReport,
} from './errors.js';
export {
  DEFAULT_CLOSE_TIMEOUT_MS,
  DEFAULT_TIMEOUT_MS,
  Inkpress,
  type AccessibilityResult,
  type CloseOptions,
  type ExecuteOptions,
  type ExitInfo,
  type InkpressEvents,
  type InkpressOptions,
  type Progress,
  type RequestOptions,
} from './inkpress.js';
export type { LogEntry } from './stderr.js';
export {
  DEFAULT_SELECTION_TIMEOUT_MS,
  Quillpick,
  type QuillpickOptions,
  type RunOptions,
  type SelectionMethod,
  type SelectionResult,
} from './quillpick.js';

import { Quillpick } from './quillpick.js';

/** A Quillpick that finds its program through $QUILLPICK_BINARY or PATH. */
export const quillpick = new Quillpick();
