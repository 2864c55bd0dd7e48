// What inkpress writes on standard error: log lines and machine-readable error reports.
import type { ErrorReport } from './errors.js';

export interface LogEntry {
  /** UTC time of day as the program wrote it (HH:MM:SS.mmm); null for a line without one. */
  timestamp: string | null;
  text: string;
}

export type StderrLine = { kind: 'log'; entry: LogEntry } | { kind: 'report'; report: ErrorReport };

const LOG_LINE = /^\[(\d{2}:\d{2}:\d{2}\.\d{3})\] \[inkpress\] (.*)$/s;

function asErrorReport(line: string): ErrorReport | undefined {
  if (!line.startsWith('{')) return undefined;
  try {
    const value: unknown = JSON.parse(line);
    if (typeof value !== 'object' || value === null) return undefined;
    const record = value as Record<string, unknown>;
    const { error_type: type, message } = record;
    if (record['__kb_error__'] !== true) return undefined;
    if (typeof type !== 'string' || typeof message !== 'string') return undefined;
    return { type, message };
  } catch {
    return undefined;
  }
}

/** Classifies one line of standard error. Lines of any other shape are logs without a time. */
export function parseStderrLine(line: string): StderrLine {
  const report = asErrorReport(line);
  if (report !== undefined) return { kind: 'report', report };
  const match = LOG_LINE.exec(line);
  if (match !== null) return { kind: 'log', entry: { timestamp: match[1] ?? null, text: match[2] ?? '' } };
  return { kind: 'log', entry: { timestamp: null, text: line } };
}
