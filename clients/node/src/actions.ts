// The request vocabulary of inkpress, as it travels on the wire (member names included).

/** Named keys with their aliases. Names are case-insensitive on the wire; these are the
 * lower-case spellings. */
export type NamedKey =
  | 'enter' | 'return'
  | 'tab'
  | 'space'
  | 'backspace'
  | 'delete'
  | 'esc' | 'escape'
  | 'home' | 'end'
  | 'pageup' | 'page_up'
  | 'pagedown' | 'page_down'
  | 'up' | 'arrow_up'
  | 'down' | 'arrow_down'
  | 'left' | 'arrow_left'
  | 'right' | 'arrow_right'
  | 'f1' | 'f2' | 'f3' | 'f4' | 'f5' | 'f6' | 'f7' | 'f8' | 'f9' | 'f10' | 'f11' | 'f12'
  | 'shift'
  | 'ctrl' | 'control'
  | 'alt' | 'option'
  | 'cmd' | 'command' | 'meta' | 'super' | 'win' | 'windows';

type Lowercase26 =
  | 'a' | 'b' | 'c' | 'd' | 'e' | 'f' | 'g' | 'h' | 'i' | 'j' | 'k' | 'l' | 'm'
  | 'n' | 'o' | 'p' | 'q' | 'r' | 's' | 't' | 'u' | 'v' | 'w' | 'x' | 'y' | 'z';
type Digit = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9';
type Punctuation =
  | '!' | '"' | '#' | '$' | '%' | '&' | "'" | '(' | ')' | '*' | '+' | ',' | '-' | '.' | '/'
  | ':' | ';' | '<' | '=' | '>' | '?' | '@' | '[' | '\\' | ']' | '^' | '_' | '`' | '{' | '|'
  | '}' | '~';

/** One printable ASCII character: pressed as the key that types it in the current layout
 * (an upper-case letter presses the same key as its lower-case form, without Shift). */
export type CharacterKey = Lowercase26 | Uppercase<Lowercase26> | Digit | Punctuation;

/** Key names are case-insensitive; the lower-case, capitalised and upper-case spellings are
 * typed ("enter", "Enter", "ENTER"). */
export type Key = NamedKey | Capitalize<NamedKey> | Uppercase<NamedKey> | CharacterKey;

type ModifierName =
  | 'cmd' | 'command' | 'meta' | 'super' | 'win' | 'windows'
  | 'ctrl' | 'control'
  | 'alt' | 'option'
  | 'shift';

/** Modifier names with their aliases (Command is Super on Linux, Option is Alt), in any of the
 * three spellings of Key. */
export type Modifier = ModifierName | Capitalize<ModifierName> | Uppercase<ModifierName>;

export interface KeyPressAction {
  type: 'key_press';
  key: Key;
  /** Pressed in this order before the key, released in reverse order after it. */
  modifiers?: readonly Modifier[];
  /** Pause before the action; the program's default is 50 ms. */
  wait_before_ms?: number;
}

export interface PasteTextAction {
  type: 'paste_text';
  text: string;
  /** Offered beside the plain text when given. */
  html?: string | null;
  wait_before_ms?: number;
  /** Marks the pasted content, and the restore of the earlier clipboard text that follows, so
   * that clipboard history managers leave them out. Off unless given. */
  exclude_from_history?: boolean;
}

export interface PasteImageAction {
  type: 'paste_image';
  /** Base64 of an image file (PNG, JPEG, GIF, WebP, TIFF, BMP, ...). */
  base64_data: string;
  wait_before_ms?: number;
  /** Marks the pasted image so that clipboard history managers leave it out. Off unless
   * given. */
  exclude_from_history?: boolean;
}

export interface WaitAction {
  type: 'wait';
  ms: number;
}

export type Action = KeyPressAction | PasteTextAction | PasteImageAction | WaitAction;

/** The program's default pause before an action that does not give one. */
export const DEFAULT_WAIT_BEFORE_MS = 50;

/** The pauses a sequence asks for, in milliseconds. */
export function declaredPauseMs(actions: readonly Action[]): number {
  let total = 0;
  for (const action of actions) {
    total += action.type === 'wait' ? action.ms : (action.wait_before_ms ?? DEFAULT_WAIT_BEFORE_MS);
  }
  return total;
}

/** The members of a validation error that the program reports for a rejected action. */
export interface ValidationError {
  action_index: number;
  action_type: string;
  field: string;
  reason: string;
  value: string;
}

const VALIDATION_PREFIX = 'VALIDATION_ERROR: ';

/** The structured form of a "VALIDATION_ERROR: {...}" text, or undefined for other texts. */
export function parseValidationError(text: string): ValidationError | undefined {
  if (!text.startsWith(VALIDATION_PREFIX)) return undefined;
  try {
    const value: unknown = JSON.parse(text.slice(VALIDATION_PREFIX.length));
    if (typeof value !== 'object' || value === null) return undefined;
    const record = value as Record<string, unknown>;
    const { action_index, action_type, field, reason } = record;
    if (typeof action_index !== 'number' || typeof action_type !== 'string') return undefined;
    if (typeof field !== 'string' || typeof reason !== 'string') return undefined;
    if (typeof record['value'] !== 'string') return undefined;
    return { action_index, action_type, field, reason, value: record['value'] };
  } catch {
    return undefined;
  }
}
